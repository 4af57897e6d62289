/*
 * Runs a program under strace so that a chosen call on chosen files stops it with SIGSTOP, leaving
 * a test free to act while it stands there. The constructor builds the strace command and starts
 * it, wait_until_held polls strace's record until the stop appears and keeps the process number
 * found, and release sends SIGCONT to that process. So release has an effect only after a wait
 * that succeeded. Apart from this, wait_for_call_entry finds through /proc a descendant that
 * stands in a given system call.
 */
#include "held_run.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "system_call_trace.h"

namespace testkit {
namespace {

constexpr std::string_view kStopped = "--- stopped by SIGSTOP ---";

// Only the calls named and the stop are recorded: a few lines, far below any file-size limit
// that the run is given.
std::vector<std::string> held_command(const std::string& trace, const std::string& name,
                                      const std::vector<std::string>& args, const RunOptions& options,
                                      const std::vector<std::string>& names, const HeldCall& call) {
  std::string traced = call.syscall;
  // Cuts an injection down to its syscall: with "write" held, "fsync:error=EIO" makes the filter
  // "write,fsync".
  for (const std::string& failing : call.also_failing) traced += "," + failing.substr(0, failing.find(':'));
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=" + traced,
                                      "-e", "signal=SIGSTOP"};
  for (const std::string& path : names) {
    const std::string whole = path.starts_with("/") || options.cwd.empty() ? path : options.cwd + "/" + path;
    command.insert(command.end(), {"-P", path, "-P", whole});
  }
  std::string inject = "inject=" + call.syscall;
  if (!call.error.empty()) inject += ":error=" + call.error;
  // With an error EIO and nth 2, a held write gives
  // "inject=write:error=EIO:signal=SIGSTOP:when=2".
  command.insert(command.end(), {"-e", inject + ":signal=SIGSTOP:when=" + std::to_string(call.nth)});
  for (const std::string& failing : call.also_failing) command.insert(command.end(), {"-e", "inject=" + failing});
  for (const std::string& word : program_command(name)) command.push_back(word);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// The process that strace's record shows stopped, or -1.
int stopped_process(const std::string& trace) {
  std::ifstream record(trace);
  for (std::string line; std::getline(record, line);) {
    if (line.find(kStopped) == std::string::npos) continue;
    // Under -f with -o, strace starts each line with the process number, so the first word is the
    // one to continue.
    std::istringstream words(line);
    int pid = -1;
    words >> pid;
    return pid;
  }
  return -1;
}

// `pid` and every process it started, as /proc lists each one's children.
void add_descendants(int pid, std::vector<int>& found) {
  found.push_back(pid);
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; children >> child;) add_descendants(child, found);
}

// /proc/PID/syscall starts with the number of the call that the process stands in.
bool stands_in_call(int pid, long number) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long found = -1;
  // A process that is running shows the word "running" instead of a number; the read then fails
  // and the answer is false.
  return static_cast<bool>(call >> found) && found == number;
}

}  // namespace

bool wait_for_call_entry(int root, long number, const std::function<bool()>& still_running) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Gathered anew on each pass, so that processes started since the last one are found.
    std::vector<int> processes;
    add_descendants(root, processes);
    for (int pid : processes) {
      if (pid != root && stands_in_call(pid, number)) return true;
    }
    if (!still_running() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The command is built from trace_dir_, which must therefore be initialized before run_.
HeldRun::HeldRun(const std::string& name, const std::vector<std::string>& args, const RunOptions& options,
                 const std::vector<std::string>& names, const HeldCall& call)
    : run_(held_command(trace_dir_ / "held.trace", name, args, options, names, call), traceable(options)) {}

bool HeldRun::wait_until_held() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((held_pid_ = stopped_process(trace_dir_ / "held.trace")) < 0) {
    if (!run_.running() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void HeldRun::release() {
  // After a failed wait held_pid_ is -1, which kill would take as every process it may signal.
  if (held_pid_ > 0) ::kill(held_pid_, SIGCONT);
}

}  // namespace testkit
