/*
 * Turns a Windows error code into a Status with a DOS number, the failed call and the system's
 * message in code page 437. Success returns at once, so the two helpers see only failures.
 */
#include <windows.h>

#include "error_codes.h"
#include "host_win32.h"

namespace dos {
namespace {

constexpr unsigned long kFirstCritical = ERROR_WRITE_PROTECT;  // 19
constexpr unsigned long kLastCritical = ERROR_GEN_FAILURE;     // 31
// Codes up to this one are DOS's own, with the same meaning.
constexpr unsigned long kLastDosCode = 88;

int dos_number(unsigned long host_error) {
  switch (host_error) {
    // These cases come before the ranges because some would pass as DOS codes:
    // ERROR_HANDLE_DISK_FULL is 39, below 88, and would go out as 39.
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return kDiskWriteError;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return kPathNotFound;
    case ERROR_ALREADY_EXISTS: return kAccessDenied;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return kWriteFault;
    default: break;
  }
  if (host_error >= kFirstCritical && host_error <= kLastCritical) {
    // ERROR_NOT_READY, 21, becomes kCriticalBase + 2; 32 is past this range and goes out as 32
    // below.
    return kCriticalBase + static_cast<int>(host_error - kFirstCritical);
  }
  if (host_error <= kLastDosCode) return static_cast<int>(host_error);
  return kGeneralFailure;
}

std::string host_words(unsigned long host_error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores the address of its own buffer in text, hence the
  // cast; LocalFree gives it back.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      host_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
  if (words.empty()) return "Windows error " + std::to_string(host_error);
  return cp437_from_wide(words);
}

}  // namespace

Status error_from_win32(unsigned long host_error, HostCall operation) {
  if (host_error == ERROR_SUCCESS) return kOk;
  return {dos_number(host_error), operation, host_words(host_error)};
}

}  // namespace dos
