// What a name stands for, learnt without opening it: the Linux and the Windows suites both
// run these.
#include "file_status.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;

TEST(FileStatus, KindsAndMissingNames) {
  TempDir dir;
  testkit::write_file(dir / "MAIL.IN", "x");
  std::filesystem::create_directory(dir / "BBS");
  FileStatus status;
  ASSERT_EQ(file_status(dir / "MAIL.IN", status), kOk);
  EXPECT_EQ(status.kind, FileKind::regular);
  ASSERT_EQ(file_status(dir / "mail.in", status), kOk) << "found as the programs find names";
  EXPECT_EQ(status.kind, FileKind::regular);
  ASSERT_EQ(file_status(dir / "BBS", status), kOk);
  EXPECT_EQ(status.kind, FileKind::directory);
  EXPECT_EQ(file_status(dir / "absent", status), kFileNotFound);
  EXPECT_EQ(file_status(dir / "absent/MAIL.IN", status), kPathNotFound);
  EXPECT_EQ(file_status("", status), kFileNotFound);
}

}  // namespace
}  // namespace dos
