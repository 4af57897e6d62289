#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "log_namespace.h"
#include "log_socket.h"
#include "temp_dir.h"
#include "wine_ports.h"

namespace testkit {
namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::vector<std::string> program_with(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> words = program_command(name);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// The words of a command line given as one string ("qemu-arm -L /usr/arm-linux-gnueabihf").
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = line.find(' ', start);
    words.push_back(line.substr(start, end - start));
    start = end;
  }
  return words;
}

// A cross build's programs, and its own tools, run under the emulator the build was made with.
std::vector<std::string> emulator() { return words_of(TESTKIT_EMULATOR); }

void set_variable(std::vector<std::string>& environment, const std::string& key, const std::string& value) {
  const std::string prefix = key + "=";
  for (std::string& entry : environment) {
    if (entry.starts_with(prefix)) {
      entry = prefix + value;
      return;
    }
  }
  environment.push_back(prefix + value);
}

std::string variable(const std::vector<std::string>& environment, const std::string& key) {
  const std::string prefix = key + "=";
  for (const std::string& entry : environment) {
    if (entry.starts_with(prefix)) return entry.substr(prefix.size());
  }
  return "";
}

// The test process's environment with the clock pinned where asked, then `options.env`.
std::vector<std::string> child_environment(const RunOptions& options) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  if (!options.fake_time.empty()) {
    // The library itself, not the faketime wrapper: the wrapper's shared semaphores in /dev/shm
    // outlive a killed run and then fail later runs that get the same process id. The target's
    // own library: TESTKIT_FAKETIME_LIBRARY names the one a runner's loader takes (32-bit Wine's).
    std::string library = env_or("TESTKIT_FAKETIME_LIBRARY", TESTKIT_FAKETIME_LIBRARY);
    // An emulator hands it to the emulated program alone; in LD_PRELOAD the host's loader of
    // the emulator itself would refuse it as a library of another architecture.
    if (emulator().empty()) {
      set_variable(environment, "LD_PRELOAD", library);
    } else {
      set_variable(environment, "QEMU_SET_ENV", "LD_PRELOAD=" + library);
    }
    set_variable(environment, "FAKETIME", "@" + options.fake_time);
    // It would fake file times too, and ASan refuses a preloaded library before it.
    set_variable(environment, "NO_FAKE_STAT", "1");
    std::string asan = variable(environment, "ASAN_OPTIONS");
    set_variable(environment, "ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0");
  }
  for (auto& [key, value] : options.env) set_variable(environment, key, value);
  return environment;
}

// Where the child's PATH finds a command's first word, as execvp would look.
std::string found_on_path(const std::string& name, const std::vector<std::string>& environment) {
  if (name.find('/') != std::string::npos) return name;
  std::string path = variable(environment, "PATH");
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find(':', start), path.size());
    std::string directory = path.substr(start, end - start);
    std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    start = end + 1;
  }
  return name;
}

// The tests' own tools (the TNC2 stand-in) run on the host from this build, whichever build of
// the station's programs is under test.
bool is_host_tool(const std::string& name) { return name == "tnc2sim"; }

void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Everything the child needs, made before the fork: after it the child makes system calls
// only, since a fork may leave another thread's lock on the allocator taken.
struct Launch {
  std::vector<std::string> words, environment;
  std::vector<char*> argv, envp;
  std::string program;  // the first word, found on the child's PATH
  std::optional<LogNamespace> log;
  bool ignore_file_size_signal = false;
};

void prepare(Launch& launch, const std::vector<std::string>& words, const RunOptions& options) {
  launch.words = words;
  launch.environment = child_environment(options);
  for (std::string& word : launch.words) launch.argv.push_back(word.data());
  launch.argv.push_back(nullptr);
  for (std::string& entry : launch.environment) launch.envp.push_back(entry.data());
  launch.envp.push_back(nullptr);
  launch.program = found_on_path(launch.words.at(0), launch.environment);
  if (options.log) launch.log = log_namespace(options.log->path(), options.log->scratch());
  // A POSIX program must guard itself against the limit's signal; Windows has none, so Wine,
  // standing in for it, is spared the signal too.
  launch.ignore_file_size_signal = windows_programs();
}

// The child's side of the fork: its streams, its group, its limits and directory, then the
// program. Ends with 126 for a step that failed, 127 for a program that did not start.
[[noreturn]] void become_the_run(const Launch& launch, const RunOptions& options, int in, int out, int err) {
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!options.stdout_device.empty()) {
    int device = ::open(options.stdout_device.c_str(), O_WRONLY | O_NOCTTY);
    if (device < 0 || dup2(device, 1) < 0) _exit(126);
  }
  // A descriptor the test opened without O_CLOEXEC (a lock, a FIFO's end) would otherwise
  // live on in the child and hold what the test meant to release.
  close_range(3, ~0U, 0);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGXFSZ, launch.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
  setpgid(0, 0);
  if (launch.log) enter_log_namespace(*launch.log);
  if (options.file_size_limit != 0) {
    rlimit limit{options.file_size_limit, options.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  for (int fd : options.closed_descriptors) ::close(fd);
  execve(launch.program.c_str(), launch.argv.data(), launch.envp.data());
  _exit(127);
}

// The first directory on the way to `path` that other users cannot pass; empty if none.
std::string closed_directory_on_the_way(const std::filesystem::path& path) {
  for (std::filesystem::path dir = path.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    struct stat status {};
    if (::stat(dir.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return dir.string();
    if (dir == dir.root_path()) break;
  }
  return {};
}

// A copy of a program that another user can run: the build may lie where only root passes (a
// clone under /root, mode 0700). Copied once per test process into a scratch directory open to
// everyone, which goes with the process.
std::string reachable_by_others(const std::string& program) {
  static TempDir scratch;
  std::filesystem::path copy = std::filesystem::path(scratch.path()) / std::filesystem::path(program).filename();
  std::error_code error;
  std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755), error);
  if (!error) std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) std::filesystem::permissions(copy, std::filesystem::perms(0755), error);
  if (error) throw std::runtime_error("cannot copy " + program + " for another user: " + error.message());
  std::string closed = closed_directory_on_the_way(copy);
  if (!closed.empty()) {
    throw std::runtime_error("another user cannot reach " + copy.string() + ": " + closed +
                             " is closed to other users; set TMPDIR to a directory they can pass (mode 0755)");
  }
  return copy.string();
}

}  // namespace

std::vector<std::string> program_command(const std::string& name) {
  std::vector<std::string> command = emulator();
  if (is_host_tool(name)) {
    command.push_back(std::string(TESTKIT_DEFAULT_BIN_DIR) + "/" + name);
    return command;
  }
  std::string runner = env_or("TESTKIT_RUNNER", "");
  if (!runner.empty()) command = words_of(runner);
  command.push_back(env_or("TESTKIT_BIN_DIR", TESTKIT_DEFAULT_BIN_DIR) + "/" + name +
                    env_or("TESTKIT_EXE_SUFFIX", ""));
  return command;
}

std::vector<std::string> program_command_as(const std::string& name, const std::string& user,
                                            const std::string& group) {
  std::vector<std::string> command = {"setpriv", "--reuid=" + user, "--regid=" + group, "--clear-groups"};
  std::vector<std::string> program = program_command(name);
  program.back() = reachable_by_others(program.back());
  for (std::string& word : program) command.push_back(std::move(word));
  return command;
}

std::vector<std::string> program_command_as_nobody(const std::string& name) {
  return program_command_as(name, "nobody", "nogroup");
}

std::vector<std::string> windows_command(const std::vector<std::string>& words) {
  std::vector<std::string> command{env_or("TESTKIT_RUNNER", "wine")};
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

bool windows_programs() { return env_or("TESTKIT_EXE_SUFFIX", "") == ".exe"; }

bool emulated_programs() {
  return !windows_programs() && (!emulator().empty() || !env_or("TESTKIT_RUNNER", "").empty());
}

Child::Child(const std::string& name, const std::vector<std::string>& args, const RunOptions& options)
    : timeout_(options.timeout) {
  start(program_with(name, args), is_host_tool(name) ? options : with_wine_ports(options));
}

Child::Child(const std::vector<std::string>& command, const RunOptions& options) : timeout_(options.timeout) {
  start(command, options);
}

void Child::start(const std::vector<std::string>& words, const RunOptions& options) {
  Launch launch;
  prepare(launch, words, options);
  program_ = launch.program;
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) become_the_run(launch, options, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  // Small inputs only: the pipe's buffer takes them whole.
  if (!options.stdin_data.empty()) {
    ssize_t ignored = ::write(in[1], options.stdin_data.data(), options.stdin_data.size());
    (void)ignored;
  }
  close(in[1]);
}

Child::~Child() {
  if (!waited_) {
    kill(pid_, SIGKILL);
    wait();
  }
}

void Child::signal(int number) { kill(pid_, number); }

bool Child::running() {
  if (waited_) return false;
  siginfo_t info{};
  waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT);
  return info.si_pid == 0;
}

// At the time-out the child's group is killed and the wait goes on for a grace period. A
// process outside the group that still holds the output after it fails the test: false.
bool Child::kill_at_time_out(std::chrono::steady_clock::time_point& deadline) {
  if (result_.timed_out) {
    const std::string held = "testkit: the run's output was still held open " + std::to_string(kKillGrace.count()) +
                             " ms after its process group was killed at its time-out: a process outside the group "
                             "holds it";
    ADD_FAILURE() << held << ": " << program_;
    result_.err += "\n" + held + "\n";
    return false;
  }
  result_.timed_out = true;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  deadline = std::chrono::steady_clock::now() + kKillGrace;
  return true;
}

// Reads both streams until the child and everything that shares them have closed them.
void Child::read_output() {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  std::string* sinks[2] = {&result_.out, &result_.err};
  int open_count = 2;
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (!kill_at_time_out(deadline)) break;
      left = kKillGrace;
    }
    int ready = poll(fds, 2, static_cast<int>(std::max<long>(left.count(), 10)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
}

RunResult Child::wait() {
  if (waited_) return result_;
  read_output();
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  waited_ = true;
  return result_;
}

std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  out << "\n--- exit status " << result.status << (result.timed_out ? " (killed: timed out)" : "")
      << "\n--- standard output ---\n" << visible(result.out)
      << "\n--- standard error ---\n" << result.err << "\n";
  return out;
}

RunResult run(const std::string& name, const std::vector<std::string>& args, const RunOptions& options) {
  Child child(name, args, options);
  return child.wait();
}

RunResult run_command(const std::vector<std::string>& command, const RunOptions& options) {
  Child child(command, options);
  return child.wait();
}

}  // namespace testkit
