/*
 * Replaces bytes one for one in a copy, so the text keeps its length.
 */
#include "printable.h"

namespace stationcheck {

std::string printable(std::string_view cp437, bool keep_upper_half) {
  constexpr char kDelete = 127;
  std::string shown(cp437);
  for (char& c : shown) {
    // Plain char may be signed: 0x8E must count as 142, not as a negative number.
    unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || c == kDelete || (code >= 128 && !keep_upper_half)) c = '?';
  }
  return shown;
}

}  // namespace stationcheck
