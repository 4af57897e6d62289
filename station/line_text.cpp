#include "line_text.h"

namespace station {

bool ends_line(std::string_view chunk) { return !chunk.empty() && chunk.back() == '\n'; }

std::string_view line_text(std::string_view chunk) {
  if (ends_line(chunk)) chunk.remove_suffix(1);
  return chunk;
}

std::vector<std::string_view> line_words(std::string_view chunk) {
  constexpr std::string_view kSeparators = " \t";
  std::string_view text = line_text(chunk);
  std::vector<std::string_view> words;
  std::size_t start = text.find_first_not_of(kSeparators);
  while (start != std::string_view::npos) {
    std::size_t end = text.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(kSeparators, end);
  }
  return words;
}

}  // namespace station
