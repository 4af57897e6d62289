// update's source: the password file whose first line is copied, and its date and time.
#pragma once

#include <optional>
#include <string>

#include "dos/files.h"
#include "dos/result.h"

namespace update {

struct Source {
  std::string line;
  std::optional<dos::FileTime> time;  // none if the host could not tell it
  std::optional<dos::FileIdentity> identity;  // of the descriptor it was read through
};

// Opens the source for reading only, takes its date and time before anything is read, then
// its first line, and closes it. The failure to open it, for whatever reason, is the result's
// status; a failed read or close ends the run with the run-time error report.
dos::Result<Source> read_source(const std::string& name);

}  // namespace update
