// The names in the station directory, read once for a whole check: a check of a directory
// that holds thousands of messages costs one reading of it, whatever looks at its names.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace stationcheck {

struct StationEntry {
  std::string name;
  bool directory = false;
};

struct StationNames {
  std::vector<StationEntry> entries;  // in the directory's order: a check sorts what it takes
  std::error_code error;              // why the directory could not be read; no entries then
};

// The current directory's entries.
StationNames read_station_names();

}  // namespace stationcheck
