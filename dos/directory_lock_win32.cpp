#include "directory_lock.h"

#include <string>

#include "error_codes.h"

namespace dos {
namespace {

std::string stand_in_path(std::string_view directory, std::string_view stand_in) {
  return std::string(directory) + "\\" + std::string(stand_in);
}

}  // namespace

// Appending creates the file if it is missing and changes nothing in it otherwise.
Status DirectoryLock::lock(std::string_view directory, std::string_view stand_in, std::chrono::milliseconds bound,
                           std::chrono::milliseconds& waited) {
  if (Status error = stand_in_.open(stand_in_path(directory, stand_in), OpenMode::append)) return error;
  return stand_in_.lock_within(bound, waited);
}

Status DirectoryLock::try_lock(std::string_view directory, std::string_view stand_in) {
  if (Status error = stand_in_.open(stand_in_path(directory, stand_in), OpenMode::read)) {
    return error == kFileNotFound ? kOk : error;
  }
  return stand_in_.try_lock();
}

std::optional<LockHolder> DirectoryLock::holder() {
  if (!stand_in_.is_open()) return std::nullopt;
  Result<FileIdentity> identity = stand_in_.identity();
  return identity.ok() ? lock_holder(*identity) : std::nullopt;
}

}  // namespace dos
