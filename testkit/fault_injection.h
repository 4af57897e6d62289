// A failing disk or file system for a process test: a built program run under strace (Debian's
// strace 6.1), which makes chosen calls on one file fail with a chosen error while every
// other call goes to the kernel as usual.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "process.h"

namespace testkit {

// One call to fail: the `nth` call of `syscall` that the run makes on the file, counted among
// those made by its name (openat, unlink, a stat by name) or through a descriptor open on it
// (write, ftruncate, flock, a stat of the descriptor).
struct InjectedFault {
  std::string syscall;  // as strace names it: "openat", "newfstatat", "write", "ftruncate", "flock"
  bool through_descriptor = true;
  int nth = 1;
  std::string error;    // "EIO", "ENOLCK", "EPERM"
  // Where the count starts: after the run's first call on the file whose traced line holds
  // these words ("flock(", "O_RDONLY": the lock, the opening for reading), so that a row names
  // the step it breaks and the calls before that step do not move it; "": the run's start.
  std::string after = {};
};

// Puts the files that a run starts from in place; called before every run the helper makes.
using FaultSetup = std::function<void()>;

// Runs `name` with `args` and the faults injected into its calls on the file at `path`
// (relative to options.cwd). Each fault's call is counted in a traced run that has the faults
// before it (so a fault in an undo is counted in the run that undoes). A call that does not
// happen fails nothing: the run then goes as without that fault. One syscall fails at most
// twice, with one error both times (strace's one injection per syscall).
RunResult run_with_faults(const std::string& name, const std::vector<std::string>& args, const RunOptions& options,
                          const std::string& path, const std::vector<InjectedFault>& faults,
                          const FaultSetup& setup);

// A call that a run makes on the file: its syscall, and its place among that syscall's calls
// on the file (by name and through a descriptor alike), as strace counts them for `when=`.
struct FileCall {
  std::string syscall;
  int position = 1;
  std::string shown;  // "write(fd)", "openat(name)": for a failure message
};

// Every call that a run without faults makes on the file at `path`, in order: a test that
// fails each in turn covers a call that the program gains without a new row.
std::vector<FileCall> calls_on_file(const std::string& name, const std::vector<std::string>& args,
                                    const RunOptions& options, const std::string& path, const FaultSetup& setup);

// The call of `syscall` on the file that does what `words` say ("TCSETS": the ioctl that sets a
// line), found in a run without faults: a row named by what its call does, wherever the run's
// libraries put it among the others. Position 0 when the run makes no such call.
FileCall call_on_file_doing(const std::string& name, const std::vector<std::string>& args, const RunOptions& options,
                            const std::string& path, const std::string& syscall, const std::string& words,
                            const FaultSetup& setup);

// Runs with `call` failing with `error` (strace's name, "EIO").
RunResult run_with_failing_call(const std::string& name, const std::vector<std::string>& args,
                                const RunOptions& options, const std::string& path, const FileCall& call,
                                const std::string& error, const FaultSetup& setup);

// Why faults cannot be injected here ("" when they can): strace must be installed and may
// trace only a host program, not one under Wine.
std::string fault_injection_unavailable();

}  // namespace testkit

// Skips a case that injects faults where that cannot be done.
#define TESTKIT_NEEDS_FAULT_INJECTION()                                                   \
  if (std::string why = ::testkit::fault_injection_unavailable(); !why.empty()) GTEST_SKIP() << why
