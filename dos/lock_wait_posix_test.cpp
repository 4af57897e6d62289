// The bounded wait for a lock that a real other process holds, and the holder as /proc/locks
// names it.
#include "lock_wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "error_codes.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A child that takes the lock on `path`, says so through a pipe, and holds it until killed.
class Holder {
 public:
  explicit Holder(const std::string& path) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
      if (::write(ready[1], "h", 1) != 1) _exit(3);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
  }
  ~Holder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

TEST(LockWait, HeldLockIsWaitedForAtMostTheBoundAndItsHolderNamed) {
  testkit::TempDir dir;
  const std::string path = dir / "MAIL.IN";
  dos::File file;
  ASSERT_EQ(file.open(path, dos::OpenMode::append), dos::kOk);
  Holder holder(path);

  std::chrono::milliseconds waited{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(file.lock_within(300ms, waited), dos::kLockViolation);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(took, 1s) << "the wait went past its bound";

  dos::Result<dos::FileIdentity> identity = file.identity();
  ASSERT_TRUE(identity.ok());
  std::optional<dos::LockHolder> found = dos::lock_holder(*identity);
  ASSERT_TRUE(found) << "no holder found in /proc/locks";
  EXPECT_EQ(found->pid, holder.pid());
  // The holder's name as the host's process list shows it: under qemu-user, the emulator's.
  const std::string command = testkit::emulated_programs() ? found->command : "dos_test";
  if (testkit::emulated_programs()) {
    EXPECT_TRUE(command.starts_with("qemu-")) << command;
  }
  EXPECT_EQ(found->command, command);
  ASSERT_TRUE(found->running);
  EXPECT_LT(found->running->count(), 60);
  EXPECT_EQ(dos::holder_text(*found), "process " + std::to_string(holder.pid()) + " (" + command + ")");
}

TEST(LockWait, FreeLockIsTakenAtOnceAndAnUnheldFileHasNoHolder) {
  testkit::TempDir dir;
  dos::File file;
  ASSERT_EQ(file.open(dir / "MAIL.IN", dos::OpenMode::append), dos::kOk);
  dos::Result<dos::FileIdentity> identity = file.identity();
  ASSERT_TRUE(identity.ok());
  EXPECT_FALSE(dos::lock_holder(*identity));
  std::chrono::milliseconds waited{};
  EXPECT_EQ(file.lock_within(0ms, waited), dos::kOk);
  EXPECT_LT(waited, 100ms);
}

// A lock that is let go during the wait is taken then, not at the bound.
TEST(LockWait, LockLetGoDuringTheWaitIsTaken) {
  testkit::TempDir dir;
  const std::string path = dir / "MAIL.IN";
  dos::File file;
  ASSERT_EQ(file.open(path, dos::OpenMode::append), dos::kOk);
  std::chrono::milliseconds waited{};
  {
    Holder holder(path);
    const int pid = holder.pid();
    const int killer = ::fork();
    if (killer == 0) {
      ::usleep(200000);
      ::kill(pid, SIGKILL);
      _exit(0);
    }
    EXPECT_EQ(file.lock_within(5000ms, waited), dos::kOk);
    ::waitpid(killer, nullptr, 0);
  }
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 2000ms);
}

}  // namespace
