// A number typed by the user (a COM port, a line speed, a position of a challenge) as the DOS
// programs' run-time read it, once past any leading blanks: an optional "+" or "-", then
// decimal digits or "$" and hexadecimal digits, and nothing after them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dos {

// The number, or nothing when the text is not one or is too large: decimal within a signed
// 32-bit number, hexadecimal within 32 bits ("$FFFFFFFF" is -1).
std::optional<std::int32_t> number_value(std::string_view text);

}  // namespace dos
