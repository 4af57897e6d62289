// reltak's pair conversion: every two characters of the input, read as one position of a
// challenge, give the number that the rule's plain list of admitted pairs gives, or none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "passtools/reltak/pair_value.h"
#include "property.h"

namespace {

std::optional<int> digit(char c, std::string_view digits) {
  std::size_t at = digits.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at);
}

// Two decimal digits; a space, "+" or "-" and a decimal digit; "$" and a hexadecimal digit.
// Nothing else is a number.
std::optional<int> plain_pair_value(char first, char second) {
  constexpr std::string_view kDecimal = "0123456789";
  std::optional<int> units = digit(second, kDecimal);
  if (std::optional<int> tens = digit(first, kDecimal); tens && units) return *tens * 10 + *units;
  if ((first == ' ' || first == '+') && units) return *units;
  if (first == '-' && units) return -*units;
  if (first == '$') {
    if (std::optional<int> upper = digit(second, "0123456789ABCDEF")) return upper;
    if (std::optional<int> lower = digit(second, "0123456789abcdef")) return lower;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    char first = static_cast<char>(data[i]);
    char second = static_cast<char>(data[i + 1]);
    fuzz::hold(reltak::pair_value(first, second) == plain_pair_value(first, second),
               "the pair's value is the one its rule admits, or none");
  }
  return 0;
}
