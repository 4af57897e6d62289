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
Status DirectoryLock::lock(std::string_view directory, std::string_view stand_in) {
  if (Status error = stand_in_.open(stand_in_path(directory, stand_in), OpenMode::append)) return error;
  return stand_in_.lock();
}

Status DirectoryLock::try_lock(std::string_view directory, std::string_view stand_in) {
  if (Status error = stand_in_.open(stand_in_path(directory, stand_in), OpenMode::read)) {
    return error == kFileNotFound ? kOk : error;
  }
  return stand_in_.try_lock();
}

}  // namespace dos
