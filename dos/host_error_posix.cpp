/*
 * Turns an errno value into a Status that carries a DOS number, the failed call and strerror's
 * text; zero becomes success before the table is reached.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "error_codes.h"
#include "host_posix.h"

namespace dos {
namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

int dos_number(int host_error, std::string_view path) {
  switch (host_error) {
    case ENOENT:
      // ENOENT covers both cases, so the parent is looked up at this moment: for a/b/x it is a/b.
      // With an empty path there is nothing to look up, and the file counts as missing.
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

}  // namespace dos
