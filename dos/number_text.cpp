/*
 * Reads the text once from the left: sign, base mark, then digits gathered in 64 bits and checked
 * after each one, so that even a very long text cannot overflow the sum.
 */
#include "number_text.h"

namespace dos {
namespace {

// The digit's value in `base` (10 or 16), or -1 when it is none.
int digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> number_value(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // A negative decimal may reach 2147483648, one more than a positive one; hexadecimal has all 32
  // bits with either sign.
  std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(value);
  // Negated as unsigned, where wrapping is defined: "-2147483648" keeps its bits 0x80000000, and
  // "-$FFFFFFFF" gives 1.
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

}  // namespace dos
