#include "pair_value.h"

#include <string_view>

#include "dos/number_text.h"

namespace reltak {

std::optional<int> pair_value(char first, char second) {
  const char pair[] = {first, second};
  std::string_view rest(pair, sizeof pair);
  // Val skips blanks before the number; a pair may stand for a one-digit position that way.
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return dos::number_value(rest);
}

}  // namespace reltak
