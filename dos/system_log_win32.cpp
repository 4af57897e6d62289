#include "system_log.h"

#include <windows.h>

#include "host_win32.h"

namespace dos {
namespace {

// Like GetLastError itself, the host error of the layer's last failure belongs to the thread.
thread_local unsigned long last_host_error = ERROR_SUCCESS;

WORD event_type(LogPriority priority) {
  switch (priority) {
    case LogPriority::error: return EVENTLOG_ERROR_TYPE;
    case LogPriority::warning: return EVENTLOG_WARNING_TYPE;
    case LogPriority::notice:
    case LogPriority::info: break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

void note_host_error(unsigned long host_error) { last_host_error = host_error; }

std::string last_host_error_text() {
  if (last_host_error == ERROR_SUCCESS) return {};
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      last_host_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
  if (words.empty()) return "Windows error " + std::to_string(last_host_error);
  return cp437_from_wide(words);
}

// The Application log's source; the facility has no counterpart there.
SystemLog::SystemLog(std::string_view program, LogFacility facility) : program_(program), facility_(facility) {
  source_ = RegisterEventSourceW(nullptr, wide_from_cp437(program_).c_str());
}

SystemLog::~SystemLog() {
  if (source_) DeregisterEventSource(static_cast<HANDLE>(source_));
}

void SystemLog::write(LogPriority priority, std::string_view line) {
  if (!source_) return;
  std::wstring text = wide_from_cp437(printable_log_text(line));
  const wchar_t* strings[] = {text.c_str()};
  ReportEventW(static_cast<HANDLE>(source_), event_type(priority), 0, 0, nullptr, 1, 0, strings, nullptr);
}

}  // namespace dos
