/*
 * Follows a failure from must, which throws it with the caller's place, to run_program, which
 * prints the report and returns the number.
 */
#include "error_report.h"

#include <gtest/gtest.h>

#include "error_codes.h"

namespace dos {
namespace {

TEST(RuntimeErrorReport, NumberInThreeDigitsAndASourcePlace) {
  EXPECT_EQ(runtime_error_line({103, "update/main.cpp:40", {}}), "Runtime error 103 at update/main.cpp:40.\r\n");
  EXPECT_EQ(runtime_error_line({2, "x.cpp:1", {}}), "Runtime error 002 at x.cpp:1.\r\n");
}

TEST(RuntimeErrorReport, MustNamesTheCallersLineRelativeToTheSources) {
  try {
    must(kFileNotOpen);
    FAIL() << "must did not end the run";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kFileNotOpen);
    // rfind from position 0 matches only at the start, so a place with an absolute path fails
    // here; the line number is left open.
    EXPECT_EQ(error.place.rfind("dos/error_report_test.cpp:", 0), 0u) << error.place;
  }
  EXPECT_NO_THROW(must(kOk));
}

TEST(RuntimeErrorReport, RunProgramEndsWithTheErrorNumber) {
  // Without a failure the body's own value comes back unchanged.
  EXPECT_EQ(run_program([] { return 0; }), 0);
  EXPECT_EQ(run_program([] { return 1; }), 1);
  testing::internal::CaptureStdout();
  int status = run_program([]() -> int {
    must(kDiskWriteError);
    return 0;
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(out.rfind("Runtime error 101 at dos/error_report_test.cpp:", 0), 0u) << out;
}

}  // namespace
}  // namespace dos
