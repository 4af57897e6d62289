#include "stop_hold.h"

#include <signal.h>
#include <unistd.h>

#include <ctime>

namespace dos {
namespace {

struct Stop {
  int signal;
  StopRequest request;
};

constexpr Stop kStops[] = {
    {SIGTERM, StopRequest::terminate},
    {SIGHUP, StopRequest::hang_up},
    {SIGINT, StopRequest::interrupt},
    {SIGQUIT, StopRequest::quit},
};

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const Stop& stop : kStops) sigaddset(&set, stop.signal);
  return set;
}

int signal_of(StopRequest request) {
  for (const Stop& stop : kStops) {
    if (stop.request == request) return stop.signal;
  }
  return SIGINT;
}

// The mask the program had before the hold: one hold at a time, and a signal handler never
// needs it, so it may live here.
sigset_t& mask_before_hold() {
  static sigset_t mask;
  return mask;
}

}  // namespace

StopHold::StopHold() {
  sigset_t set = stop_signals();
  sigprocmask(SIG_BLOCK, &set, &mask_before_hold());
}

StopHold::~StopHold() {
  if (!to_exit_) sigprocmask(SIG_SETMASK, &mask_before_hold(), nullptr);
}

StopRequest StopHold::which() const {
  // A request taken here is the hold's: the program's handler would never see it.
  sigset_t set = stop_signals();
  const timespec no_wait{0, 0};
  for (int got; (got = sigtimedwait(&set, nullptr, &no_wait)) > 0;) {
    for (const Stop& stop : kStops) {
      if (stop.signal == got && seen_ == StopRequest::none) seen_ = stop.request;
    }
  }
  return seen_;
}

void StopHold::end_as_requested() {
  const int signal = signal_of(which());
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::raise(signal);  // pending while held; delivered as soon as it is let through
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);  // not reached: the default action of every stop signal ends the process
}

}  // namespace dos
