// update's line in the authentication log, read from a real log socket: the names and how the
// run ended, never the password line or the day's line.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passtools/test_support.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using passtools_test::kError;
using passtools_test::kInfo;
using passtools_test::kSecretLine;
using passtools_test::kSunday;
using passtools_test::kWarning;

TEST(UpdateLog, EveryRunLogsOneLineOfItsOutcomeAndNoSecret) {
  TESTKIT_NEEDS_LOG_SOCKET();
  testkit::TempDir dir;
  testkit::write_file(dir / "src", kSecretLine + "\r\nsecond line\r\n");
  testkit::write_file(dir / "MOTPAS.TXT", kSecretLine + "\r\n");
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/full", (dir / "full").c_str()), 0);  // every write: no space

  const std::string read_fault = "Runtime error 162 at passtools/common/password_line.cpp:";
  const std::string write_fault = "Runtime error 101 at passtools/update/destination.cpp:";
  const std::string console_fault = "Runtime error 101 at passtools/common/console_line.cpp:";
  const std::string defaults = "MOTPAS.TXT to MOTDEPASSEDUJOUR.TXT: ";
  const std::vector<passtools_test::LogCase> cases = {
      {{"src", "dst"}, 0, kInfo, {"src to dst: the day's line written"}},
      {{}, 0, kInfo, {defaults + "the day's line written"}},
      {{"none", "dst"}, 1, kError,
       {"none to dst: the source does not open (No such file or directory)"}},
      {{"dir", "dst"}, 1, kError, {"dir to dst: the source does not open", "(Is a directory)"}},
      {{"src", "none/dst"}, 1, kError,
       {"src to none/dst: the destination cannot be created (No such file or directory)"}},
      {{"src", "dir"}, 1, kError, {"src to dir: the destination cannot be created", "(Is a directory)"}},
      {{"src"}, 1, kWarning, {"src: no destination named, nothing written"}},
      {{"/proc/self/mem", "dst"}, 162, kError, {"/proc/self/mem to dst: " + read_fault, "(Input/output error)"}},
      {{"src", "full"}, 101, kError, {"src to full: " + write_fault, "(No space left on device)"}},
      {{"src", "big"}, 101, kError, {"src to big: " + write_fault, "(File too large)"}, {}, 4},
      {{}, 101, kError, {defaults + console_fault, "(No space left on device)"}, "/dev/full"},
      // the refusal, then the report of the message that could not be written
      {{"none", "dst"}, 101, kError,
       {"none to dst: the source does not open (No such file or directory), then " +
            console_fault,
        "(No space left on device)"},
       "/dev/full"},
  };

  testkit::LogSocket log;
  std::vector<testkit::LogMessage> every_line;
  for (const auto& c : cases) {
    const auto lines = passtools_test::expect_logged(log, dir, "update", c);
    every_line.insert(every_line.end(), lines.begin(), lines.end());
  }
  passtools_test::expect_no_piece_of(every_line, "password line", kSecretLine);
  passtools_test::expect_no_piece_of(every_line, "shifted line", passtools_test::shifted_on(kSunday, kSecretLine));
}

}  // namespace
