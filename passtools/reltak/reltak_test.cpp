// reltak run as the operator runs it, in a fresh directory with short relative names.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "passtools/test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"
#include "testkit/temp_dir.h"

namespace {

using passtools_test::kMonday;
using passtools_test::kSunday;
using testkit::visible;

const std::string kReltakCreditAndUsage =
    "RELTAK : r\x82ponse au d\x82" "fi des cinq positions\r\n"
    "Erreur, Syntaxe = RELTAK fichier aabbccddee\r\n";
const std::string kNotNumeric = "Pas num\x82rique\r\n";
// The answer's five characters follow this heading with no line end after them; the tests compare
// the whole output, so an added line end would fail them.
const std::string kAnswerHead = "\r\nR\x82ponse de RELTAK\r\n";

// The answer depends on the date, so each run through here has its day pinned; a test that passes
// no time gets kSunday.
testkit::RunResult reltak(const testkit::TempDir& dir, const std::vector<std::string>& args,
                          const char* fake_time = kSunday.fake_time) {
  return testkit::run("reltak", args, passtools_test::pinned(dir, fake_time));
}

TEST(Reltak, WrongArgumentsGiveCreditAndUsage) {
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\n");
  // The fifth case is a single argument that becomes three words, "PW", "0102" and "030405"; in
  // the last, the tab cuts the challenge into "01020" and "30405", again three words in all.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"PW"},
      {"PW", "0102030405", "extra"},
      {"PW", "010203040"},        // nine characters
      {"PW 0102 030405"},         // words are split at blanks whatever the shell did
      {"PW", "01020\t30405"},
  };
  for (const auto& args : cases) {
    auto result = reltak(dir, args);
    EXPECT_EQ(result.status, 1) << args.size() << result;
    EXPECT_EQ(result.out, kReltakCreditAndUsage) << result;
  }
}

TEST(Reltak, PairThatIsNoNumberIsRefusedBeforeTheFileIsOpened) {
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\n");
  // MISSING does not exist, yet must give the same message as PW: that is what shows that the
  // pairs are checked before the file is opened.
  for (const char* name : {"PW", "MISSING"}) {
    // The bad pair stands third (ZZ), first (A1), fifth (+-) and fourth (-$), so a check that
    // stopped after the first pairs would be noticed.
    for (const char* challenge : {"0102ZZ0405", "A102030405", "01020304+-", "010203-$05"}) {
      auto result = reltak(dir, {name, challenge});
      EXPECT_EQ(result.status, 1) << name << " " << challenge << result;
      EXPECT_EQ(result.out, kNotNumeric) << result;
    }
  }
}

TEST(Reltak, FileThatCannotBeOpenedIsNamedAsCut) {
  testkit::TempDir dir;
  // A plain file, so that "FILE/PW" below fails because a part of its path is no directory.
  testkit::write_file(dir / "FILE", "");
  const std::string long_name(40, 'x');
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {long_name, std::string(30, 'x')},
      {"missing/PW", "missing/PW"},
      {".", "."},                      // a directory never opens
      {"FILE/PW", "FILE/PW"},
      // written back as it came; the Windows build's bytes are code page 437
      {"mdp\xc3\xa9", testkit::windows_programs() ? "mdp\x82" : "mdp\xc3\xa9"},
  };
  for (const auto& c : cases) {
    auto result = reltak(dir, {c.name, "0102030405"});
    EXPECT_EQ(result.status, 1) << c.name << result;
    EXPECT_EQ(result.out, c.shown + " inconnu\r\n") << result;
  }
}

TEST(Reltak, AnswersWithTheCharactersOfTheDaysShiftedFirstLine) {
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\nOther line\r\n");
  for (const auto* day : {&kSunday, &kMonday, &passtools_test::kAfter2038}) {
    const std::string shifted = passtools_test::shifted_on(*day, "Password");
    // The challenge reads as positions 1, 8, 3, 3 and 1, counted from one; in the shifted string,
    // counted from zero, they are indexes 0, 7, 2, 2 and 0. Position 8 is the last character of
    // "Password", and a repeated position gives its character again.
    auto result = reltak(dir, {"PW", "0108030301"}, day->fake_time);
    EXPECT_EQ(result.status, 0) << result;
    const std::string answer = {shifted[0], shifted[7], shifted[2], shifted[2], shifted[0]};
    EXPECT_EQ(result.out, kAnswerHead + answer) << result;
    EXPECT_EQ(result.err, "") << result;
  }
}

TEST(Reltak, PositionZeroIsTheLengthAndOutsideTheLineIsAQuestionMark) {
  testkit::TempDir dir;
  testkit::write_file(dir / "EMPTY", "");
  testkit::write_file(dir / "NOLINE", "\r\nPassword\r\n");
  // 300 characters are more than a length byte can tell: the line is cut to 255, so position 0
  // answers \xff in the LONG case below.
  testkit::write_file(dir / "LONG", std::string(300, 'a') + "\r\n");
  testkit::write_file(dir / "LF", "ab\ncd\r\n");
  testkit::write_file(dir / "EOF", "ab\x1a" "cd\r\n");
  // Built by count because a literal "\0" converted to a string would end at once and be empty.
  // The answers for a line of length zero need the real character.
  const std::string nul(1, '\0');
  // The cases below shift single characters whatever their position in the line, so they hold only
  // while the shift treats a character alike at every position. For LONG, "0099-9+0$1" is 0, 99,
  // -9, 0 and 1: the length, a shifted "a", "?", the length and a shifted "a".
  auto shift = [](const std::string& text) { return passtools_test::shifted_on(kSunday, text); };
  // file, challenge, answer
  const std::vector<std::vector<std::string>> cases = {
      {"EMPTY", "00+1-1$F+0", nul + "???" + nul},
      {"NOLINE", "00-0+0$000", nul + nul + nul + nul + nul},
      {"LONG", "0099-9+0$1", std::string("\xff").append(shift("a")).append("?\xff").append(shift("a"))},
      {"LF", "000305+6+3",  // LF is no line end
       std::string("\x05").append(shift("\n")).append(shift("d")).append("?").append(shift("\n"))},
      {"EOF", "0002030102", std::string("\x02").append(shift("b")).append("?").append(shift("ab"))},  // Ctrl-Z is one
      {"NOLINE", "010203040599", "?????"},  // twelve characters: the first ten are used
  };
  for (const auto& c : cases) {
    auto result = reltak(dir, {c[0], c[1]});
    EXPECT_EQ(result.status, 0) << c[0] << " " << c[1] << result;
    EXPECT_EQ(result.out, kAnswerHead + c[2]) << c[0] << " " << c[1] << ": " << result;
  }
}

TEST(Reltak, ReadErrorEndsWithTheRuntimeErrorReport) {
  testkit::TempDir dir;
  // Opens, and its first read fails with an I/O error.
  auto result = reltak(dir, {"/proc/self/mem", "0102030405"});
  const int error = passtools_test::host_read_fault();
  EXPECT_EQ(result.status, error) << result;
  // regex_match must cover the whole output, so an answer heading printed before the report would
  // fail here. The source line is left open as digits, so that edits to password_line.cpp do not
  // break the test.
  EXPECT_TRUE(std::regex_match(result.out, std::regex("Runtime error " + std::to_string(error) +
                                                      " at passtools/common/password_line\\.cpp:[0-9]+\\.\r\n")))
      << result;
}

TEST(Reltak, ConsoleWriteErrorEndsWithItsNumber) {
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\n");
  // The first run would print the usage text and end with 1, the second an answer and end with 0;
  // the failed write must replace both statuses with 101.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"PW"}, {"PW", "0102030405"}}) {
    auto result = passtools_test::run_with_full_output(dir, "reltak", args);
    EXPECT_EQ(result.status, 101) << args.size() << result;
  }
}

// A file-size limit on the file that the console is sent to is a failed write, reported, not
// a death by SIGXFSZ; the report itself lies past the limit.
TEST(Reltak, FileSizeLimitOnTheConsoleEndsWithTheWriteErrorReport) {
  TESTKIT_POSIX_ONLY("resource limits");
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\n");
  testkit::write_file(dir / "OUT", "");
  testkit::RunOptions options = passtools_test::pinned(dir, kSunday.fake_time);
  options.stdout_device = dir / "OUT";
  // Eight bytes end inside the answer heading: its line end, then "R\x82pons". The write is thus
  // cut short partway, unlike on /dev/full, where nothing is taken.
  options.file_size_limit = 8;
  auto result = testkit::run("reltak", {"PW", "0102030405"}, options);
  EXPECT_EQ(result.status, 101) << result;
  // What was written up to the limit stays in the file, and nothing of the error report can follow
  // it.
  EXPECT_EQ(testkit::read_file(dir / "OUT"), kAnswerHead.substr(0, 8))
      << visible(testkit::read_file(dir / "OUT")) << result;
}

// A shutdown, a closed terminal, a break or a quit while the password file is read ends the
// run as a break does: status 255, no report, no part of an answer.
TEST(Reltak, AStopRequestEndsTheRunAsABreak) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\n");
  for (const char* signal : {"SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT"}) {
    SCOPED_TRACE(signal);
    // strace sends the signal at the first read that touches PW, so the stop arrives while the
    // password file is being read and not at some random moment. Its own trace goes to /dev/null,
    // to stay out of the output compared below.
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "PW",
                                        "-e", "inject=read:signal=" + std::string(signal) + ":when=1", "--"};
    // The program's command may be several words, so they are added one by one after "--", where
    // strace's own options end.
    for (const std::string& word : testkit::program_command("reltak")) command.push_back(word);
    command.insert(command.end(), {"PW", "0102030405"});
    // No day is pinned: the run must end before an answer, so nothing expected here depends on the
    // date.
    testkit::RunOptions options;
    options.cwd = dir.path();
    auto result = testkit::run_command(command, testkit::traceable(options));
    // strace ends as the traced program did, so 255 shows that reltak exited by itself; a death by
    // the signal would come through as that signal.
    EXPECT_EQ(result.status, 255) << result;
    EXPECT_EQ(result.out, "") << result;
  }
}

}  // namespace
