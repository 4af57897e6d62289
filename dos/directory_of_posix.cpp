/*
 * Cuts a path before its last slash: "a/b" gives "a", "/x" gives "/", "x" gives ".".
 */
#include "host_posix.h"

namespace dos {

std::string directory_of(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

}  // namespace dos
