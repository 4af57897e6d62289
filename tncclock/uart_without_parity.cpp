// Stands in, preloaded into tncclock, for a serial device whose driver has no parity (a
// Raspberry Pi's mini UART): the pseudo-terminal that the test gives as the line reports itself
// as a UART (the device number of /dev/ttyS0), and whatever it was set to, tcgetattr reports 8
// data bits without parity, as such a driver keeps. Every other setting is the pseudo-terminal's.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include "dos/serial_posix.h"

namespace {

constexpr unsigned kUartMajor = 4;
constexpr unsigned kFirstUartMinor = 64;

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

}  // namespace

extern "C" {

int tcgetattr(int fd, termios* settings) {
  static const auto real = next<int (*)(int, termios*)>("tcgetattr");
  int result = real(fd, settings);
  if (result == 0) settings->c_cflag = (settings->c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD)) | CS8;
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
