/*
 * Words both pages as man commands, ready to be typed.
 */
#include "program_info.h"

namespace dos {

std::string manual_line(std::string_view name) {
  return "Manual: man " + std::string(name) + "; the station's files: man 5 orvik-station\n";
}

}  // namespace dos
