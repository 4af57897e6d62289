#include "serial.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

namespace dos {

std::string port_table_entry(int port_number) {
  if (port_number < 0 || port_number >= static_cast<int>(std::size(kPortTableVariables))) return {};
  const char* named = std::getenv(kPortTableVariables[port_number]);
  // cmd keeps the blank before "&&" in "set TNCCLOCK_COM1=COM12 && tncclock 1,9600".
  std::string_view entry = named ? named : "";
  constexpr std::string_view kBlanks = " \t";
  std::size_t first = entry.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(entry.substr(first, entry.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace dos
