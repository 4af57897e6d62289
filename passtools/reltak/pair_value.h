// One position of a challenge: two characters read as a signed number, as Pascal's Val
// reads them (leading spaces, a sign, decimal digits or "$" and hexadecimal digits).
#pragma once

#include <optional>

namespace reltak {

// The number the pair stands for, or nothing when the pair is not a number.
std::optional<int> pair_value(char first, char second);

}  // namespace reltak
