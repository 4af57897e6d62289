#include "host_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace dos {
namespace {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<Account> account_named(const std::string& name) {
  errno = 0;
  const passwd* entry = ::getpwnam(name.c_str());
  if (!entry) return std::nullopt;
  // getpwnam returns storage that a later lookup may overwrite, so the values are copied.
  return Account{entry->pw_name, entry->pw_uid, entry->pw_gid};
}

std::string group_name(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

// The primary group first, then the supplementary ones, each once.
std::string group_names() {
  // With size 0 getgroups returns the count alone; a failure, -1, counts as none.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(count, 0)));
  std::string names = group_name(::getegid());
  for (gid_t gid : groups) {
    if (gid != ::getegid()) names += ", " + group_name(gid);
  }
  return names;
}

[[noreturn]] void child_gives_up(const std::string& what) {
  std::string line = "stationcheck: " + what + ": " + std::strerror(errno) + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  // _exit skips the exit handlers and stdio buffers that the child has copied from its parent.
  _exit(1);
}

// The groups first: once the user is changed, they can no longer be.
[[noreturn]] void become_and_judge(const Account& account, const std::function<int()>& judge) {
  if (::initgroups(account.name.c_str(), account.gid) != 0) child_gives_up("cannot take the groups of " + account.name);
  if (::setgid(account.gid) != 0) child_gives_up("cannot take the group of " + account.name);
  if (::setuid(account.uid) != 0) child_gives_up("cannot become " + account.name);
  // Stays 1 if judge throws a std::exception, so that the child ends with a failing status.
  int status = 1;
  try {
    status = judge();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stationcheck: %s\n", error.what());
  }
  // _exit flushes no stdio buffers, so what judge printed could be lost without this.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

std::string current_user_name() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : std::to_string(::geteuid());
}

HostUser current_user() {
  HostUser user;
  user.name = current_user_name();
  user.ids = "uid " + std::to_string(::geteuid()) + "; groups " + group_names();
  user.refused_nothing = ::geteuid() == 0;
  return user;
}

int run_as_user(const std::string& name, const std::function<int()>& judge, std::string& why) {
  auto account = account_named(name);
  if (!account) {
    why = "no user " + name + " on this host";
    return -1;
  }
  if (account->uid == ::geteuid()) return judge();
  if (::geteuid() != 0) {
    why = "only root can check as another user";
    return -1;
  }
  // Empties the buffers before the fork; otherwise the child would hold a copy of the unwritten
  // output and print it again.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    why = std::string("cannot start a check as ") + name + ": " + std::strerror(errno);
    return -1;
  }
  if (child == 0) become_and_judge(*account, judge);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      why = std::string("lost the check as ") + name + ": " + std::strerror(errno);
      return -1;
    }
  }
  // A child ended by signal 9 gives 137. A normal exit carries only the low eight bits of judge's
  // result.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace dos
