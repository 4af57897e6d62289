/*
 * Keeps one event ready in static storage, so that a break can report it to the Windows event log
 * without converting any text. The constructor fills the event and then arms it, the handler's
 * thread sends it if it is armed and has a source, and the destructor disarms it.
 */
#include "break_log_line.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>

#include "host_win32.h"
#include "system_log_win32.h"

namespace dos {
namespace {

// The break's event, made ready beforehand for the handler's thread, which only reports it.
struct PreparedBreakLine {
  std::atomic<bool> armed{false};
  HANDLE source = nullptr;
  WORD type = EVENTLOG_INFORMATION_TYPE;
  DWORD id = 0;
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
  ReportEventW(line.source, line.type, 0, line.id, nullptr, 1, 0, strings, nullptr);
}

BreakLogLine::BreakLogLine(SystemLog& log, LogPriority priority, std::string_view text) {
  PreparedBreakLine& line = prepared_break_line();
  // Disarmed while the fields change: a break that looks now sends nothing rather than a
  // half-written line.
  line.armed = false;
  line.source = static_cast<HANDLE>(log.source_);
  line.type = event_type(priority);
  line.id = event_id(priority);
  std::wstring wide = wide_from_cp437(printable_log_text(text));
  // Keeps at most 1023 characters, leaving room for the null that ends the string for
  // ReportEventW.
  wide.resize(std::min(wide.size(), std::size(line.text) - 1));
  std::copy(wide.begin(), wide.end(), line.text);
  line.text[wide.size()] = L'\0';
  line.armed = true;
}

BreakLogLine::~BreakLogLine() { prepared_break_line().armed = false; }

}  // namespace dos
