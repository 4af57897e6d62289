// The fixed maximum lengths of the password tools' texts: a longer value is cut when stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace passtools {

// A file name from the command line or a built-in default name.
inline constexpr std::size_t kFileNameMax = 30;

// `text` cut after its `max`-th character.
inline std::string cut(std::string_view text, std::size_t max) {
  return std::string(text.substr(0, max));
}

}  // namespace passtools
