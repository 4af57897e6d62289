#include "serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_posix.h"
#include "error_codes.h"
#include "serial_posix.h"

namespace dos {
namespace {

constexpr int kReceiveTimeoutMs = 1000;  // the BIOS gave up on a receive after about a second
constexpr int kGoneLinePauseMs = 1000;

struct RateRow {
  unsigned speed;
  speed_t host;
};
constexpr RateRow kRates[] = {{110, B110},   {150, B150},   {300, B300},   {600, B600},
                              {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}};

bool host_rate(unsigned speed, speed_t& host) {
  for (const RateRow& row : kRates) {
    if (row.speed == speed) {
      host = row.host;
      return true;
    }
  }
  return false;
}

tcflag_t word_length(unsigned data_bits) {
  switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

int descriptor(const Handle& handle) { return static_cast<int>(handle.get()); }

bool is_pseudo_terminal(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && is_pseudo_terminal_device(status.st_rdev);
}

unsigned bios_speed(speed_t host) {
  for (const RateRow& row : kRates) {
    if (row.host == host) return row.speed;
  }
  return 0;
}

unsigned data_bits(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

// What the device holds, read back: a driver that cannot do a setting (the Pi's mini UART has
// no parity) still takes the call, and only the settings read back show it.
bool read_back(int fd, HeldLine& held) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  held.settings.speed = bios_speed(cfgetospeed(&t));
  held.settings.parity = (t.c_cflag & PARENB) == 0 ? Parity::none : (t.c_cflag & PARODD) ? Parity::odd : Parity::even;
  held.settings.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  held.settings.data_bits = data_bits(t.c_cflag);
  held.frame_known = !is_pseudo_terminal(fd);
  return true;
}

// The line as the device reports it holds everything that was asked for, but perhaps the
// word length and the parity.
bool same_but_frame(const termios& asked, const termios& held) {
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD;
  return held.c_iflag == asked.c_iflag && held.c_oflag == asked.c_oflag && held.c_lflag == asked.c_lflag &&
         (held.c_cflag & ~kFrame) == (asked.c_cflag & ~kFrame) && held.c_cc[VMIN] == asked.c_cc[VMIN] &&
         held.c_cc[VTIME] == asked.c_cc[VTIME] && cfgetispeed(&held) == cfgetispeed(&asked) &&
         cfgetospeed(&held) == cfgetospeed(&asked);
}

// Sets the line. A pseudo-terminal (a TNC2 stand-in, a socat bridge, a network serial
// server's device) keeps no word length or parity, and the host reports the setting as failed
// when nothing else changed, as on a second run at the same speed: a device that took all the
// rest, as read back, is a line that opened. On false, errno tells why.
bool set_line(int fd, const termios& asked) {
  if (::tcsetattr(fd, TCSANOW, &asked) == 0) return true;
  int set_error = errno;
  termios held{};
  if (::tcgetattr(fd, &held) == 0 && same_but_frame(asked, held)) return true;
  errno = set_error;
  return false;
}

// Waits up to `timeout_ms` (-1: for ever) for input; true when the line reports some.
bool input_ready(int fd, int timeout_ms) {
  pollfd poll_fd{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&poll_fd, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (poll_fd.revents & POLLIN);
}

}  // namespace

bool line_termios(const LineSettings& settings, termios& t) {
  speed_t rate;
  if (!host_rate(settings.speed, rate) || settings.data_bits < 5 || settings.data_bits > 8) return false;
  // Raw: every byte passes as it came, in both directions, and no byte is a signal.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= word_length(settings.data_bits) | CREAD | CLOCAL;
  if (settings.parity != Parity::none) t.c_cflag |= PARENB;
  if (settings.parity == Parity::odd) t.c_cflag |= PARODD;
  if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, rate);
  cfsetospeed(&t, rate);
  return true;
}

std::string port_device(int port_number) {
  if (port_number != 0 && port_number != 1) return {};
  std::string named = port_table_entry(port_number);
  return named.empty() ? std::string("/dev/ttyS").append(std::to_string(port_number)) : named;
}

Status SerialPort::open(int port_number, const LineSettings& settings, HeldLine& held) {
  if (is_open()) return kAccessDenied;
  std::string device = port_device(port_number);
  if (device.empty()) return kFileNotFound;
  // Not blocking on the open: a modem line without carrier would hold it for ever.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error_from_errno(errno, "open", device);
  termios t{};
  Status error = kOk;
  if (::tcgetattr(fd, &t) != 0) {
    error = error_from_errno(errno, "tcgetattr");
  } else if (!line_termios(settings, t)) {
    error = kInvalidData;
  } else if (!set_line(fd, t)) {
    error = error_from_errno(errno, "tcsetattr");
  } else if (!read_back(fd, held)) {
    error = error_from_errno(errno, "tcgetattr");
  } else if (::tcflush(fd, TCIFLUSH) != 0) {
    error = error_from_errno(errno, "tcflush");
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = error_from_errno(errno, "fcntl");
  } else if (!holds(held, settings)) {
    error = Status(kInvalidData, "tcsetattr", kept_words(held, settings));
  }
  if (error) {
    ::close(fd);
    return error;
  }
  handle_.reset(fd);
  return kOk;
}

Status SerialPort::send(char c) {
  if (!is_open()) return kFileNotOpen;
  ssize_t written;
  do {
    written = ::write(descriptor(handle_), &c, 1);
  } while (written < 0 && errno == EINTR);
  return written == 1 ? kOk : error_from_errno(written < 0 ? errno : EIO, "write");
}

bool SerialPort::receive(char& c) {
  if (!is_open() || !input_ready(descriptor(handle_), kReceiveTimeoutMs)) return false;
  ssize_t got;
  do {
    got = ::read(descriptor(handle_), &c, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

bool SerialPort::waiting() {
  int count = 0;
  return is_open() && ::ioctl(descriptor(handle_), FIONREAD, &count) == 0 && count > 0;
}

void SerialPort::wait_for_character() {
  if (is_open() && input_ready(descriptor(handle_), -1) && waiting()) return;
  // A line that has hung up reports input at once, again and again, and none ever comes:
  // pause instead of spinning.
  ::poll(nullptr, 0, kGoneLinePauseMs);
}

}  // namespace dos
