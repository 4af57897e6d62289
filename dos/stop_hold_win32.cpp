#include "stop_hold.h"

#include <windows.h>

namespace dos {
namespace {

// What the console control handler, on a thread of its own, shares with the hold.
struct HeldStop {
  volatile LONG event = -1;  // the first control event that came, or -1
};

HeldStop& held_stop() {
  static HeldStop held;
  return held;
}

BOOL WINAPI hold_stop(DWORD event) {
  HeldStop& held = held_stop();
  InterlockedCompareExchange(&held.event, static_cast<LONG>(event), -1);
  // A closed console, a logoff or a shutdown ends the process as soon as the handler returns:
  // the handler never returns, so that the program finishes its step, says what it did and
  // ends itself. The host allows a few seconds for that, then ends it anyway.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
  return TRUE;
}

StopRequest request_of(LONG event) {
  switch (event) {
    case CTRL_C_EVENT: return StopRequest::interrupt;
    case CTRL_BREAK_EVENT: return StopRequest::quit;
    case CTRL_CLOSE_EVENT: return StopRequest::hang_up;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return StopRequest::terminate;
    default: return StopRequest::none;
  }
}

}  // namespace

StopHold::StopHold() {
  held_stop().event = -1;
  SetConsoleCtrlHandler(hold_stop, TRUE);
}

StopHold::~StopHold() {
  // The handler stays until the program ends: the console's own handling would end it by the
  // break's status rather than by what it did.
  if (to_exit_) return;
  SetConsoleCtrlHandler(hold_stop, FALSE);
  const bool unseen = seen_ == StopRequest::none;
  // A request that came after the last look: the console's own handling would have ended the
  // program, so the hold does.
  if (unseen && which() != StopRequest::none) end_as_requested();
}

StopRequest StopHold::which() const {
  if (seen_ == StopRequest::none) seen_ = request_of(held_stop().event);
  return seen_;
}

void StopHold::end_as_requested() {
  // The status the console's own break gives a program.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace dos
