#include "error_report.h"

#include <signal.h>
#include <unistd.h>

#include "break_log_line.h"

namespace dos {
namespace {

void end_on_break(int) {
  send_break_log_line();
  _exit(255);
}

}  // namespace

void install_break_handler() {
  struct sigaction action {};
  action.sa_handler = end_on_break;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace dos
