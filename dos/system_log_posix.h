// What the POSIX log writer shares with the break's line: a line's syslog number, and its
// text as the log keeps it.
#pragma once

#include <string>
#include <string_view>

#include "system_log.h"

namespace dos {

int syslog_priority(LogFacility facility, LogPriority priority);
// Printable, in UTF-8: log daemons keep UTF-8, so code page 437 goes as the console shows it.
std::string log_text(std::string_view text);

}  // namespace dos
