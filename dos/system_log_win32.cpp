#include "system_log.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>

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

// The break's event, made ready beforehand for the handler's thread, which only reports it.
struct PreparedBreakLine {
  std::atomic<bool> armed{false};
  HANDLE source = nullptr;
  WORD type = EVENTLOG_INFORMATION_TYPE;
  wchar_t text[1024] = {};
};

// The one place the break handler's thread can reach.
PreparedBreakLine& prepared_break_line() {
  static PreparedBreakLine line;
  return line;
}

}  // namespace

void send_break_log_line() {
  PreparedBreakLine& line = prepared_break_line();
  if (!line.armed || !line.source) return;
  const wchar_t* strings[] = {line.text};
  ReportEventW(line.source, line.type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

BreakLogLine::BreakLogLine(SystemLog& log, LogPriority priority, std::string_view text) {
  PreparedBreakLine& line = prepared_break_line();
  line.armed = false;
  line.source = static_cast<HANDLE>(log.source_);
  line.type = event_type(priority);
  std::wstring wide = wide_from_cp437(printable_log_text(text));
  wide.resize(std::min(wide.size(), std::size(line.text) - 1));
  std::copy(wide.begin(), wide.end(), line.text);
  line.text[wide.size()] = L'\0';
  line.armed = true;
}

BreakLogLine::~BreakLogLine() { prepared_break_line().armed = false; }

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
