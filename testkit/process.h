// Running a built program of the station the way the BBS or an operator starts it, for the
// process-level tests: in a directory of the test's own, with its output and status captured.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

class LogSocket;

// What the program itself is given, as the BBS, a timer or an operator starts it.
struct ProgramOptions {
  std::string cwd;                                       // empty: the test's own directory
  std::vector<std::pair<std::string, std::string>> env;  // added to the environment
  std::string stdin_data;                                // fed to standard input, then closed
  // Empty: a pipe; else standard output goes there (a pseudo-terminal's device).
  std::string stdout_device;
  // RLIMIT_FSIZE in bytes, 0 for none; SIGXFSZ stays at its default action, as a service
  // manager's limit leaves it.
  std::uint64_t file_size_limit = 0;
  // Standard descriptors closed at the start, as a careless parent leaves them.
  std::vector<int> closed_descriptors;
};

// The host around the program, as the test stands it in.
struct HostOptions {
  // "2003-01-05 07:04:00": the clock starts there (libfaketime preloaded) and runs on.
  std::string fake_time;
  // The run's /dev/log, in a mount namespace of its own (TESTKIT_NEEDS_LOG_SOCKET); none
  // otherwise.
  LogSocket* log = nullptr;
  // The Windows build under Wine: each Windows port ("COM12") and the host device it stands
  // for; empty: COM1 and COM2 stand for the port table's devices.
  std::vector<std::pair<std::string, std::string>> wine_ports;
};

// A run: the program's options, the host's, and the runner's own.
struct RunOptions : ProgramOptions, HostOptions {
  // The child's group is killed after it; its output still held 5 s later (by a process
  // outside the group) fails the test.
  std::chrono::milliseconds timeout{20000};
};

struct RunResult {
  int status = -1;       // the exit status; 128 + signal when killed by one
  std::string out;       // standard output, bytes as written
  std::string err;       // standard error
  bool timed_out = false;
};

// The status and both streams, for the message of a failed expectation: a tool failing around
// the program (a preload that cannot start, a sanitizer's report) shows as what it is.
std::ostream& operator<<(std::ostream& out, const RunResult& result);

// The path of a built program by its name ("distserver"). TESTKIT_BIN_DIR overrides the
// build's own directory; TESTKIT_EXE_SUFFIX (".exe") is appended; TESTKIT_RUNNER ("wine",
// "qemu-arm -L /usr/arm-linux-gnueabihf") is the command that starts it, by default the
// emulator of a cross build. The tests' own tools (tnc2sim) always run from this build.
std::vector<std::string> program_command(const std::string& name);

// The same command run as another user, with that group alone: for what rights decide, since
// the tests run as root, whom modes do not stop. The program is a copy that the user can reach
// wherever the build lies; a scratch directory that the user cannot reach throws, saying why.
std::vector<std::string> program_command_as(const std::string& name, const std::string& user,
                                            const std::string& group);
// As the unprivileged user nobody (group nogroup).
std::vector<std::string> program_command_as_nobody(const std::string& name);

// True when the programs under test are the Windows build (TESTKIT_EXE_SUFFIX ".exe"),
// started through a runner such as Wine.
bool windows_programs();

// True when the Linux programs under test start under an emulator.
bool emulated_programs();

// A command of the Windows host itself (`{"attrib", NAME}`), started through the runner of the
// programs under test (TESTKIT_RUNNER, else "wine"), so that it sees the same Wine they do.
std::vector<std::string> windows_command(const std::vector<std::string>& words);

// Runs `name` with `args` and waits for it.
RunResult run(const std::string& name, const std::vector<std::string>& args,
              const RunOptions& options = {});

// Runs a host command as it stands (its first word found on PATH), not a built program:
// windows_command({"attrib", NAME}) to see a file as Windows sees it, say.
RunResult run_command(const std::vector<std::string>& command, const RunOptions& options = {});

// A child started without waiting: for tests that hold a run at a step.
class Child {
 public:
  Child(const std::string& name, const std::vector<std::string>& args, const RunOptions& options = {});
  // A host command as it stands; `options.fake_time` still applies.
  Child(const std::vector<std::string>& command, const RunOptions& options);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();
  // Waits for the end and returns what it wrote.
  RunResult wait();
  // Sends a signal (SIGINT, say) to the child.
  void signal(int number);
  bool running();
  int pid() const { return pid_; }

 private:
  // How long a killed run's output may stay held before the wait gives up.
  static constexpr std::chrono::milliseconds kKillGrace{5000};

  void start(const std::vector<std::string>& command, const RunOptions& options);
  void read_output();
  bool kill_at_time_out(std::chrono::steady_clock::time_point& deadline);

  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::chrono::milliseconds timeout_;
  std::string program_;  // for a failure message

  bool waited_ = false;
  RunResult result_;
};

}  // namespace testkit

// Skips a case that watches or limits the program's process from the host (its system calls
// traced, its address space limited) when the programs run under an emulator (a cross build's
// qemu-user): the host then sees the emulator's process, not the program's.
#define TESTKIT_NOT_EMULATED(what) \
  if (::testkit::emulated_programs()) GTEST_SKIP() << "not under an emulator: " << (what)

// Skips a case that only a POSIX host can show (file modes, signals, FIFOs, resource limits,
// flock) when the programs under test are the Windows build. Use at the top of a test body.
#define TESTKIT_POSIX_ONLY(what) \
  if (::testkit::windows_programs()) GTEST_SKIP() << "POSIX only: " << (what)
