// The names in the station directory, read once for a whole check: a check of a directory
// that holds thousands of messages costs one reading of it, whatever looks at its names.
#pragma once

#include <string>
#include <vector>

#include "dos/result.h"

namespace stationcheck {

// The station directory's names in the host's order (a check sorts what it takes), in the
// programs' own bytes; why it could not be read, where it could not.
using StationNames = dos::Result<std::vector<std::string>>;

// The current directory's names.
StationNames read_station_names();

}  // namespace stationcheck
