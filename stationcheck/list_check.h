// The station's distribution lists as distserver reads them: every "*.DAT" file that a request
// can name, its members, and what makes a list send other copies than its owner meant.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "finding.h"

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

// The list files of the station directory, in byte order, as find_name meets them.
std::vector<std::string> list_files(std::error_code& error);

// Checks every list file of the current directory.
void check_lists(Findings& findings);

}  // namespace stationcheck
