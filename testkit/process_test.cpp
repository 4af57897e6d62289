// The process runner's own edges: a run that outlives its time-out.
#include "process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A process that left the run's group (a daemon the run started) and keeps its standard output
// is not killed with the run: the wait gives up after a grace period, failing the test.
TEST(Child, AWaitGivesUpOnOutputHeldOutsideTheKilledGroup) {
  testkit::TempDir dir;
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.timeout = 200ms;
  testkit::RunResult result;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(
      result = testkit::run_command({"sh", "-c", "setsid sh -c 'echo $$ > held; exec sleep 60' & sleep 60"}, options),
      "a process outside the group holds it");
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string held = testkit::read_file(dir / "held");
  if (!held.empty()) ::kill(std::stoi(held), SIGKILL);
  EXPECT_TRUE(result.timed_out) << result;
  EXPECT_NE(result.err.find("still held open"), std::string::npos) << result;
  EXPECT_LT(took, 20s);
}

// A run killed at its time-out whose group held its output alone ends at once.
TEST(Child, ARunKilledAtItsTimeOutEndsWithItsGroup) {
  testkit::RunOptions options;
  options.timeout = 200ms;
  const auto start = std::chrono::steady_clock::now();
  testkit::RunResult result = testkit::run_command({"sh", "-c", "sleep 60 & sleep 60"}, options);
  EXPECT_TRUE(result.timed_out) << result;
  EXPECT_EQ(result.status, 128 + SIGKILL) << result;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
