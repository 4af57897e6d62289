/*
 * Rewrites a log line byte by byte so that control characters and backslashes show as visible
 * escapes, and everything else passes unchanged.
 */
#include "system_log.h"

#include <cstdio>

namespace dos {

std::string printable_log_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Where char is signed, code page 437 letters are negative and would fail the test against 32;
    // as unsigned, 0x82 passes as 130.
    auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code != 127 && c != '\\') {
      shown += c;
      continue;
    }
    // Doubled so that a name holding the four characters \x0a differs from an escaped line feed.
    if (c == '\\') {
      shown += "\\\\";
      continue;
    }
    // Four characters and the terminator: a line feed, code 10, becomes \x0a.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", code);
    shown += escape;
  }
  return shown;
}

}  // namespace dos
