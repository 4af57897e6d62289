#include "fault_injection.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "system_call_trace.h"

namespace testkit {
namespace {

// strace's options for the calls on one file: by the name as the run gives it, and by the
// whole path, which is what a descriptor open on it shows.
std::vector<std::string> path_filter(const RunOptions& options, const std::string& path) {
  std::string whole = path.starts_with("/") || options.cwd.empty() ? path : options.cwd + "/" + path;
  return {"-P", path, "-P", whole};
}

std::vector<std::string> under_strace(std::vector<std::string> strace, const std::string& name,
                                      const std::vector<std::string>& args) {
  for (const std::string& word : program_command(name)) strace.push_back(word);
  strace.insert(strace.end(), args.begin(), args.end());
  return strace;
}

// "write(4</dir/MAIL.IN>, ..." as "write(fd)", "openat(AT_FDCWD</dir>, "MAIL.IN", ..." as
// "openat(name)"; "" for what is no call (strace's own notes, the program's standard error).
std::string call_of(std::string line) {
  if (line.starts_with("[pid ")) line.erase(0, line.find(']') + 2);
  std::size_t open = line.find('(');
  if (open == std::string::npos || open == 0) return "";
  std::string syscall = line.substr(0, open);
  for (char c : syscall) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return "";
  }
  bool descriptor = open + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[open + 1]));
  return syscall + (descriptor ? "(fd)" : "(name)");
}

// A call on the file as the trace shows it: "write(fd)" or "openat(name)", and its line.
struct TracedCall {
  std::string call;
  std::string line;
};

// The position of the fault's call among all the run's calls of that syscall on the file,
// which is how strace counts; 0 when the run makes no such call.
int strace_position(const std::vector<TracedCall>& calls, const InjectedFault& fault) {
  const std::string wanted = fault.syscall + (fault.through_descriptor ? "(fd)" : "(name)");
  int position = 0, found = 0;
  bool counting = fault.after.empty();
  for (const TracedCall& traced : calls) {
    const bool landmark = !counting && traced.line.find(fault.after) != std::string::npos;
    if (traced.call.starts_with(fault.syscall + "(")) {
      ++position;
      if (counting && traced.call == wanted && ++found == fault.nth) return position;
    }
    counting = counting || landmark;
  }
  return 0;
}

std::vector<std::string> strace_command(const RunOptions& options, const std::string& path) {
  std::vector<std::string> strace = {"strace", "-f", "-qq"};
  for (const std::string& word : path_filter(options, path)) strace.push_back(word);
  return strace;
}

// The calls of a run with `injected` on the file, in order, each as "write(fd)" or
// "openat(name)". The trace goes to standard error, a pipe: a file for it would fall under the
// run's file-size limit.
std::vector<TracedCall> traced_calls(const std::string& name, const std::vector<std::string>& args,
                                     const RunOptions& options, const std::string& path,
                                     const std::vector<std::string>& injected) {
  std::vector<std::string> strace = strace_command(options, path);
  strace.insert(strace.end(), {"-y", "-e", "signal=none"});
  strace.insert(strace.end(), injected.begin(), injected.end());
  // Only the last run is the test's: the traced ones log nothing to it.
  RunOptions unlogged = traceable(options);
  unlogged.log = nullptr;
  RunResult traced = run_command(under_strace(strace, name, args), unlogged);
  std::vector<TracedCall> calls;
  std::istringstream lines(traced.err);
  for (std::string line; std::getline(lines, line);) {
    if (std::string call = call_of(line); !call.empty()) calls.push_back({call, line});
  }
  return calls;
}

}  // namespace

RunResult run_with_faults(const std::string& name, const std::vector<std::string>& args, const RunOptions& options,
                          const std::string& path, const std::vector<InjectedFault>& faults,
                          const FaultSetup& setup) {
  // strace takes one injection per syscall: two faults of one syscall are one with two steps.
  struct Injection {
    std::string syscall, error;
    std::vector<int> positions;
  };
  std::vector<Injection> injections;
  auto options_for = [&] {
    std::vector<std::string> words;
    for (const Injection& injection : injections) {
      const std::vector<int>& at = injection.positions;
      std::string when = std::to_string(at[0]);
      if (at.size() == 2) when += ".." + std::to_string(at[1]) + "+" + std::to_string(at[1] - at[0]);
      words.insert(words.end(), {"-e", "inject=" + injection.syscall + ":error=" + injection.error + ":when=" + when});
    }
    return words;
  };
  for (const InjectedFault& fault : faults) {
    setup();
    int position = strace_position(traced_calls(name, args, options, path, options_for()), fault);
    if (position == 0) continue;
    auto same = std::find_if(injections.begin(), injections.end(),
                             [&](const Injection& injection) { return injection.syscall == fault.syscall; });
    if (same == injections.end()) {
      injections.push_back({fault.syscall, fault.error, {position}});
    } else if (same->error != fault.error || same->positions.size() == 2) {
      throw std::invalid_argument("strace fails one syscall at most twice, with one error: " + fault.syscall);
    } else {
      same->positions.push_back(position);
    }
  }
  const std::vector<std::string> injected = options_for();
  setup();
  std::vector<std::string> strace = strace_command(options, path);
  strace.insert(strace.end(), {"-o", "/dev/null"});
  strace.insert(strace.end(), injected.begin(), injected.end());
  return run_command(under_strace(strace, name, args), traceable(options));
}

std::vector<FileCall> calls_on_file(const std::string& name, const std::vector<std::string>& args,
                                    const RunOptions& options, const std::string& path, const FaultSetup& setup) {
  setup();
  std::vector<FileCall> calls;
  for (const TracedCall& traced : traced_calls(name, args, options, path, {})) {
    std::string syscall = traced.call.substr(0, traced.call.find('('));
    int position = 1 + static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                                      [&](const FileCall& c) { return c.syscall == syscall; }));
    calls.push_back({syscall, position, traced.call});
  }
  return calls;
}

FileCall call_on_file_doing(const std::string& name, const std::vector<std::string>& args, const RunOptions& options,
                            const std::string& path, const std::string& syscall, const std::string& words,
                            const FaultSetup& setup) {
  setup();
  std::vector<std::string> strace = strace_command(options, path);
  strace.insert(strace.end(), {"-e", "trace=" + syscall, "-e", "signal=none"});
  RunOptions unlogged = traceable(options);
  unlogged.log = nullptr;
  RunResult traced = run_command(under_strace(strace, name, args), unlogged);
  std::istringstream lines(traced.err);
  int position = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[pid ")) line.erase(0, line.find(']') + 2);
    if (!line.starts_with(syscall + "(")) continue;
    ++position;
    if (line.find(words) != std::string::npos) return {syscall, position, syscall + "(" + words + ")"};
  }
  return {syscall, 0, syscall + "(" + words + "), not made"};
}

RunResult run_with_failing_call(const std::string& name, const std::vector<std::string>& args,
                                const RunOptions& options, const std::string& path, const FileCall& call,
                                const std::string& error, const FaultSetup& setup) {
  setup();
  std::vector<std::string> strace = strace_command(options, path);
  strace.insert(strace.end(), {"-o", "/dev/null", "-e",
                               "inject=" + call.syscall + ":error=" + error + ":when=" + std::to_string(call.position)});
  return run_command(under_strace(strace, name, args), traceable(options));
}

std::string fault_injection_unavailable() {
  if (windows_programs()) return "faults are injected into host programs only, not into programs under Wine";
  if (emulated_programs()) return "faults are injected into host programs only, not into an emulator's calls";
  if (::access("/usr/bin/strace", X_OK) != 0) return "strace is not installed";
  return "";
}

}  // namespace testkit
