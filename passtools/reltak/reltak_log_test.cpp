// reltak's line in the authentication log, read from a real log socket: the file, the station
// directory and how the run ended, never the password line, the day's line, the challenge or
// the answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passtools/test_support.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace passtools_test;

const std::string kChallenge = "$A+7$C0911";  // positions 10, 7, 12, 9, 11: all in the line

TEST(ReltakLog, EveryRunLogsOneLineOfItsOutcomeAndNoSecret) {
  TESTKIT_NEEDS_LOG_SOCKET();
  testkit::TempDir dir;
  testkit::write_file(dir / "pw", kSecretLine + "\r\n");
  testkit::write_file(dir / "out", "");

  const std::string long_name(40, 'x');
  // The station directory follows what the run works on.
  const std::string in = " in " + station_directory(dir) + ": ";
  const std::vector<LogCase> cases = {
      {{"pw", kChallenge}, 0, kInfo, {"challenge from pw" + in + "answered"}},
      {{}, 1, kWarning, {"challenge" + in + "not answered: a command line of 0 words, not 2"}},
      // the one word may be the challenge itself: no word is logged
      {{kChallenge}, 1, kWarning, {"challenge" + in + "not answered: a command line of 1 word, not 2"}},
      {{"pw", kChallenge, "pw"}, 1, kWarning, {"a command line of 3 words, not 2"}},
      {{"pw", kChallenge.substr(0, 9)}, 1, kWarning,
       {"challenge" + in + "not answered: a challenge shorter than 10 characters"}},
      {{"pw", "$A+7$CZZ11"}, 1, kWarning,
       {"challenge from pw" + in + "not answered: a pair of the challenge is not a number"}},
      {{"none", kChallenge}, 1, kError,
       {"challenge from none" + in + "not answered: the file does not open (open: No such file or directory)"}},
      {{".", kChallenge}, 1, kError, {"challenge from ." + in + "not answered: the file does not open (open: Is a directory)"}},
      // the arguments swapped: the file name is the challenge, and is not logged
      {{kChallenge, "MOTPAS.TXT"}, 1, kWarning,
       {"challenge from a file name of 10 characters" + in + "not answered: a pair of the challenge is not a number"}},
      {{kChallenge, "0102030405"}, 1, kError,
       {"challenge from a file name of 10 characters" + in +
        "not answered: the file does not open (open: No such file or directory)"}},
      {{kChallenge + "ab", "0102030405"}, 1, kError, {"challenge from a file name of 12 characters" + in}},
      // a file name of ten characters that no challenge holds is named
      {{"MOTPAS.TXT", kChallenge}, 1, kError, {"challenge from MOTPAS.TXT" + in + "not answered"}},
      // a name is logged as cut, and as text: a '%' in it is no format
      {{long_name, kChallenge}, 1, kError, {"challenge from " + long_name.substr(0, 30) + in + "not answered"}},
      {{"pw%s%n", kChallenge}, 1, kError, {"challenge from pw%s%n" + in + "not answered"}},
      {{"/proc/self/mem", kChallenge}, 162, kError,
       {"challenge from /proc/self/mem" + in + "Runtime error 162 at passtools/common/password_line.cpp:",
        "(read: Input/output error)"}},
      {{"pw", kChallenge}, 101, kError,
       {"challenge from pw" + in + "Runtime error 101 at passtools/", "(write: No space left on device)"}, "/dev/full"},
      {{"pw", kChallenge}, 101, kError,
       {"challenge from pw" + in + "Runtime error 101 at passtools/", "(write: File too large)"}, dir / "out", 8},
  };

  testkit::LogSocket log;
  std::vector<testkit::LogMessage> every_line;
  for (const auto& c : cases) {
    const auto lines = expect_logged(log, dir, "reltak", c);
    every_line.insert(every_line.end(), lines.begin(), lines.end());
  }
  const std::string shifted = shifted_on(kSunday, kSecretLine);
  const std::string answer = {shifted[9], shifted[6], shifted[11], shifted[8], shifted[10]};
  const std::string station = station_directory(dir);
  expect_no_piece_of(every_line, "password line", kSecretLine, station);
  expect_no_piece_of(every_line, "shifted line", shifted, station);
  expect_no_piece_of(every_line, "challenge", kChallenge, station);
  expect_no_piece_of(every_line, "answer", answer, station);
}

}  // namespace
