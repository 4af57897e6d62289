/*
 * Enters an opened file among the run's files by the identity its open handle reports, so that two
 * names for one file are found out.
 */
#include "taken_file.h"

#include <optional>
#include <string>

namespace distserver {

bool take_file(station::RunFiles& files, station::Role role, std::string_view name, dos::File& file,
               Failure& failure) {
  dos::Result<dos::FileIdentity> identity = file.identity();
  if (!identity.ok()) return failed(failure, name, "open", identity.status());
  const station::RoleFile taken{role, std::string(name), *identity};
  // A returned value is the file this one clashes with; an empty result lets the run go on.
  if (std::optional<station::RoleFile> other = files.take(taken)) {
    return failed(failure, name, "open", station::one_file_text(taken, *other));
  }
  return true;
}

}  // namespace distserver
