#include "system_log.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console.h"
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

// The break's datagram, made ready beforehand: a signal handler may only send it. It has no
// time stamp, which the log daemon then takes from the datagram's arrival.
struct PreparedBreakLine {
  volatile sig_atomic_t armed = 0;
  int socket = -1;
  std::size_t length = 0;
  char datagram[1024] = {};
};

// The one place a signal handler can reach.
PreparedBreakLine& prepared_break_line() {
  static PreparedBreakLine line;
  return line;
}

int log_socket() {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Log daemons keep UTF-8: the programs' code page 437 goes as the console shows it.
std::string log_text(std::string_view text) { return cp437_to_utf8(printable_log_text(text)); }

}  // namespace

void send_break_log_line() {
  PreparedBreakLine& line = prepared_break_line();
  if (!line.armed || line.socket < 0) return;
  ssize_t ignored = ::send(line.socket, line.datagram, line.length, 0);
  (void)ignored;
}

BreakLogLine::BreakLogLine(SystemLog& log, LogPriority priority, std::string_view text) {
  PreparedBreakLine& line = prepared_break_line();
  line.armed = 0;
  if (line.socket < 0) line.socket = log_socket();
  int length = std::snprintf(line.datagram, sizeof line.datagram, "<%d>%s[%d]: %s",
                             facility_code(log.facility_) | priority_code(priority), log.program_.c_str(),
                             static_cast<int>(::getpid()), log_text(text).c_str());
  line.length = std::min(static_cast<std::size_t>(length < 0 ? 0 : length), sizeof line.datagram - 1);
  line.armed = 1;
}

BreakLogLine::~BreakLogLine() { prepared_break_line().armed = 0; }

void note_host_error(int host_error) { last_host_error = host_error; }

std::string last_host_error_text() { return last_host_error == 0 ? std::string() : std::strerror(last_host_error); }

// No LOG_CONS: a log that cannot be reached must not turn up on the console instead.
SystemLog::SystemLog(std::string_view program, LogFacility facility) : program_(program), facility_(facility) {
  ::openlog(program_.c_str(), LOG_PID, facility_code(facility_));
}

SystemLog::~SystemLog() { ::closelog(); }

void SystemLog::write(LogPriority priority, std::string_view line) {
  ::syslog(facility_code(facility_) | priority_code(priority), "%s", log_text(line).c_str());
}

}  // namespace dos
