#include "file_status.h"

#include <gtest/gtest.h>

#include "error_codes.h"
#include "files.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;

// Only the read-only mark is known without an opening; the access list is not asked.
TEST(FileStatusWin32, ReadOnlyMarkIsTheOnlyAccessKnown) {
  TempDir dir;
  testkit::write_file(dir / "MAIL.IN", "x");
  Result<FileStatus> status = file_status(dir / "MAIL.IN");
  ASSERT_TRUE(status.ok()) << failure_text(status.status());
  EXPECT_EQ(status->may_write, Answer::cannot_tell);
  EXPECT_EQ(status->others_may_read, Answer::cannot_tell);
  ASSERT_EQ(set_attributes(dir / "MAIL.IN", kReadOnly), kOk);
  status = file_status(dir / "MAIL.IN");
  ASSERT_TRUE(status.ok()) << failure_text(status.status());
  EXPECT_EQ(status->may_write, Answer::no);
  ASSERT_EQ(set_attributes(dir / "MAIL.IN", kArchive), kOk);
}

TEST(FileStatusWin32, PathsHaveDriveLetters) { EXPECT_TRUE(host_uses_drive_letters()); }

}  // namespace
}  // namespace dos
