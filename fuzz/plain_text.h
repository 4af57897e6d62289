// DOS text as the station's files hold it, read the plain way, all at once: the harnesses'
// yardstick for the readers that go chunk by chunk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The text of a file: up to its first Ctrl-Z, every CR LF read as "\n" (a lone LF already is
// one; a lone CR is an ordinary character).
std::string plain_text(std::string_view bytes);

// The lines of the text, each with its "\n" (the last may have none), each cut into pieces of
// `max` characters.
std::vector<std::string> plain_chunks(std::string_view bytes, std::size_t max);

// The words of `text`, separated by runs of the characters in `separators`.
std::vector<std::string> plain_words(std::string_view text, std::string_view separators);

}  // namespace fuzz
