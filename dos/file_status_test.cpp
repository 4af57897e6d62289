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
  Result<FileStatus> status = file_status(dir / "MAIL.IN");
  ASSERT_TRUE(status.ok()) << failure_text(status.status());
  EXPECT_EQ(status->kind, FileKind::regular);
  status = file_status(dir / "mail.in");
  ASSERT_TRUE(status.ok()) << "found as the programs find names";
  EXPECT_EQ(status->kind, FileKind::regular);
  status = file_status(dir / "BBS");
  ASSERT_TRUE(status.ok()) << failure_text(status.status());
  EXPECT_EQ(status->kind, FileKind::directory);
  EXPECT_EQ(file_status(dir / "absent"), kFileNotFound);
  EXPECT_EQ(file_status(dir / "absent/MAIL.IN"), kPathNotFound);
  EXPECT_EQ(file_status(""), kFileNotFound);
}

}  // namespace
}  // namespace dos
