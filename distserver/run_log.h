// The line that a distribution run leaves in the station's log: what it delivered, or why it
// did not and what it left behind, so that an operator can tell a missing list file from a
// full disk without tracing the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/stop_hold.h"
#include "failure.h"
#include "mail_in_file.h"

namespace distserver {

// What a run had done when it ended.
struct RunReport {
  std::string station;       // the station directory, as the host names it
  std::string request_path;
  std::string list_name;     // empty until the request is read
  std::string sender;
  std::string mail_in_path;  // empty until INIT.SRV is read
  bool spool_made = false;
  int copies = 0;            // copies appended, complete
  std::uint64_t appended = 0;
  bool mail_in_reached = false;  // the run tried to open the mail-in file
  MailInLeft mail_in;            // a failed run: what it left in the mail-in file
};

std::string delivered_line(const RunReport& report);
std::string failed_line(const RunReport& report, const Failure& failure);
// The line of a run that a stop request ends before it holds the mail-in file.
std::string stopped_line(const RunReport& report);
// A stop request as the log names it: "terminate", "hang-up", "interrupt", "quit".
std::string_view stop_request_name(dos::StopRequest request);

std::string wrong_command_line(const std::string& station, std::size_t arguments);

// A name as a log line shows it: a name too long for a line keeps its start and its end, and
// says how much was left out between them, so that every run's line reaches the log.
std::string shown_name(std::string_view name);

}  // namespace distserver
