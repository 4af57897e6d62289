#include "current_directory.h"

#include <windows.h>

#include "host_win32.h"

namespace dos {

// In code page 437, as the programs' other names are.
std::string current_directory() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring path(length, L'\0');
  DWORD got = GetCurrentDirectoryW(length, path.data());
  if (got == 0 || got >= length) return {};
  path.resize(got);
  return cp437_from_wide(path);
}

}  // namespace dos
