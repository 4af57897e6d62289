#include "directory_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "error_codes.h"
#include "host_posix.h"
#include "result.h"

namespace dos {
namespace {

Result<Handle> open_directory(std::string_view directory) {
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and the lock with
  // it.
  int fd = ::open(std::string(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_from_errno(errno, "open");
  return Handle(fd);
}

// Holds `directory` open in `held`, and its lock, waited for or not.
Status lock_directory(std::string_view directory, bool wait, Handle& held) {
  Result<Handle> opened = open_directory(directory);
  if (!opened.ok()) return opened.status();
  // Stored before locking, so a refused lock still leaves the directory open in `held`.
  held = std::move(opened).value();
  return lock_descriptor(static_cast<int>(held.get()), wait);
}

}  // namespace

Status DirectoryLock::lock(std::string_view directory, std::string_view) {
  return lock_directory(directory, true, directory_);
}

Status DirectoryLock::try_lock(std::string_view directory, std::string_view) {
  return lock_directory(directory, false, directory_);
}

}  // namespace dos
