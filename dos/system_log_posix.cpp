/*
 * Sends the programs' lines to syslog. The constructor opens the connection under the program's
 * name, write escapes and converts each line before handing it over, and the destructor closes the
 * connection. That connection belongs to the whole process, so two of these objects alive at once
 * would share it, and the first destroyed would close it for both.
 */
#include "system_log.h"
#include "system_log_posix.h"

#include <sys/stat.h>
#include <syslog.h>

#include "console.h"

namespace dos {
namespace {

int facility_code(LogFacility facility) {
  switch (facility) {
    case LogFacility::mail: return LOG_MAIL;
    case LogFacility::authpriv: return LOG_AUTHPRIV;
    case LogFacility::user: break;
  }
  return LOG_USER;
}

int priority_code(LogPriority priority) {
  switch (priority) {
    case LogPriority::error: return LOG_ERR;
    case LogPriority::warning: return LOG_WARNING;
    case LogPriority::notice: return LOG_NOTICE;
    case LogPriority::info: break;
  }
  return LOG_INFO;
}

// Where Debian's rsyslog keeps each facility's lines.
std::string_view facility_file(LogFacility facility) {
  switch (facility) {
    case LogFacility::mail: return "/var/log/mail.log";
    case LogFacility::authpriv: return "/var/log/auth.log";
    case LogFacility::user: break;
  }
  return "/var/log/user.log";
}

// Used by both the presence check and the operator's text, so that the path tested is the path
// named.
constexpr const char* kLogSocket = "/dev/log";

}  // namespace

std::string failure_whereabouts(std::string_view program, LogFacility facility) {
  return "a failed run's line is in the system log (journalctl -t " + std::string(program) + ", " +
         std::string(facility_file(facility)) + "); without a system log (" + kLogSocket +
         " missing) there is none";
}

// Looks only for the socket's path; it neither connects nor sends a line.
bool system_log_present() {
  struct stat info {};
  return ::stat(kLogSocket, &info) == 0;
}

// Facility and priority occupy separate bits of one number, so they combine without loss: mail
// (16) with error (3) gives 19.
int syslog_priority(LogFacility facility, LogPriority priority) {
  return facility_code(facility) | priority_code(priority);
}

// Escaping comes first, while each character is still a single code page 437 byte; the escapes are
// plain ASCII.
std::string log_text(std::string_view text) { return cp437_to_utf8(printable_log_text(text)); }

// No LOG_CONS: a log that cannot be reached must not turn up on the console instead.
SystemLog::SystemLog(std::string_view program, LogFacility facility) : program_(program), facility_(facility) {
  ::openlog(program_.c_str(), LOG_PID, facility_code(facility_));
}

// openlog may keep the pointer to the name instead of a copy. This body runs before program_ is
// destroyed, so the log closes while the name still exists.
SystemLog::~SystemLog() { ::closelog(); }

// The line goes in as an argument to "%s", never as the format, so a percent sign in a file name
// is logged as it stands.
void SystemLog::write(LogPriority priority, std::string_view line) {
  ::syslog(syslog_priority(facility_, priority), "%s", log_text(line).c_str());
}

}  // namespace dos
