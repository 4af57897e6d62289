// Why a run did not deliver, for the station's log: the file, what the run was doing to it,
// and the host's own words for what went wrong.
#pragma once

#include <string>
#include <string_view>

#include "dos/status.h"

namespace distserver {

struct Failure {
  std::string file;
  std::string_view operation;  // "open", "read", "write", "flush", "sync", "close" or "lock"
  std::string reason;
};

// Records the first failure of a run; a later one, on the way out, would hide its cause.
// Returns false, the answer of the step that failed.
bool failed(Failure& failure, std::string_view file, std::string_view operation, std::string reason);
// The same, for a failed layer call: the reason is its failure_text.
bool failed(Failure& failure, std::string_view file, std::string_view operation, const dos::Status& status);

}  // namespace distserver
