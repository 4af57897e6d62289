// The Windows build's lines in the event log, as Wine tells them on the program's standard
// error when its event log channel is on: how a test reads what a Windows run logged.
#pragma once

#include <string>
#include <vector>

namespace testkit {

// The WINEDEBUG value under which Wine tells every event, of whatever type, and the call that
// reported it (among advapi's fixme lines), which holds the event's ID.
inline constexpr const char* kWineEventLogDebug = "trace+eventlog,warn+eventlog,err+eventlog,fixme+advapi";

// The event IDs of the programs' message table, one per priority, as the Event Viewer filters
// by them: the severity in the top bits, the line's syslog priority below.
inline constexpr unsigned long kErrorEvent = 0xc0000003;
inline constexpr unsigned long kWarningEvent = 0x80000004;
inline constexpr unsigned long kInfoEvent = 0x40000006;

struct WineEvent {
  unsigned long id = 0;  // 0 where Wine did not tell the call
  std::string text;
};

// The events told in a run's standard error, in order; a character outside printable ASCII
// shows as Wine writes it ("\00e9").
std::vector<WineEvent> wine_events(const std::string& err);

// A host directory as a Windows program under Wine names it: "Z:\tmp\station-test-...".
std::string wine_directory(const std::string& host_directory);

// That directory as a log line shows it: each backslash doubled, so that a name holding
// "\x0a" cannot pass for an escaped line feed.
std::string wine_directory_as_logged(const std::string& host_directory);

}  // namespace testkit
