#include "pair_value.h"

#include <string_view>

namespace reltak {
namespace {

// The digit's value in `base` (10 or 16), or -1 when it is none.
int digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int> pair_value(char first, char second) {
  const char pair[] = {first, second};
  std::string_view rest(pair, sizeof pair);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  if (!rest.empty() && rest.front() == '$') {
    base = 16;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  int value = 0;
  for (char c : rest) {
    int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
  }
  return negative ? -value : value;
}

}  // namespace reltak
