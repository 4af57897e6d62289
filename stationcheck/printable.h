// A line of the report as the operator's screen can show it: nothing from the station's files
// may move the cursor or change the terminal, and bytes above ASCII show only where the
// output is converted to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace stationcheck {

// Control codes become "?"; so do codes 128 to 255 unless `keep_upper_half` (code page 437
// text that the console converts to UTF-8).
std::string printable(std::string_view cp437, bool keep_upper_half);

}  // namespace stationcheck
