/*
 * Sends log lines to the Windows event log. The constructor registers the program's name as an
 * event source, write() reports one event per line through that handle, and the destructor gives
 * the handle back. An event's type and ID both follow from the line's priority alone.
 */
#include "system_log.h"
#include "system_log_win32.h"

#include <windows.h>

#include "host_win32.h"
#include "system_log_messages.h"

namespace dos {

unsigned short event_type(LogPriority priority) {
  switch (priority) {
    case LogPriority::error: return EVENTLOG_ERROR_TYPE;
    case LogPriority::warning: return EVENTLOG_WARNING_TYPE;
    // Both become information events; only the event ID still tells them apart.
    case LogPriority::notice:
    case LogPriority::info: break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

unsigned long event_id(LogPriority priority) {
  switch (priority) {
    case LogPriority::error: return STATION_LOG_ERROR;
    case LogPriority::warning: return STATION_LOG_WARNING;
    case LogPriority::notice: return STATION_LOG_NOTICE;
    case LogPriority::info: break;
  }
  return STATION_LOG_INFO;
}

// The Application log's source; the facility has no counterpart there.
SystemLog::SystemLog(std::string_view program, LogFacility facility) : program_(program), facility_(facility) {
  source_ = RegisterEventSourceW(nullptr, wide_from_cp437(program_).c_str());
}

SystemLog::~SystemLog() {
  if (source_) DeregisterEventSource(static_cast<HANDLE>(source_));
}

void SystemLog::write(LogPriority priority, std::string_view line) {
  // A failed registration leaves no handle, and lines are then dropped without an error.
  if (!source_) return;
  // Control characters are escaped before the text is widened. The wide string must outlive the
  // report call, as the array below only points into it.
  std::wstring text = wide_from_cp437(printable_log_text(line));
  const wchar_t* strings[] = {text.c_str()};
  ReportEventW(static_cast<HANDLE>(source_), event_type(priority), 0, event_id(priority), nullptr, 1, 0, strings,
               nullptr);
}

std::string failure_whereabouts(std::string_view program, LogFacility) {
  return "a failed run's line is in the Windows event log (Windows Logs, Application, source " + std::string(program) +
         ")";
}

// The event log is a service of every Windows.
bool system_log_present() { return true; }

}  // namespace dos
