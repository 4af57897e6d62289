/*
 * Joins what a run works on and its directory with "in", leaving out the leading space when the
 * subject is empty.
 */
#include "station_directory.h"

namespace dos {

std::string in_station_directory(std::string_view subject, std::string_view station) {
  std::string text(subject);
  return (text.empty() ? "in " : text + " in ") + std::string(station);
}

}  // namespace dos
