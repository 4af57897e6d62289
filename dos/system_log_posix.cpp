#include "system_log.h"

#include <syslog.h>

#include <cstring>

#include "host_posix.h"

namespace dos {
namespace {

// Like errno itself, the host error of the layer's last failure belongs to the thread.
thread_local int last_host_error = 0;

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

}  // namespace

void note_host_error(int host_error) { last_host_error = host_error; }

std::string last_host_error_text() { return last_host_error == 0 ? std::string() : std::strerror(last_host_error); }

// No LOG_CONS: a log that cannot be reached must not turn up on the console instead.
SystemLog::SystemLog(std::string_view program, LogFacility facility) : program_(program), facility_(facility) {
  ::openlog(program_.c_str(), LOG_PID, facility_code(facility_));
}

SystemLog::~SystemLog() { ::closelog(); }

void SystemLog::write(LogPriority priority, std::string_view line) {
  ::syslog(facility_code(facility_) | priority_code(priority), "%s", printable_log_text(line).c_str());
}

}  // namespace dos
