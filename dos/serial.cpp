/*
 * Finds the device named for a port in the environment, and judges and words the settings a line
 * kept against those asked of it.
 */
#include "serial.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

namespace dos {

std::string port_table_entry(int port_number) {
  // A number outside the table gives the same empty text as an unset variable, and the array is
  // never read out of bounds.
  if (port_number < 0 || port_number >= static_cast<int>(std::size(kPortTableVariables))) return {};
  const char* named = std::getenv(kPortTableVariables[port_number]);
  // cmd keeps the blank before "&&" in "set TNCCLOCK_COM1=COM12 && tncclock 1,9600".
  std::string_view entry = named ? named : "";
  constexpr std::string_view kBlanks = " \t";
  std::size_t first = entry.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " COM12 " the first kept character is at 1 and the last at 5, so 5 characters are taken.
  return std::string(entry.substr(first, entry.find_last_not_of(kBlanks) - first + 1));
}

bool holds(const HeldLine& held, const LineSettings& asked) {
  const LineSettings& line = held.settings;
  if (line.speed != asked.speed || line.stop_bits != asked.stop_bits) return false;
  // With 7E1 at 9600 asked, a device reporting 8N1 at 9600 passes if its frame is unknown and
  // fails if it is known.
  return !held.frame_known || (line.data_bits == asked.data_bits && line.parity == asked.parity);
}

std::string frame_text(const LineSettings& settings) {
  const char parity = settings.parity == Parity::even ? 'E' : settings.parity == Parity::odd ? 'O' : 'N';
  return std::to_string(settings.data_bits) + parity + std::to_string(settings.stop_bits);
}

std::string settings_text(const LineSettings& settings) {
  return frame_text(settings) + " at " + std::to_string(settings.speed) + " bit/s";
}

// What the device kept, in the words of the operator's log line.
std::string kept_words(const HeldLine& held, const LineSettings& asked) {
  return "the line keeps " + settings_text(held.settings) + " when set to " + settings_text(asked);
}

}  // namespace dos
