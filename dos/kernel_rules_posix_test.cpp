/*
 * Checks the two predictions against the running kernel. Each case makes a file with a chosen
 * owner and mode, takes the rule's answer from stat results, then lets a forked child that has
 * become the user try the real call. The kernel is compared with the table and the rule with the
 * kernel, so a wrong expectation and a wrong rule show as different failures. Both tests create
 * files for other owners, so without root they are skipped.
 */
#include "kernel_rules_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testkit/temp_dir.h"

namespace dos {
namespace {

// Two users that no file mode gives way to, and root, by number: no account is needed to
// become one.
constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 65534;
constexpr uid_t kOther = 1;
constexpr gid_t kGroup = 65534;

// What the kernel itself does when `user` tries `attempt` (a system call's result), found in
// a child process that has become that user.
template <typename Attempt>
bool kernel_lets(uid_t user, Attempt attempt) {
  // The user is taken on in a child because setuid called by root cannot be undone, and the parent
  // needs root for the next case.
  pid_t child = ::fork();
  if (child == 0) {
    // The groups go first: after setuid the process would no longer have the right to change them,
    // and root's groups could grant access the user lacks. Status 2 keeps a failed switch apart
    // from 1, a refused attempt.
    if (user != kRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(user) != 0)) _exit(2);
    // _exit leaves without running the exit handlers or flushing the buffers copied from the test
    // process.
    _exit(attempt() == 0 ? 0 : 1);
  }
  int status = 0;
  // A child that was killed or never became the user proves nothing about the kernel, so it is
  // reported here; the false returned alone would read as a refusal.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2) {
    ADD_FAILURE() << "the attempt as uid " << user << " did not run";
    return false;
  }
  return WEXITSTATUS(status) == 0;
}

struct stat stat_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// A place every user may reach, for each case's own directory.
class Place {
 public:
  Place() { ::chmod(dir_.path().c_str(), 0755); }
  std::string make(const std::string& name, mode_t mode, uid_t owner) const {
    const std::string path = dir_ / name;
    // The umask narrows the mode given to mkdir, so chmod sets the wanted one exactly, 01777 for
    // instance, once the owner is in place.
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), owner, kGroup), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }

 private:
  testkit::TempDir dir_;
};

// Gives back a reference to its own argument: a caller that passes a temporary must copy the
// result within the same expression.
const std::string& make_file(const std::string& path, mode_t mode, uid_t owner) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0) << path;
  ::close(fd);
  EXPECT_EQ(::chown(path.c_str(), owner, kGroup), 0) << path;
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  return path;
}

TEST(KernelRules, WhoMayPutANewFileInAnothersPlaceIsWhatTheKernelLets) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  const struct Case {
    const char* name;
    mode_t directory_mode;
    uid_t directory_owner, file_owner, user;
    bool lets;
  } cases[] = {
      {"plain directory, another's file", 0777, kRoot, kOther, kUser, true},
      {"sticky directory, another's file", 01777, kRoot, kOther, kUser, false},
      {"sticky directory, root's file", 01777, kRoot, kRoot, kUser, false},
      {"sticky directory, the user's own file", 01777, kRoot, kUser, kUser, true},
      {"sticky directory of the user's, another's file", 01777, kUser, kOther, kUser, true},
      {"sticky directory of another's, root's file, as root", 01777, kOther, kOther, kRoot, true},
  };
  Place place;
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = place.make(std::to_string(++number), c.directory_mode, c.directory_owner);
    const std::string file = make_file(directory + "/FILE", 0666, c.file_owner);
    // Taken before the attempt, since a rename that succeeds puts another file, with another
    // owner, at this path.
    const bool predicted = may_replace(c.user, stat_of(directory), stat_of(file));
    const std::string made = directory + "/NEW";
    // The user creates the new file itself, so only the target and its directory can forbid the
    // rename. With root's 01777 directory and a file of kOther, kUser may create NEW but the
    // rename fails, giving false.
    const bool kernel = kernel_lets(c.user, [&] {
      int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return -1;
      ::close(fd);
      return ::rename(made.c_str(), file.c_str());
    });
    EXPECT_EQ(kernel, c.lets) << "the kernel";
    EXPECT_EQ(predicted, kernel) << "the rule";
  }
}

TEST(KernelRules, WhoMayChangeAFilesModeIsWhatTheKernelLets) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  const struct Case {
    const char* name;
    uid_t file_owner, user;
    bool lets;
  } cases[] = {
      {"the user's own file", kUser, kUser, true},
      {"root's file", kRoot, kUser, false},
      {"another user's file", kOther, kUser, false},
      {"another user's file, as root", kOther, kRoot, true},
  };
  Place place;
  const std::string directory = place.make("d", 0777, kRoot);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read-only, as DOS marks it: taking the mark off is what a run needs the change for.
    std::string file = directory + "/";
    file += std::to_string(++number);
    // Mode 0444 gives nobody write permission, yet the owner's chmod succeeds: ownership decides,
    // not the mode.
    make_file(file, 0444, c.file_owner);
    const bool predicted = may_change_mode(c.user, stat_of(file));
    const bool kernel = kernel_lets(c.user, [&] { return ::chmod(file.c_str(), 0644); });
    EXPECT_EQ(kernel, c.lets) << "the kernel";
    EXPECT_EQ(predicted, kernel) << "the rule";
  }
}

}  // namespace
}  // namespace dos
