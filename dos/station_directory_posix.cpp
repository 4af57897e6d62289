/*
 * Asks getcwd for the current directory, doubling the buffer from 256 bytes until the path and its
 * terminator fit.
 */
#include "station_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {

std::string station_directory_for_log() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    // Only ERANGE means the buffer was short; any other error would come back at every size, so it
    // ends the loop.
    if (errno != ERANGE) return "an unnamed directory (" + std::string(std::strerror(errno)) + ")";
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace dos
