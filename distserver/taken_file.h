// A file that a run has opened, taken in its role among the run's files: a file that is
// already one of them in another role (a link, a second name, another spelling) fails the run
// before it writes, and its log line names both.
#pragma once

#include <string_view>

#include "dos/files.h"
#include "failure.h"
#include "station/roles.h"

namespace distserver {

// False, said in `failure`, when `file`, open under `name`, is another of `files` or its
// identity cannot be told.
bool take_file(station::RunFiles& files, station::Role role, std::string_view name, dos::File& file,
               Failure& failure);

}  // namespace distserver
