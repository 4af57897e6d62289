#include "error_report.h"

#include <signal.h>
#include <unistd.h>

namespace dos {
namespace {

void end_on_break(int) { _exit(255); }

}  // namespace

void install_break_handler() {
  struct sigaction action {};
  action.sa_handler = end_on_break;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A reader that went away is a failed write, reported like any other, not a silent death.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace dos
