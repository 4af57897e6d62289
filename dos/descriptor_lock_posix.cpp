/*
 * Takes an exclusive flock on an open descriptor, starting again when a signal interrupts the
 * call.
 */
#include <sys/file.h>

#include <cerrno>

#include "error_codes.h"
#include "host_posix.h"

namespace dos {

Status lock_descriptor(int fd, bool wait) {
  while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return kLockViolation;
    if (errno != EINTR) return error_from_errno(errno, "flock");
  }
  return kOk;
}

}  // namespace dos
