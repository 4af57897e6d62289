#include "error_report.h"

#include <windows.h>

#include "break_log_line.h"

namespace dos {
namespace {

// Runs on a thread of its own: the process ends at once, as a DOS program did on Ctrl-Break.
BOOL WINAPI end_on_break(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  send_break_log_line();
  TerminateProcess(GetCurrentProcess(), kBreakStatus);
  return TRUE;
}

BOOL WINAPI end_on_stop(DWORD event) {
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) return FALSE;
  send_break_log_line();
  TerminateProcess(GetCurrentProcess(), kBreakStatus);
  return TRUE;
}

// Every console event that asks the program to stop: the line, then the console's own break
// status.
BOOL WINAPI end_after_line(DWORD) {
  send_break_log_line();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void end_stop_requests_with_line() { SetConsoleCtrlHandler(end_after_line, TRUE); }

void install_break_handler() { SetConsoleCtrlHandler(end_on_break, TRUE); }

void end_stop_requests_as_break() { SetConsoleCtrlHandler(end_on_stop, TRUE); }

// A Windows write fails with an error code on a closed pipe or a full disk; no signal ends it.
void ignore_write_signals() {}

}  // namespace dos
