// The lock step judged on a directory by a user whom its mode refuses: what the check says
// the run meets, found in a child that has become that user (the tests run as root, whom no
// mode refuses).
#include "need_check.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "distserver/needs.h"
#include "testkit/temp_dir.h"

namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;

// The verdict's words as `kUser` judges the lock step on `path`: "" where it is met.
std::string judged_by_user(const std::string& path) {
  int words[2];
  if (::pipe(words) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(words[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0) _exit(2);
    stationcheck::Verdict verdict = stationcheck::judge(distserver::kLockStep, path, "distserver");
    std::string said = verdict.met == dos::Answer::yes ? "" : verdict.why;
    _exit(::write(words[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 2);
  }
  ::close(words[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = ::read(words[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
  ::close(words[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the judging child did not run";
  }
  return said;
}

// Named by a path whose directories the user may pass, a station directory can be looked at
// by a user who may not enter it; distserver, which opens its files in it, fails at the lock.
TEST(LockStep, StationDirectoryThatTheUserMayNotReadOrEnterIsRefused) {
  testkit::TempDir place;
  ::chmod(place.path().c_str(), 0755);
  struct Case {
    mode_t mode;
    std::string said;
  };
  const Case cases[] = {
      {0755, ""},
      {0744, "this user may not enter it"},
      {0711, "this user may not read it"},
      {0700, "this user may not read it"},
  };
  for (const Case& c : cases) {
    const std::string station = place / ("station-" + std::to_string(c.mode));
    ASSERT_EQ(::mkdir(station.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(station.c_str(), c.mode), 0);
    EXPECT_EQ(judged_by_user(station), c.said) << "mode " << std::oct << c.mode;
  }
}

}  // namespace
