/*
 * Gathers the POSIX helpers for errors, paths, locks and writes. A failed flock or write goes
 * through error_from_errno, which picks a DOS number and adds strerror's text; calls interrupted
 * by a signal are repeated instead of reported.
 */
#include "host_posix.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "error_codes.h"

namespace dos {
namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string directory_of(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // /x gives / and a/b/x gives a/b; without the zero case /x would give an empty text, which names
  // no directory.
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

namespace {

int dos_number(int host_error, std::string_view path) {
  switch (host_error) {
    case ENOENT:
      // A missing file and a missing directory both arrive as ENOENT, so the parent is checked
      // here: a/b/x gives kPathNotFound if stat fails on a/b.
      if (!path.empty() && !exists(directory_of(path))) return kPathNotFound;
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskWriteError;
    case EROFS: return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kDriveNotReady;
    case EPIPE: return kWriteFault;
    case EIO:
    default: return kGeneralFailure;
  }
}

}  // namespace

Status error_from_errno(int host_error, HostCall operation, std::string_view path) {
  if (host_error == 0) return kOk;
  return {dos_number(host_error, path), operation, std::strerror(host_error)};
}

Status lock_descriptor(int fd, bool wait) {
  while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    // Comes up when wait is false and another holder has the lock. EINTR, a signal during the
    // call, leads to another try.
    if (errno == EWOULDBLOCK) return kLockViolation;
    if (errno != EINTR) return error_from_errno(errno, "flock");
  }
  return kOk;
}

Status write_all(int fd, std::string_view bytes, std::size_t* written_so_far) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno, "write");
    }
    // Nothing written and no error: the device takes no more, and the loop would never end.
    if (written == 0) return kDiskWriteError;
    // The count is added to, not set, so the caller chooses its start, and a later failure keeps
    // what went before. If 4 of 10 bytes went, 6 are left for the next round.
    if (written_so_far) *written_so_far += static_cast<std::size_t>(written);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return kOk;
}

}  // namespace dos
