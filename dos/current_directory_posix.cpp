/*
 * Reads the working directory through the error_code overload, so failure gives an empty string,
 * not an exception.
 */
#include "current_directory.h"

#include <filesystem>
#include <system_error>

namespace dos {

std::string current_directory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

}  // namespace dos
