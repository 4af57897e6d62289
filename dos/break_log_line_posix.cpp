#include "break_log_line.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "system_log_posix.h"

namespace dos {
namespace {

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
                             syslog_priority(log.facility_, priority), log.program_.c_str(),
                             static_cast<int>(::getpid()), log_text(text).c_str());
  line.length = std::min(static_cast<std::size_t>(length < 0 ? 0 : length), sizeof line.datagram - 1);
  line.armed = 1;
}

BreakLogLine::~BreakLogLine() { prepared_break_line().armed = 0; }

}  // namespace dos
