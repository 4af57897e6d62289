#include "serial.h"

#include <cstdlib>
#include <iterator>

namespace dos {

std::string port_table_entry(int port_number) {
  if (port_number < 0 || port_number >= static_cast<int>(std::size(kPortTableVariables))) return {};
  const char* named = std::getenv(kPortTableVariables[port_number]);
  return named ? named : "";
}

}  // namespace dos
