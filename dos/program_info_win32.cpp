#include "program_info.h"

namespace dos {

// The archive holds the pages rendered as text, in man\ beside the programs.
std::string manual_line(std::string_view name) {
  return "Manual: man\\" + std::string(name) + ".1.txt beside " + std::string(name) +
         ".exe;\nthe station's files: man\\orvik-station.5.txt\n";
}

}  // namespace dos
