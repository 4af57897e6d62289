#include "directory_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "error_codes.h"
#include "host_posix.h"
#include "result.h"

namespace dos {
namespace {

Result<Handle> open_directory(std::string_view directory) {
  // O_DIRECTORY refuses a plain file instead of locking it, and O_CLOEXEC keeps a program started
  // by exec from inheriting the descriptor and the lock with it.
  int fd = ::open(std::string(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_from_errno(errno, "open");
  return Handle(fd);
}

// Holds `directory` open in `held`, and its lock, waited for or not.
Status lock_directory(std::string_view directory, bool wait, Handle& held) {
  Result<Handle> opened = open_directory(directory);
  if (!opened.ok()) return opened.status();
  // Stored before the lock is tried, so that after kLockViolation holder() still has an open
  // descriptor to ask about.
  held = std::move(opened).value();
  return lock_descriptor(static_cast<int>(held.get()), wait);
}

}  // namespace

Status DirectoryLock::lock(std::string_view directory, std::string_view, std::chrono::milliseconds bound,
                           std::chrono::milliseconds& waited) {
  Result<Handle> opened = open_directory(directory);
  if (!opened.ok()) return opened.status();
  directory_ = std::move(opened).value();
  const int fd = static_cast<int>(directory_.get());
  return lock_descriptor_within(fd, bound, waited);
}

Status DirectoryLock::try_lock(std::string_view directory, std::string_view) {
  return lock_directory(directory, false, directory_);
}

std::optional<LockHolder> DirectoryLock::holder() {
  struct stat info {};
  if (!directory_.is_open() || ::fstat(static_cast<int>(directory_.get()), &info) != 0) return std::nullopt;
  return lock_holder({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
}

}  // namespace dos
