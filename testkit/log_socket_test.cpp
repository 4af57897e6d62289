/*
 * Checks the parser on fixed strings, then the whole path from a logging process to a LogSocket,
 * then a run that is given no socket. The parser case needs no child process, so it can fail only
 * in parse_log_message.
 */
#include "log_socket.h"

#include <gtest/gtest.h>

#include "process.h"

namespace testkit {
namespace {

TEST(LogSocket, ParsesTheLineAsTheCLibraryOrASignalHandlerSendsIt) {
  // Both forms must give the same fields; the second has no time stamp.
  for (const char* datagram : {"<19>Dec 20 09:58:01 distserver[4711]: list DXNEWS: 3 copies",
                               "<19>distserver[4711]: list DXNEWS: 3 copies"}) {
    LogMessage message = parse_log_message(datagram);
    EXPECT_EQ(message.facility, 2) << datagram;  // mail
    EXPECT_EQ(message.severity, 3) << datagram;  // error
    EXPECT_EQ(message.ident, "distserver") << datagram;
    EXPECT_EQ(message.pid, 4711) << datagram;
    EXPECT_EQ(message.text, "list DXNEWS: 3 copies") << datagram;
  }
}

// The host's own logger stands in for a program: what it sends reaches the test's socket, and
// the rest of /dev is the host's.
TEST(LogSocket, RunFindsTheSocketAsDevLogAndTheHostDevicesBeside) {
  TESTKIT_NEEDS_LOG_SOCKET();
  LogSocket log;
  RunOptions options;
  options.log = &log;
  // The shell waits for logger, so the datagram is queued before run_command returns and
  // messages() need not wait.
  RunResult result = run_command(
      {"sh", "-c", "logger -i -t probe -p authpriv.notice 'first line' && echo out >/dev/null && test -c /dev/null"},
      options);
  ASSERT_EQ(result.status, 0) << result;
  auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1u) << result;
  SCOPED_TRACE(messages[0].raw);
  EXPECT_EQ(messages[0].ident, "probe");
  EXPECT_GT(messages[0].pid, 0);
  // authpriv.notice is sent as 10 * 8 + 5 = 85, which splits back into 10 and 5.
  EXPECT_EQ(messages[0].facility, 10);
  EXPECT_EQ(messages[0].severity, 5);
  EXPECT_EQ(messages[0].text, "first line");
}

TEST(LogSocket, RunWithoutOneHasNoLogSocket) {
  TESTKIT_POSIX_ONLY("the host's /dev");
  RunResult result = run_command({"sh", "-c", "test ! -e /dev/log"});
  EXPECT_EQ(result.status, 0) << "this machine has a log socket of its own" << result;
}

}  // namespace
}  // namespace testkit
