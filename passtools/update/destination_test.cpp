#include "destination.h"

#include <gtest/gtest.h>

#include "dos/error_codes.h"
#include "dos/error_report.h"
#include "testkit/temp_dir.h"

namespace {

// Root cannot make a written file refuse to open again; a name that is gone shows what the
// failed reopening does.
TEST(Destination, FailedReopeningEndsTheRunWithFileNotOpen) {
  testkit::TempDir dir;
  try {
    update::give_time(dir / "GONE", dos::FileTime{1000000000, 0});
    FAIL() << "no run-time error";
  } catch (const dos::RuntimeError& error) {
    EXPECT_EQ(error.code, dos::kFileNotOpen);
    EXPECT_TRUE(error.place.starts_with("passtools/update/destination.cpp:")) << error.place;
  }
  EXPECT_FALSE(testkit::exists(dir / "GONE"));
}

TEST(Destination, HoldsTheLineAndALineEndOnly) {
  testkit::TempDir dir;
  testkit::write_file(dir / "DEST", "an older, longer content\r\n\x1a");
  ASSERT_EQ(update::write_destination(dir / "DEST", "KQZ\nAB"), dos::kOk);
  EXPECT_EQ(testkit::read_file(dir / "DEST"), "KQZ\nAB\r\n");  // bytes as they stand
  EXPECT_NE(update::write_destination(dir / "missing/DEST", "KQZ"), dos::kOk);
}

}  // namespace
