#include "own_files.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "station.h"
#include "station/roles.h"

namespace distserver {
namespace {

// Whether a file that is not there yet, made under `path`, would be `name` in the station
// directory: one name to DOS, and the same directory. The names are compared first: the
// directories' lookups are needed only for a name that matches.
bool would_be(std::string_view path, std::string_view name) {
  const std::filesystem::path where(path);
  if (!dos::same_file_name(where.filename().string(), name)) return false;
  const std::string directory = where.parent_path().string();
  dos::Result<dos::FileIdentity> station = dos::identify(kStationDirectory);
  dos::Result<dos::FileIdentity> parent = dos::identify(directory.empty() ? kStationDirectory : directory);
  return station.ok() && parent.ok() && *station == *parent;
}

}  // namespace

void OwnFiles::hold() {
  files_[0].name = kSettingsFile;
  files_[1].name = kSpoolFile;
  for (Own& own : files_) {
    own.there = false;
    if (own.held.hold(own.name) != dos::kOk) continue;
    if (dos::Result<dos::FileIdentity> identity = own.held.identity(); identity.ok()) {
      own.identity = *identity;
      own.there = true;
    }
  }
}

std::string_view OwnFiles::which(const dos::FileIdentity& identity) const {
  for (const Own& own : files_) {
    if (own.there && own.identity == identity) return own.name;
  }
  return {};
}

std::string_view OwnFiles::named_by(std::string_view path) const {
  if (dos::Result<dos::FileIdentity> identity = dos::identify(path); identity.ok()) return which(*identity);
  // A link to nothing yet: an appending opening makes its target, which may be an own file
  // under another spelling of its name; and a name file.tem on the way is the run's own, made
  // anew.
  for (const std::string& name : station::names_on_the_way(path)) {
    for (const Own& own : files_) {
      if (would_be(name, own.name)) return own.name;
    }
  }
  return {};
}

std::string_view OwnFiles::spelled_by(std::string_view path) const {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return {};
  for (const Own& own : files_) {
    if (would_be(target.string(), own.name)) return own.name;
  }
  return {};
}

std::string_view own_file_named(std::string_view path) {
  OwnFiles own;
  own.hold();
  std::string_view named = own.named_by(path);
  return named.empty() ? own.spelled_by(path) : named;
}

}  // namespace distserver
