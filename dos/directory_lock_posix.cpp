#include "directory_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "error_codes.h"
#include "host_posix.h"

namespace dos {
namespace {

Status open_directory(std::string_view directory, Handle& handle) {
  int fd = ::open(std::string(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_from_errno(errno, "open");
  handle.reset(fd);
  return kOk;
}

}  // namespace

Status DirectoryLock::lock(std::string_view directory, std::string_view) {
  if (Status error = open_directory(directory, directory_)) return error;
  return lock_descriptor(static_cast<int>(directory_.get()), true);
}

Status DirectoryLock::try_lock(std::string_view directory, std::string_view) {
  if (Status error = open_directory(directory, directory_)) return error;
  return lock_descriptor(static_cast<int>(directory_.get()), false);
}

}  // namespace dos
