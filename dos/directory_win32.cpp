/*
 * Enters, names and lists directories through the wide Windows calls, turning names from code page
 * 437 on the way in and back to it on the way out. The calls that return a path are made twice,
 * first for the size and then for the text.
 */
#include "directory.h"

#include <windows.h>

#include "host_win32.h"

namespace dos {

Status enter_directory(std::string_view path) {
  if (!SetCurrentDirectoryW(wide_from_cp437(path).c_str())) return error_from_win32(GetLastError(), "SetCurrentDirectoryW");
  return kOk;
}

Result<std::string> current_directory() {
  // The size asked for holds the terminator; the length returned does not.
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  // For "C:\BBS" the size is 7 and the length then returned is 6. A length not below the size
  // means that the directory changed to a longer one between the two calls, and the buffer was not
  // filled.
  std::wstring path(size, L'\0');
  DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) return error_from_win32(GetLastError(), "GetCurrentDirectoryW");
  path.resize(length);
  return cp437_from_wide(path);
}

Result<std::string> full_path(std::string_view path) {
  const std::wstring wide = wide_from_cp437(path);
  // Like current_directory(), this asks first for a size with the terminator, then for the text,
  // whose length leaves it out.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  DWORD length = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return error_from_win32(GetLastError(), "GetFullPathNameW");
  full.resize(length);
  return cp437_from_wide(full);
}

Result<std::vector<std::string>> directory_names(std::string_view directory) {
  std::wstring pattern = wide_from_cp437(directory);
  // The search needs a pattern, not a directory: "C:\BBS" becomes "C:\BBS\*", "C:\" becomes
  // "C:\*", and an empty name becomes "*", which lists the current directory.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return error_from_win32(GetLastError(), "FindFirstFileW");
  std::vector<std::string> names;
  // FindFirstFileW has already filled in the first entry, so it is used before the next is asked
  // for.
  do {
    const std::wstring_view leaf(found.cFileName);
    if (leaf != L"." && leaf != L"..") names.push_back(cp437_from_wide(leaf));
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which may set an error of its own. ERROR_NO_MORE_FILES is the normal
  // end of a listing.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return error_from_win32(error, "FindNextFileW");
  return names;
}

}  // namespace dos
