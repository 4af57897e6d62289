#include "lock_wait.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace dos {
namespace {

// "08:01:5678", as /proc/locks names a file: device major and minor in hex, inode in decimal.
std::string locks_file_name(const FileIdentity& identity) {
  const auto device = static_cast<dev_t>(identity.volume);
  std::ostringstream name;
  name << std::hex;
  name.width(2);
  name.fill('0');
  name << major(device) << ':';
  name.width(2);
  name << minor(device) << ':' << std::dec << identity.index;
  return name.str();
}

// The holder's pid in a /proc/locks line of the file, 0 for another file's or a waiter's:
// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
std::int64_t holder_in(const std::string& line, const std::string& file) {
  std::istringstream words(line);
  std::string number, type, kind, access, file_word;
  std::int64_t pid = 0;
  if (!(words >> number >> type) || type == "->") return 0;
  if (!(words >> kind >> access >> pid >> file_word)) return 0;
  return file_word == file ? pid : 0;
}

std::string command_of(std::int64_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string command;
  std::getline(comm, command);
  return command;
}

// From the process's start, in clock ticks after the boot (the 22nd field of its stat, after
// the command in parentheses), and the time since the boot.
std::optional<std::chrono::seconds> running_time(std::int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_command = text.rfind(')');
  std::ifstream uptime_file("/proc/uptime");
  double uptime = 0;
  if (after_command == std::string::npos || !(uptime_file >> uptime)) return std::nullopt;
  std::istringstream fields(text.substr(after_command + 1));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (!(fields >> start_ticks) || ticks <= 0) return std::nullopt;
  const double running = uptime - static_cast<double>(start_ticks) / static_cast<double>(ticks);
  return std::chrono::seconds(static_cast<std::int64_t>(running < 0 ? 0 : running));
}

}  // namespace

std::optional<LockHolder> lock_holder(const FileIdentity& identity) {
  std::ifstream locks("/proc/locks");
  const std::string file = locks_file_name(identity);
  for (std::string line; std::getline(locks, line);) {
    if (std::int64_t pid = holder_in(line, file); pid > 0) {
      return LockHolder{pid, command_of(pid), running_time(pid)};
    }
  }
  return std::nullopt;
}

}  // namespace dos
