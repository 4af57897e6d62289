// How create_beside finds a name for a new file, on every host: the run's own DOS names
// (replacement_name), tried in turn from the process id; each host makes the file of one
// name its own way.
#pragma once

#include <functional>
#include <string>

#include "result.h"
#include "status.h"

namespace dos {

// What a try at making the file of one name gave: made (kOk), failed, or the name was taken.
struct NameTry {
  Status status;
  bool taken = false;  // another file has the name: the next one is tried
};

// Makes a new file in `directory` (a path that a bare name is appended to as it stands: empty,
// or ending in its separator) under the first free name of the run's own, from `seed`:
// `make` makes the file of one path, exclusively. The path made; `all_taken` when another run
// holds every name.
Result<std::string> make_new_file(const std::string& directory, unsigned seed,
                                  const std::function<NameTry(const std::string& path)>& make,
                                  const Status& all_taken);

}  // namespace dos
