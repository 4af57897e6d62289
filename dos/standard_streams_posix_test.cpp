// Each program started with standard streams closed does what it does with them open: its
// files and its status are the same, and no file it opens stands in for a missing stream.
#include "standard_streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using testkit::visible;

std::map<std::string, std::string> files_in(const testkit::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) files[entry.path().filename()] = testkit::read_file(entry.path());
  }
  return files;
}

// A copy of the example station, no COM port of this machine. On the real clock: a preloaded
// faketime opens files of its own at the start, which would fill the closed numbers.
testkit::RunResult run_in_station(const testkit::TempDir& dir, const std::string& program,
                                  const std::vector<std::string>& args, const std::vector<int>& closed) {
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLE_STATION)) {
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
  }
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = {{"TNCCLOCK_COM1", "/nonexistent"}, {"TNCCLOCK_COM2", "/nonexistent"}};
  options.closed_descriptors = closed;
  return testkit::run(program, args, options);
}

TEST(StandardStreams, ProgramStartedWithoutThemDoesWhatItDoesWithThem) {
  TESTKIT_POSIX_ONLY("descriptors closed at the start");
  const struct {
    std::string program;
    std::vector<std::string> args;
  } runs[] = {
      {"distserver", {"REQUEST.MSG"}},
      {"distserver", {}},  // the banner, and nothing else
      {"reltak", {"MOTPAS.TXT", "0102030405"}},
      {"update", {}},  // the usage line first, then the day's file
      {"update", {"MOTPAS.TXT", "DAY.TXT"}},
      {"stationcheck", {}},
  };
  const std::vector<int> closed_sets[] = {{1}, {0, 1, 2}};
  for (const auto& run : runs) {
    testkit::TempDir open_dir;
    auto with_streams = run_in_station(open_dir, run.program, run.args, {});
    for (const auto& closed : closed_sets) {
      SCOPED_TRACE(run.program + " " + testing::PrintToString(run.args) + " closed " + testing::PrintToString(closed));
      testkit::TempDir dir;
      auto without = run_in_station(dir, run.program, run.args, closed);
      EXPECT_EQ(without.status, with_streams.status) << without << with_streams;
      EXPECT_EQ(files_in(dir), files_in(open_dir));
    }
  }
}

}  // namespace
