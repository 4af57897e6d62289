#include "station_directory.h"

#include <windows.h>

#include "host_win32.h"

namespace dos {

std::string station_directory_for_log() {
  // The size asked for holds the terminator; the length returned does not.
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(size, L'\0');
  DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) {
    return "an unnamed directory (Windows error " + std::to_string(GetLastError()) + ")";
  }
  path.resize(length);
  return cp437_from_wide(path);
}

}  // namespace dos
