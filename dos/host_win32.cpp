/*
 * Converts text between code page 437 and wide characters, turns Windows error codes into
 * statuses, writes whole texts to a handle and cuts the program name off a command line. write_all
 * reports through error_from_win32, whose message text comes back through cp437_from_wide.
 */
#include "host_win32.h"

#include <windows.h>

#include "console.h"
#include "error_codes.h"

namespace dos {
namespace {

constexpr unsigned long kFirstCritical = ERROR_WRITE_PROTECT;  // 19
constexpr unsigned long kLastCritical = ERROR_GEN_FAILURE;     // 31
// Codes up to this one are DOS's own, with the same meaning.
constexpr unsigned long kLastDosCode = 88;

char cp437_code_of(wchar_t c) {
  if (c < 128) return static_cast<char>(c);
  // The table runs from code to character, so the upper half is searched for the first code that
  // matches; a character found nowhere becomes a question mark.
  for (unsigned code = 128; code < 256; ++code) {
    if (cp437_code_point(static_cast<unsigned char>(code)) == static_cast<char32_t>(c)) {
      return static_cast<char>(code);
    }
  }
  return '?';
}

}  // namespace

std::wstring wide_from_cp437(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  for (char c : cp437) wide += static_cast<wchar_t>(cp437_code_point(static_cast<unsigned char>(c)));
  return wide;
}

std::string cp437_from_wide(std::wstring_view wide) {
  std::string cp437;
  cp437.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // For a surrogate pair c keeps the first half while i moves past the second; the half matches
    // no code and gives a single question mark.
    wchar_t c = wide[i];
    // A character outside the basic plane is one unknown character, not two.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) ++i;
    cp437 += cp437_code_of(c);
  }
  return cp437;
}

namespace {

int dos_number(unsigned long host_error) {
  switch (host_error) {
    // ERROR_HANDLE_DISK_FULL, 39, and ERROR_BAD_NETPATH, 53, lie below 88 and would otherwise
    // leave under their own numbers, so the switch must come first.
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
    // 19 gives kCriticalBase itself and 31 gives kCriticalBase + 12.
    return kCriticalBase + static_cast<int>(host_error - kFirstCritical);
  }
  if (host_error <= kLastDosCode) return static_cast<int>(host_error);
  return kGeneralFailure;
}

std::string host_words(unsigned long host_error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      host_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
  // Covers both a failed lookup and a message of nothing but blanks and line ends, so a failure
  // still has words to show.
  if (words.empty()) return "Windows error " + std::to_string(host_error);
  return cp437_from_wide(words);
}

}  // namespace

Status error_from_win32(unsigned long host_error, HostCall operation) {
  if (host_error == ERROR_SUCCESS) return kOk;
  return {dos_number(host_error), operation, host_words(host_error)};
}

Status write_all(void* handle, std::string_view bytes, std::size_t* written_so_far) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      // GetLastError is read before another call can replace it; bytes written in earlier rounds
      // stay counted.
      return error_from_win32(GetLastError(), "WriteFile");
    }
    // Success without progress would repeat the loop forever.
    if (written == 0) return kDiskWriteError;
    if (written_so_far) *written_so_far += written;
    bytes.remove_prefix(written);
  }
  return kOk;
}

// The tail keeps its leading blank: both "C:\a b\x.exe" /q and x.exe /q leave a blank and /q. An
// opening quote without its partner makes the whole line the program, and the tail is empty.
std::wstring_view command_tail(std::wstring_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    end = command_line.find(L'"', 1);
    end = end == std::wstring_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

}  // namespace dos
