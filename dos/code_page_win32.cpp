/*
 * Converts text between code page 437 and Windows wide strings, one character at a time, with
 * cp437_code_point as the single source for both directions.
 */
#include <cstddef>

#include "console.h"
#include "host_win32.h"

namespace dos {
namespace {

char cp437_code_of(wchar_t c) {
  if (c < 128) return static_cast<char>(c);
  // The reverse mapping is a search through the upper 128 codes; a character that matches none
  // becomes "?".
  for (unsigned code = 128; code < 256; ++code) {
    if (cp437_code_point(static_cast<unsigned char>(code)) == static_cast<char32_t>(c)) {
      return static_cast<char>(code);
    }
  }
  return '?';
}

}  // namespace

std::wstring wide_from_cp437(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  for (char c : cp437) wide += static_cast<wchar_t>(cp437_code_point(static_cast<unsigned char>(c)));
  return wide;
}

std::string cp437_from_wide(std::wstring_view wide) {
  std::string cp437;
  cp437.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wchar_t c = wide[i];
    // A character outside the basic plane is one unknown character, not two.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) ++i;
    // For a surrogate pair, c is still the first half, so the pair gives one "?".
    cp437 += cp437_code_of(c);
  }
  return cp437;
}

}  // namespace dos
