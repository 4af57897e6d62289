// Stands in, preloaded into tncclock, for a serial device whose driver keeps a frame of its
// own: the pseudo-terminal that the test gives as the line reports itself as a UART (the
// device number of /dev/ttyS0), and tcgetattr reports the frame that UART_KEPT_FRAME names
// ("7E2": the word length, the parity, the stop bits) whatever the line was set to; by default
// 8N1, as a Raspberry Pi's mini UART, which has no parity, keeps; "asked" keeps what the last
// tcsetattr gave, as a UART that can do it. Every other setting is the pseudo-terminal's.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <string_view>

#include "dos/serial_posix.h"

namespace {

constexpr unsigned kUartMajor = 4;
constexpr unsigned kFirstUartMinor = 64;
constexpr tcflag_t kFrameBits = CSIZE | PARENB | PARODD | CSTOPB;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

template <typename Status>
void as_uart(Status& status) {
  if (S_ISCHR(status.st_mode) && dos::is_pseudo_terminal_device(status.st_rdev)) {
    status.st_rdev = makedev(kUartMajor, kFirstUartMinor);
  }
}

// What the last tcsetattr asked; until one, the line's own.
tcflag_t asked_frame = 0;
bool frame_asked = false;

// "7E2" as termios frame bits.
tcflag_t frame_bits(std::string_view frame) {
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tcflag_t bits = frame.size() == 3 && frame[0] >= '5' && frame[0] <= '8' ? kSizes[frame[0] - '5'] : CS8;
  if (frame.size() == 3 && frame[1] != 'N') bits |= PARENB;
  if (frame.size() == 3 && frame[1] == 'O') bits |= PARODD;
  if (frame.size() == 3 && frame[2] == '2') bits |= CSTOPB;
  return bits;
}

tcflag_t kept_frame(tcflag_t line) {
  const char* named = getenv("UART_KEPT_FRAME");
  std::string_view frame = named && *named ? named : "8N1";
  if (frame == "asked") return frame_asked ? asked_frame : line & kFrameBits;
  return frame_bits(frame);
}

}  // namespace

extern "C" {

int tcsetattr(int fd, int when, const termios* settings) {
  static const auto real = next<int (*)(int, int, const termios*)>("tcsetattr");
  int result = real(fd, when, settings);
  if (result == 0) {
    asked_frame = settings->c_cflag & kFrameBits;
    frame_asked = true;
  }
  return result;
}

int tcgetattr(int fd, termios* settings) {
  static const auto real = next<int (*)(int, termios*)>("tcgetattr");
  int result = real(fd, settings);
  if (result == 0) settings->c_cflag = (settings->c_cflag & ~kFrameBits) | kept_frame(settings->c_cflag);
  return result;
}

int fstat(int fd, struct stat* status) {
  static const auto real = next<int (*)(int, struct stat*)>("fstat");
  int result = real(fd, status);
  if (result == 0) as_uart(*status);
  return result;
}

int fstat64(int fd, struct stat64* status) {
  static const auto real = next<int (*)(int, struct stat64*)>("fstat64");
  int result = real(fd, status);
  if (result == 0) as_uart(*status);
  return result;
}

}  // extern "C"
