// --version and --help of the five programs, as an operator asks them: each run in an empty
// directory of its own, which it must leave empty; every other command line as it always was.
#include "program_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using testkit::visible;

const char* const kPrograms[] = {"distserver", "tncclock", "reltak", "update", "stationcheck"};

// Neither COM port stands for a device of this machine.
testkit::RunOptions in(const testkit::TempDir& dir) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = {{"TNCCLOCK_COM1", "/nonexistent"}, {"TNCCLOCK_COM2", "/nonexistent"}};
  return options;
}

std::vector<std::string> names_in(const testkit::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The programs that hold the daily shift's key say which kind; distserver and tncclock, which
// have none, say nothing of it.
TEST(StandardOptions, VersionTellsTheKindOfKeyAndNeverItsValues) {
  const std::string key_line = DAILY_SHIFT_PUBLIC_KEY != 0 ? "Built with the public default key"
                                                           : "Built with the station's own key";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    testkit::TempDir dir;
    auto result = testkit::run(program, {"--version"}, in(dir));
    EXPECT_EQ(result.status, 0) << result;
    const std::string first = std::string(program) + " (Orvik station tools) " STATION_VERSION "\n";
    ASSERT_EQ(result.out.substr(0, first.size()), first) << visible(result.out);
    const std::string rest = result.out.substr(first.size());
    const std::string_view name = program;
    if (name == "distserver" || name == "tncclock") {
      EXPECT_EQ(rest, "") << visible(rest);
      continue;
    }
    EXPECT_EQ(rest.rfind(key_line, 0), 0u) << visible(rest);
    // No number at all below the version line: none of the key's values can slip in.
    EXPECT_EQ(rest.find_first_of("0123456789"), std::string::npos) << visible(rest);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{});
  }
}

TEST(StandardOptions, HelpGivesTheUsageAndThePageToRead) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    testkit::TempDir dir;
    auto result = testkit::run(program, {"--help"}, in(dir));
    EXPECT_EQ(result.status, 0) << result;
    const std::string name = program;
    EXPECT_EQ(result.out.rfind("Usage: " + name + " ", 0), 0u) << visible(result.out);
    EXPECT_NE(result.out.find(name + " --help | --version\n"), std::string::npos) << visible(result.out);
    const std::string page = testkit::windows_programs() ? "man\\" + name + ".1.txt" : "man " + name + ";";
    EXPECT_NE(result.out.find("Manual: " + page), std::string::npos) << visible(result.out);
    for (const std::string& line : lines_of(result.out)) EXPECT_LE(line.size(), 80u) << line;
    // distserver --help makes no file.tem, nor anything else.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{});
  }
}

// Each command line that holds an option's word but is not the option alone prints what the
// same command line with a plain word in its place prints (that word's name put back).
TEST(StandardOptions, OtherCommandLinesAreAsTheyWere) {
  struct Case {
    std::vector<std::string> args;
    std::string word;
  };
  const Case cases[] = {
      {{"./--help"}, "--help"},       {{"./--version"}, "--version"},
      {{"--help", "x"}, "--help"},    {{"x", "--version"}, "--version"},
      {{"--help", "--version"}, "--help"},
  };
  for (const char* program : kPrograms) {
    for (const Case& c : cases) {
      const std::string plain(c.word.size(), 'q');
      std::vector<std::string> plain_args;
      for (const std::string& arg : c.args) {
        std::string a = arg;
        if (auto at = a.find(c.word); at != std::string::npos) a.replace(at, c.word.size(), plain);
        plain_args.push_back(a);
      }
      SCOPED_TRACE(std::string(program) + " " + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
      testkit::TempDir dir;
      auto result = testkit::run(program, c.args, in(dir));
      testkit::TempDir plain_dir;
      auto expected = testkit::run(program, plain_args, in(plain_dir));
      for (std::size_t at = 0; (at = expected.out.find(plain, at)) != std::string::npos; at += c.word.size()) {
        expected.out.replace(at, plain.size(), c.word);
      }
      EXPECT_EQ(result.status, expected.status) << result << expected;
      EXPECT_EQ(visible(result.out), visible(expected.out));
      EXPECT_EQ(names_in(dir), names_in(plain_dir));
    }
  }
}

// A request message or a source file really named --help is reached through its path.
TEST(StandardOptions, FileNamedLikeAnOptionIsReachedThroughItsPath) {
  testkit::TempDir station;
  for (const char* name : {"INIT.SRV", "DXNEWS.DAT", "MOTPAS.TXT"}) {
    std::filesystem::copy_file(std::string(EXAMPLE_STATION) + "/" + name, station / name);
  }
  std::filesystem::copy_file(std::string(EXAMPLE_STATION) + "/REQUEST.MSG", station / "--help");
  auto delivered = testkit::run("distserver", {"./--help"}, in(station));
  EXPECT_EQ(delivered.status, 0) << delivered;
  EXPECT_TRUE(testkit::exists(station / "MAIL.IN"));

  std::filesystem::rename(station / "MOTPAS.TXT", station / "--version");
  auto written = testkit::run("update", {"./--version", "./--help"}, in(station));
  EXPECT_EQ(written.status, 0) << written;
  EXPECT_EQ(testkit::read_file(station / "--help").size(), 18u) << visible(testkit::read_file(station / "--help"));
}

}  // namespace
