// The log line of a run that a break from the keyboard ends: the run stops at once, with no
// chance to log in the ordinary way, so the line is made ready while the run still can.
#pragma once

#include <string_view>

#include "system_log.h"

namespace dos {

// While it lives, a break that ends the run sends `line` to `log` on its way out. One at a time.
class BreakLogLine {
 public:
  BreakLogLine(SystemLog& log, LogPriority priority, std::string_view line);
  BreakLogLine(const BreakLogLine&) = delete;
  BreakLogLine& operator=(const BreakLogLine&) = delete;
  ~BreakLogLine();
};

// Sends the line that a BreakLogLine holds, if one does: for the break handler, which may do
// no more (a signal handler on POSIX, the handler's own thread on Windows).
void send_break_log_line();

}  // namespace dos
