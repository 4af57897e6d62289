#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "dos/serial.h"
#include "log_socket.h"
#include "temp_dir.h"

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

void set_child_env(const RunOptions& options) {
  if (!options.fake_time.empty()) {
    // The library itself, not the faketime wrapper: the wrapper's shared semaphores in /dev/shm
    // outlive a killed run and then fail later runs that get the same process id. The target's
    // own library: TESTKIT_FAKETIME_LIBRARY names the one a runner's loader takes (32-bit Wine's).
    std::string library = env_or("TESTKIT_FAKETIME_LIBRARY", TESTKIT_FAKETIME_LIBRARY);
    // An emulator hands it to the emulated program alone; in LD_PRELOAD the host's loader of
    // the emulator itself would refuse it as a library of another architecture.
    if (emulator().empty()) {
      setenv("LD_PRELOAD", library.c_str(), 1);
    } else {
      setenv("QEMU_SET_ENV", ("LD_PRELOAD=" + library).c_str(), 1);
    }
    setenv("FAKETIME", ("@" + options.fake_time).c_str(), 1);
    // It would fake file times too, and ASan refuses a preloaded library before it.
    setenv("NO_FAKE_STAT", "1", 1);
    std::string asan = env_or("ASAN_OPTIONS", "");
    asan += asan.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
  }
  for (auto& [key, value] : options.env) setenv(key.c_str(), value.c_str(), 1);
}

// The tests' own tools (the TNC2 stand-in) run on the host from this build, whichever build of
// the station's programs is under test.
bool is_host_tool(const std::string& name) { return name == "tnc2sim"; }

// The Windows ports that the test command maps, once for its Windows stage, to links in
// TESTKIT_WINE_PORTS.
constexpr const char* kWinePorts[] = {"COM1", "COM2", "COM12"};

std::string com_port(std::size_t port_number) { return "COM" + std::to_string(port_number + 1); }

// Under Wine the Windows build opens Windows ports. A run given a port table of host devices
// has COM1 and COM2 point at them and its table names COM1 and COM2; a run given `wine_ports`
// has those point at their devices and keeps its table as it stands. Every other mapped port
// points at nothing, so that no run reaches the machine's own ports. The links are shared, so
// the tests that map a port run one at a time.
RunOptions with_wine_ports(const RunOptions& options) {
  std::string links = env_or("TESTKIT_WINE_PORTS", "");
  if (links.empty() || !windows_programs()) return options;
  RunOptions mapped = options;
  std::vector<std::pair<std::string, std::string>> ports = options.wine_ports;
  if (ports.empty()) {
    for (auto& [key, value] : mapped.env) {
      for (std::size_t n = 0; n < std::size(dos::kPortTableVariables); ++n) {
        if (key != dos::kPortTableVariables[n]) continue;
        ports.emplace_back(com_port(n), value);
        value = com_port(n);
      }
    }
  }
  if (ports.empty()) return mapped;
  std::filesystem::path base = options.cwd.empty() ? std::filesystem::current_path() : std::filesystem::path(options.cwd);
  for (const char* port : kWinePorts) {
    std::filesystem::path target = links + "/no-device";
    for (auto& [name, device] : ports) {
      if (name == port) target = (base / device).lexically_normal();
    }
    std::filesystem::path link = links + "/" + port, fresh = links + "/" + port + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, link);
  }
  return mapped;
}

void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// An entry of the host's /dev, remade in a run's own /dev.
struct DeviceEntry {
  std::string name;
  bool directory = false;
  std::string link;  // the target of a symbolic link
};

// Taken before the fork: the child only makes system calls.
std::vector<DeviceEntry> host_devices() {
  std::vector<DeviceEntry> entries;
  for (auto& entry : std::filesystem::directory_iterator("/dev")) {
    DeviceEntry device{entry.path().filename().string(), false, {}};
    if (device.name == "log") continue;  // a real log socket stays out of the run's way
    if (entry.is_symlink()) {
      device.link = std::filesystem::read_symlink(entry.path()).string();
    } else {
      device.directory = entry.is_directory();
    }
    entries.push_back(std::move(device));
  }
  return entries;
}

[[noreturn]] void child_fails(const char* what) {
  std::string message = std::string("testkit: ") + what + ": " + std::strerror(errno) + "\n";
  ssize_t ignored = ::write(2, message.data(), message.size());
  (void)ignored;
  _exit(125);
}

// The host's /dev as it is, but with the test's socket as /dev/log: a tmpfs over /dev in a
// mount namespace of the child's own, every entry bound back from a copy of the host's.
void give_log_socket(const std::string& socket, const std::string& host_dev,
                     const std::vector<DeviceEntry>& devices) {
  if (::unshare(CLONE_NEWNS) != 0) child_fails("unshare");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) child_fails("private mounts");
  if (::mount("/dev", host_dev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) child_fails("bind /dev");
  if (::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=755") != 0) child_fails("tmpfs on /dev");
  for (auto& device : devices) {
    std::string path = "/dev/" + device.name, from = host_dev + "/" + device.name;
    if (!device.link.empty()) {
      if (::symlink(device.link.c_str(), path.c_str()) != 0) child_fails("symlink in /dev");
      continue;
    }
    if (device.directory) {
      ::mkdir(path.c_str(), 0755);
    } else {
      int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    if (::mount(from.c_str(), path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) child_fails(path.c_str());
  }
  if (::symlink(socket.c_str(), "/dev/log") != 0) child_fails("/dev/log");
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

std::vector<std::string> program_command_as_nobody(const std::string& name) {
  std::vector<std::string> command = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  for (std::string& word : program_command(name)) command.push_back(std::move(word));
  return command;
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
  std::vector<std::string> command = words;
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  std::vector<DeviceEntry> devices;
  if (options.log) devices = host_devices();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.stdout_device.empty()) {
      int device = ::open(options.stdout_device.c_str(), O_WRONLY | O_NOCTTY);
      if (device < 0 || dup2(device, 1) < 0) _exit(126);
    }
    // A descriptor the test opened without O_CLOEXEC (a lock, a FIFO's end) would otherwise
    // live on in the child and hold what the test meant to release.
    close_range(3, ~0U, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // A POSIX program must guard itself against the limit's signal; Windows has none, so Wine,
    // standing in for it, is spared the signal too.
    ::signal(SIGXFSZ, windows_programs() ? SIG_IGN : SIG_DFL);
    setpgid(0, 0);
    if (options.log) give_log_socket(options.log->path(), options.log->scratch(), devices);
    if (options.file_size_limit != 0) {
      rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    set_child_env(options);
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (int fd : options.closed_descriptors) ::close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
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

RunResult Child::wait() {
  if (waited_) return result_;
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  std::string* sinks[2] = {&result_.out, &result_.err};
  int open_count = 2;
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result_.timed_out = true;
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
  for (auto& fd : fds) if (fd.fd >= 0) close(fd.fd);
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
