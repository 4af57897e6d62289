// The pieces of a line that a chunk read from a station file holds: its text, its line end,
// its words.
#pragma once

#include <string_view>
#include <vector>

namespace station {

// True when the chunk holds the end of its line.
bool ends_line(std::string_view chunk);

// The chunk without its line end.
std::string_view line_text(std::string_view chunk);

// The words of a line, separated by runs of blanks and tabs; the line end is no part of them.
std::vector<std::string_view> line_words(std::string_view chunk);

}  // namespace station
