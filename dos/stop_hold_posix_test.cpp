// Real stop signals sent to a real child process that holds them.
#include "stop_hold.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// A child that takes a hold, tells the parent so, waits until the parent has sent its signal
// and says go, finishes its step, and ends as `finish` says. What it tells, in order, on the
// pipe: 'h' (holding), then 'd' (the step done), then the request it saw as a digit.
struct Child {
  pid_t pid = -1;
  int from_child = -1;
  int to_child = -1;
};

enum class Finish { end_as_requested, return_normally };

Child start_child(Finish finish) {
  int up[2], down[2];
  EXPECT_EQ(pipe(up), 0);
  EXPECT_EQ(pipe(down), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(up[0]);
    close(down[1]);
    {
      dos::StopHold hold;
      char c = 'h';
      if (write(up[1], &c, 1) != 1) _exit(90);
      if (read(down[0], &c, 1) != 1) _exit(91);
      c = 'd';
      if (write(up[1], &c, 1) != 1) _exit(92);
      c = static_cast<char>('0' + static_cast<int>(hold.which()));
      if (write(up[1], &c, 1) != 1) _exit(93);
      if (finish == Finish::end_as_requested) hold.end_as_requested();
    }
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
  return {pid, up[0], down[1]};
}

std::string read_all(int fd) {
  std::string got;
  char c;
  while (read(fd, &c, 1) == 1) got += c;
  return got;
}

// Sends `signal` (none: 0) while the child holds, lets it go on, and gives what it told and
// its wait status.
std::pair<std::string, int> run_child(Finish finish, int signal) {
  Child child = start_child(finish);
  char c = 0;
  EXPECT_EQ(read(child.from_child, &c, 1), 1);
  EXPECT_EQ(c, 'h');
  if (signal) {
    // The hold blocks it: kill() leaves it pending in the child before it returns, so the
    // child has it before it reads the word to go on.
    EXPECT_EQ(kill(child.pid, signal), 0);
  }
  c = 'g';
  EXPECT_EQ(write(child.to_child, &c, 1), 1);
  close(child.to_child);
  std::string told = read_all(child.from_child);
  close(child.from_child);
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, 0), child.pid);
  return {told, status};
}

TEST(StopHold, StepFinishesThenTheProgramEndsByTheSignalThatCame) {
  const struct {
    int signal;
    dos::StopRequest request;
  } cases[] = {
      {SIGTERM, dos::StopRequest::terminate},
      {SIGHUP, dos::StopRequest::hang_up},
      {SIGINT, dos::StopRequest::interrupt},
      {SIGQUIT, dos::StopRequest::quit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    auto [told, status] = run_child(Finish::end_as_requested, c.signal);
    EXPECT_EQ(told, std::string("d") + static_cast<char>('0' + static_cast<int>(c.request)));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
}

TEST(StopHold, WithoutARequestTheProgramGoesOn) {
  auto [told, status] = run_child(Finish::return_normally, 0);
  EXPECT_EQ(told, "d0");
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A request that the program saw is its own to act on; one it did not see, sent after the last
// look, is acted on when the hold ends, as if there had been no hold.
TEST(StopHold, SeenRequestIsTheProgramsAndAnUnseenOneActsAtTheEndOfTheHold) {
  auto [told, status] = run_child(Finish::return_normally, SIGTERM);
  EXPECT_EQ(told, "d1");
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  pid_t pid = fork();
  if (pid == 0) {
    {
      dos::StopHold hold;
      if (hold.requested()) _exit(3);
      raise(SIGTERM);  // after the last look
    }
    _exit(0);  // not reached
  }
  int late = 0;
  ASSERT_EQ(waitpid(pid, &late, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(late)) << "status " << late;
  EXPECT_EQ(WTERMSIG(late), SIGTERM);
}

// The first request seen is the one the program ends by, whatever comes after it.
TEST(StopHold, FirstRequestSeenCountsOverALaterOne) {
  pid_t pid = fork();
  if (pid == 0) {
    dos::StopHold hold;
    raise(SIGTERM);
    if (hold.which() != dos::StopRequest::terminate) _exit(3);
    raise(SIGHUP);
    if (hold.which() != dos::StopRequest::terminate) _exit(4);
    hold.end_as_requested();
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
