#include "error_report.h"

#include <signal.h>
#include <unistd.h>

#include "break_log_line.h"

namespace dos {
namespace {

void end_on_break(int) {
  send_break_log_line();
  // _exit may be called in a signal handler; exit would run atexit functions and flush stdio
  // there.
  _exit(kBreakStatus);
}

void end_as_break_on(int signal) {
  struct sigaction action {};
  action.sa_handler = end_on_break;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The line, then the signal's own default action: raised while the handler blocks it, it
// ends the program as the handler returns.
void end_by_signal_after_line(int signal) {
  send_break_log_line();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  ::raise(signal);
}

}  // namespace

void end_stop_requests_with_line() {
  struct sigaction action {};
  action.sa_handler = end_by_signal_after_line;
  sigemptyset(&action.sa_mask);
  // One line, whichever requests come together.
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(signal, &action, nullptr);
}

void install_break_handler() { end_as_break_on(SIGINT); }

void end_stop_requests_as_break() {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) end_as_break_on(signal);
}

void ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace dos
