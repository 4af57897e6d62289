// update's line in the authentication log, read from a real log socket: the names, the station
// directory and how the run ended, never the password line or the day's line.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "passtools/test_support.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace passtools_test;

TEST(UpdateLog, EveryRunLogsOneLineOfItsOutcomeAndNoSecret) {
  TESTKIT_NEEDS_LOG_SOCKET();
  testkit::TempDir dir;
  testkit::write_file(dir / "src", kSecretLine + "\r\nsecond line\r\n");
  testkit::write_file(dir / "MOTPAS.TXT", kSecretLine + "\r\n");
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/full", (dir / "full").c_str()), 0);  // every write: no space
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);

  const std::string read_fault = "Runtime error 162 at passtools/common/password_line.cpp:";
  const std::string write_fault = "Runtime error 101 at passtools/update/destination.cpp:";
  const std::string console_fault = "Runtime error 101 at passtools/common/console_line.cpp:";
  // The station directory follows what the run works on.
  const std::string in = " in " + station_directory(dir) + ": ";
  const std::string defaults = "MOTPAS.TXT to MOTDEPASSEDUJOUR.TXT" + in;
  const std::vector<LogCase> cases = {
      {{"src", "dst"}, 0, kInfo, {"src to dst" + in + "the day's line written"}},
      {{}, 0, kInfo, {defaults + "the day's line written"}},
      {{"none", "dst"}, 1, kError,
       {"none to dst" + in + "the source does not open (open: No such file or directory)"}},
      {{"dir", "dst"}, 1, kError, {"dir to dst" + in + "the source does not open", "(open: Is a directory)"}},
      {{"src", "none/dst"}, 1, kError,
       {"src to none/dst" + in + "the destination cannot be created (open: No such file or directory)"}},
      {{"src", "dir"}, 1, kError, {"src to dir" + in + "the destination is a directory, nothing written"}},
      {{"src", "fifo"}, 1, kError, {"src to fifo" + in + "the destination is a FIFO or a socket, nothing written"}},
      {{"src", "loop"}, 1, kError,
       {"src to loop" + in + "the destination is a symbolic link that loops, nothing written"}},
      {{"src"}, 1, kWarning, {"src" + in + "no destination named, nothing written"}},
      {{"/proc/self/mem", "dst"}, 162, kError, {"/proc/self/mem to dst" + in + read_fault, "(read: Input/output error)"}},
      {{"src", "full"}, 101, kError, {"src to full" + in + write_fault, "(write: No space left on device)"}},
      {{"src", "big"}, 101, kError, {"src to big" + in + write_fault, "(write: File too large)"}, {}, 4},
      {{}, 101, kError, {defaults + console_fault, "(write: No space left on device)"}, "/dev/full"},
      // the refusal, then the report of the message that could not be written
      {{"none", "dst"}, 101, kError,
       {"none to dst" + in + "the source does not open (open: No such file or directory), then " +
            console_fault,
        "(write: No space left on device)"},
       "/dev/full"},
  };

  testkit::LogSocket log;
  std::vector<testkit::LogMessage> every_line;
  for (const auto& c : cases) {
    const auto lines = expect_logged(log, dir, "update", c);
    every_line.insert(every_line.end(), lines.begin(), lines.end());
  }
  const std::string station = station_directory(dir);
  expect_no_piece_of(every_line, "password line", kSecretLine, station);
  expect_no_piece_of(every_line, "shifted line", shifted_on(kSunday, kSecretLine),
                                     station);
}

// Two stations on one host, each with its own timer: the same names, told apart by the
// directory each run was started in.
TEST(UpdateLog, TwoStationsOnOneHostAreToldApart) {
  TESTKIT_NEEDS_LOG_SOCKET();
  testkit::TempDir host;
  testkit::LogSocket log;
  std::vector<std::string> lines;
  // One name is the start of the other, so only a comparison of the whole text tells orvik from
  // orvik-2.
  for (const char* name : {"orvik", "orvik-2"}) {
    const std::string station = host / name;
    ASSERT_EQ(mkdir(station.c_str(), 0755), 0);
    testkit::write_file(station + "/MOTPAS.TXT", kSecretLine + "\r\n");
    // No day is pinned here, since the expected text does not depend on the date.
    testkit::RunOptions options;
    options.cwd = station;
    options.log = &log;
    const testkit::RunResult result = testkit::run("update", {"MOTPAS.TXT", "JOUR.TXT"}, options);
    EXPECT_EQ(result.status, 0) << result;
    const auto messages = log.messages();
    // The socket's list grows from run to run: one message after the first, two after the second.
    // A silent run or an extra line stops the test here, before back() is used.
    ASSERT_EQ(messages.size(), lines.size() + 1) << result;
    lines.push_back(messages.back().text);
  }
  // The log gives the directory with its links resolved, so the expected path must be resolved
  // too.
  const std::string resolved = std::filesystem::canonical(host.path()).string();
  EXPECT_EQ(lines[0], "MOTPAS.TXT to JOUR.TXT in " + resolved + "/orvik: the day's line written");
  EXPECT_EQ(lines[1], "MOTPAS.TXT to JOUR.TXT in " + resolved + "/orvik-2: the day's line written");
}

}  // namespace
