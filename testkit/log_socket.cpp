/*
 * Binds a datagram socket in a temporary directory, drains it on request and splits each datagram
 * into syslog fields. Datagrams wait in the kernel until messages() moves them to received_; it
 * returns the whole list, so a later call gives the earlier ones again. Parsing goes from left to
 * right and stops at the first part that is absent, keeping the fields found before it.
 */
#include "log_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "process.h"

namespace testkit {

LogSocket::LogSocket() : path_(dir_ / "log") {
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating null, which the copy below includes.
  if (fd_ < 0 || path_.size() >= sizeof address.sun_path) throw std::runtime_error("log socket: " + path_);
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("log socket: cannot bind " + path_ + ": " + std::strerror(errno));
  }
  // The child binds the host's /dev onto this directory, so it must exist before a run starts.
  std::filesystem::create_directory(scratch());
}

LogSocket::~LogSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<LogMessage> LogSocket::messages() {
  char buffer[8192];
  for (;;) {
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    // The socket is non-blocking: an empty queue gives -1 and ends the loop instead of waiting for
    // a sender.
    if (got < 0) break;
    received_.push_back(parse_log_message(std::string(buffer, static_cast<std::size_t>(got))));
  }
  return received_;
}

std::string log_socket_unavailable() {
  if (windows_programs()) return "the Windows programs log to the event log, not to a log socket";
  if (::geteuid() != 0) return "a private /dev/log needs a mount namespace, and so root";
  return {};
}

// "<22>Dec 20 09:58:01 distserver[4711]: text", as the C library sends it.
LogMessage parse_log_message(const std::string& datagram) {
  LogMessage message;
  message.raw = datagram;
  std::size_t close = datagram.find('>');
  if (datagram.empty() || datagram[0] != '<' || close == std::string::npos) return message;
  int priority = std::stoi(datagram.substr(1, close - 1));
  // The low three bits are the severity: 19 gives facility 2 and severity 3.
  message.facility = priority >> 3;
  message.severity = priority & 7;
  // "Dec 20 09:58:01 ", which a sender may leave to the daemon
  constexpr std::size_t kStampLength = 16;
  std::size_t ident_start = close + 1;
  // In "Dec 20 09:58:01 " offsets 3 and 15 are spaces and 9 is a colon; "distserver[4711]: " has a
  // 't' at 3, so nothing is skipped.
  if (datagram.size() > ident_start + kStampLength && datagram[ident_start + 3] == ' ' &&
      datagram[ident_start + 9] == ':' && datagram[ident_start + 15] == ' ') {
    ident_start += kStampLength;
  }
  // The first ": " ends the identity, so later ones, as in "list DXNEWS: 3 copies", stay in the
  // text.
  std::size_t end = datagram.find(": ", ident_start);
  if (ident_start > datagram.size() || end == std::string::npos) return message;
  message.ident = datagram.substr(ident_start, end - ident_start);
  message.text = datagram.substr(end + 2);
  // "name[pid]", where the sender gave its process id
  std::size_t open = message.ident.find('[');
  if (open != std::string::npos && message.ident.back() == ']') {
    // stoi stops at the bracket: "distserver[4711]" gives 4711, and the identity is then cut to
    // "distserver".
    message.pid = std::stoi(message.ident.substr(open + 1));
    message.ident.resize(open);
  }
  return message;
}

}  // namespace testkit
