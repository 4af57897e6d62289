// The station's distribution lists as distserver reads them: every "*.DAT" file that a request
// can name, its members, and what makes a list send other copies than its owner meant.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "finding.h"
#include "station_names.h"

namespace stationcheck {

// What distserver reads from one list file.
struct ListReading {
  std::vector<std::string> members;  // upper-cased, in list order
  bool ended = false;                // an end word ended it, not the end of the file
};

void judge_list(const std::string& file, const ListReading& list, Findings& findings);

// Checks the list file `file` of the list `list_name` as a request to it reads it; none when
// such a request fails, or reaches no list.
std::optional<ListReading> check_list(const std::string& list_name, const std::string& file, Findings& findings);

// The list files of the station directory, whose names are `station`, in byte order, as
// find_name meets them.
std::vector<std::string> list_files(const StationNames& station);

// Checks every list file of the current directory, whose names are `station`. `requested`: the
// list files that the requests at hand name, when there are any; a fault of another list fails
// no run of theirs, and is a warning.
void check_lists(const StationNames& station, Findings& findings,
                 const std::optional<std::vector<std::string>>& requested = std::nullopt);

}  // namespace stationcheck
