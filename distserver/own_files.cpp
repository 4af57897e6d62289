#include "own_files.h"

#include <filesystem>
#include <string>

#include "dos/error_codes.h"
#include "station.h"

namespace distserver {
namespace {

// Whether a file that is not there yet, made under `path`, would be `name` in the station
// directory: the same directory, and one name to DOS.
bool would_be(std::string_view path, std::string_view name) {
  const std::filesystem::path where(path);
  const std::string directory = where.parent_path().string();
  dos::FileIdentity station, parent;
  return dos::identify(kStationDirectory, station) == dos::kOk &&
         dos::identify(directory.empty() ? kStationDirectory : directory, parent) == dos::kOk && station == parent &&
         dos::same_file_name(where.filename().string(), name);
}

}  // namespace

void OwnFiles::hold() {
  files_[0].name = kSettingsFile;
  files_[1].name = kSpoolFile;
  for (Own& own : files_) {
    own.there = own.held.hold(own.name) == dos::kOk && own.held.identity(own.identity) == dos::kOk;
  }
}

std::string_view OwnFiles::which(const dos::FileIdentity& identity) const {
  for (const Own& own : files_) {
    if (own.there && own.identity == identity) return own.name;
  }
  return {};
}

std::string_view OwnFiles::named_by(std::string_view path) const {
  dos::FileIdentity identity;
  if (dos::identify(path, identity) == dos::kOk) return which(identity);
  for (const Own& own : files_) {
    if (!own.there && would_be(path, own.name)) return own.name;
  }
  return {};
}

std::string_view own_file_named(std::string_view path) {
  OwnFiles own;
  own.hold();
  return own.named_by(path);
}

}  // namespace distserver
