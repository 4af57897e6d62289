// The host's system log, where every run leaves a line: what it did, or why it failed. Not a
// DOS service but a host service the programs share, read by the station's operator and by no
// caller. A log that cannot be reached is skipped silently: logging never fails a run, never
// writes to the console, never changes a file or an exit status.
#pragma once

#include <string>
#include <string_view>

namespace dos {

enum class LogFacility {
  mail,      // distserver: it delivers mail
  authpriv,  // the password tools
  user,      // everything else
};

enum class LogPriority { error, warning, notice, info };

class SystemLog {
 public:
  // `program` names the lines: the identity on POSIX, the event source on Windows.
  SystemLog(std::string_view program, LogFacility facility);
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;
  ~SystemLog();

  // One line, its text as printable_log_text shows it; where the log keeps UTF-8 (POSIX),
  // the code page 437 characters of the programs' names and messages as the console shows them.
  void write(LogPriority priority, std::string_view line);

 private:
  friend class BreakLogLine;  // break_log_line.h: it names its line as this log does

  std::string program_;
  LogFacility facility_;
  [[maybe_unused]] void* source_ = nullptr;  // the event source, on Windows
};

// Where an operator reads the line a failed run of `program` left, on this host: "a failed
// run's line is in the system log (journalctl -t distserver, /var/log/mail.log); without a
// system log (/dev/log missing) there is none".
std::string failure_whereabouts(std::string_view program, LogFacility facility);

// False where this host has no system log to take a line now (no /dev/log).
bool system_log_present();

// A log line's text with its control characters shown as \xNN and a backslash as "\\", so
// that a name cannot forge a line or an escape.
std::string printable_log_text(std::string_view text);

}  // namespace dos
