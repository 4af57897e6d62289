/*
 * Opens both ends of a pseudo-terminal and moves bytes between them, the master standing for the
 * TNC2 and the slave for the port the program opens. What send writes to the master waits at the
 * slave, where left_unread can drain it; what the program writes comes back through receive.
 * Failed system calls mostly end in a runtime_error. PortTable works apart from this, through
 * environment variables of the whole process.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "dos/serial.h"

namespace tnc2sim {
namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + " failed"); }

bool readable(int fd, std::chrono::milliseconds within) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(within.count()));
  } while (ready < 0 && errno == EINTR);
  // A hang-up or error without POLLIN counts as nothing to read, as a timeout does.
  return ready > 0 && (p.revents & POLLIN);
}

void make_raw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) fail("tcgetattr");
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B300);
  ::cfsetospeed(&t, B300);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) fail("tcsetattr");
}

}  // namespace

PseudoTerminal::PseudoTerminal(Start start) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    fail("pseudo-terminal set-up");
  }
  device_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    ::close(master_);
    fail("open of the pseudo-terminal");
  }
  // Done before any byte is sent, since echo would return the TNC2's own bytes to receive.
  if (start == Start::raw) make_raw(slave_);
}

PseudoTerminal::~PseudoTerminal() {
  ::close(slave_);
  ::close(master_);
}

void PseudoTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail("write to the line");
    // A write may take only part of the bytes, so the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PseudoTerminal::send_waiting(std::string_view bytes) {
  send(bytes);
  int count = 0;
  for (int tries = 0; tries < 1000; ++tries) {
    // Asks about once a millisecond, so it gives up after roughly a second.
    if (::ioctl(slave_, FIONREAD, &count) == 0 && static_cast<std::size_t>(count) >= bytes.size()) return;
    ::usleep(1000);
  }
  fail("hand-over of what the TNC2 sent");
}

std::string PseudoTerminal::receive(std::size_t count, std::chrono::milliseconds quiet) {
  std::string got;
  while (got.size() < count && readable(master_, quiet)) {
    char buffer[256];
    // Never reads past count: for 300 bytes, at most 256 first, then the 44 left. The quiet time
    // starts afresh after each read.
    std::size_t want = std::min(sizeof buffer, count - got.size());
    ssize_t n = ::read(master_, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PseudoTerminal::left_unread() {
  std::string got;
  int count = 0;
  // The slave is opened blocking, so it is read only while bytes are known to wait.
  while (::ioctl(slave_, FIONREAD, &count) == 0 && count > 0) {
    char buffer[256];
    ssize_t n = ::read(slave_, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(count)));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

termios PseudoTerminal::settings() const {
  termios t{};
  // Settings belong to the terminal, not the descriptor, so this shows what the program set
  // through its own open.
  if (::tcgetattr(slave_, &t) != 0) fail("tcgetattr");
  return t;
}

PortTable::PortTable(const std::string& com1, const std::string& com2) {
  ::setenv(dos::kPortTableVariables[0], com1.c_str(), 1);
  ::setenv(dos::kPortTableVariables[1], com2.c_str(), 1);
}

PortTable::~PortTable() {
  for (const char* variable : dos::kPortTableVariables) ::unsetenv(variable);
}

}  // namespace tnc2sim
