// The station's fixed names and the bound of a chunk, which every program that reads the
// BBS's files shares with the BBS.
#pragma once

#include <cstddef>
#include <string_view>

namespace station {

// The longest piece of a line that one read takes, its line end included.
inline constexpr std::size_t kChunkMax = 79;

inline constexpr std::string_view kSettingsFile = "INIT.SRV";
inline constexpr std::string_view kSpoolFile = "file.tem";
// Appended to the list name to name the list file.
inline constexpr std::string_view kListSuffix = ".DAT";

}  // namespace station
