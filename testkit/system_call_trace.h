// The system calls of a real run of a station program, recorded with strace: what the
// power-loss tests replay on a model of the station directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace testkit {

// One completed call as strace prints it with -y -X raw -xx: numbers as numbers, strings and
// paths as hex escapes, a descriptor followed by its path ("3<\x2f\x74...>").
struct SystemCall {
  std::string name;
  std::vector<std::string> arguments;  // as printed
  long long result = -1;
  std::string result_path;  // the path behind a descriptor that the call returned
  std::string line;         // the whole line, for messages
};

// A descriptor argument: its number and the path behind it.
struct TracedDescriptor {
  long long number = -1;
  std::string path;
};

// The bytes of a string argument; nothing if it is no string or strace cut it short.
std::optional<std::string> traced_bytes(std::string_view argument);
// A number argument (decimal, 0x hex, 0 octal, negative); a descriptor's number too.
std::optional<long long> traced_number(std::string_view argument);
std::optional<TracedDescriptor> traced_descriptor(std::string_view argument);

// Reads one line of a trace. Nothing for a line that is no completed call (an exit, a
// signal, the execve); `error` says why a line could not be read.
std::optional<SystemCall> parse_system_call(std::string_view line, std::string& error);

// A line with its hex escapes shown as text where they are printable, for a failure message.
std::string readable(std::string_view line);

// `options` for a run under ptrace (strace): LeakSanitizer cannot work in a traced process and
// would fail it at its end, so a sanitizer build checks its leaks in the untraced runs.
RunOptions traceable(RunOptions options);

struct TracedRun {
  RunResult result;  // the program's own status and output
  std::vector<SystemCall> calls;
  std::string error;  // why the trace could not be taken or read; empty when it was
};

// Runs `command` (a host command, a built program's command within it) under strace,
// recording the calls named in `calls` (strace's -e trace= list) of it and its children.
TracedRun run_traced(const std::vector<std::string>& command, std::string_view calls, const RunOptions& options);

}  // namespace testkit
