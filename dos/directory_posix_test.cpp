/*
 * Tests the directory calls against real temporary directories, and the file marks that
 * file_status() and keeps_every_name() report. Tests that may change the current directory hold a
 * BackToStart, since that directory is shared by the whole process. The marks are set with the
 * chattr command, and that test is skipped where the command fails.
 */
#include "directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "error_codes.h"
#include "file_status.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

// Goes back to where the test started.
struct BackToStart {
  // Read when the object is made, so a BackToStart has to be declared before the test enters
  // another directory.
  std::string home = *current_directory();
  ~BackToStart() { EXPECT_EQ(::chdir(home.c_str()), 0); }
};

TEST(Directory, EntersListsAndNamesADirectoryInItsOwnBytes) {
  BackToStart back;
  testkit::TempDir dir;
  // A name in code page 437 bytes ("Åsæ"), which no UTF-8 reading may change.
  const std::string name = "St\x8f" "s\x91";
  ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0);
  testkit::write_file(dir / name + "/LIST.DAT", "");
  ASSERT_EQ(::mkdir((dir / name + "/sub").c_str(), 0755), 0);
  // A Status is true when it holds a failure, so ASSERT_FALSE here means that the directory was
  // entered.
  ASSERT_FALSE(enter_directory(dir / name));
  const Result<std::string> here = current_directory();
  ASSERT_TRUE(here.ok());
  EXPECT_TRUE(here->ends_with("/" + name)) << *here;
  Result<std::vector<std::string>> names = directory_names(".");
  ASSERT_TRUE(names.ok());
  // directory_names() promises no order, so the names are sorted before they are compared.
  std::ranges::sort(*names);
  EXPECT_EQ(*names, (std::vector<std::string>{"LIST.DAT", "sub"}));
  EXPECT_EQ(*full_path("sub/../LIST.DAT"), *here + "/LIST.DAT");
  EXPECT_EQ(*full_path("./sub/./"), *here + "/sub");
  // The second ".." is already at the root and has nothing to take off.
  EXPECT_EQ(*full_path("/a/../../b"), "/b");
  EXPECT_EQ(*full_path("/"), "/");
}

TEST(Directory, ADirectoryThatIsNotThereIsAFailureThatSaysSo) {
  BackToStart back;
  testkit::TempDir dir;
  EXPECT_EQ(enter_directory(dir / "gone"), kFileNotFound);
  EXPECT_EQ(directory_names(dir / "gone").status(), kFileNotFound);
  testkit::write_file(dir / "FILE", "");
  // Entering or listing a plain file has to fail, but the test leaves open with which error
  // number.
  EXPECT_TRUE(enter_directory(dir / "FILE"));
  EXPECT_TRUE(directory_names(dir / "FILE").status());
}

// The marks that refuse root too, and the null device, as a check of the station reads them.
TEST(FileStatusMarks, AppendOnlyImmutableAndTheNullDeviceAreTold) {
  const Result<FileStatus> null = file_status("/dev/null");
  ASSERT_TRUE(null.ok());
  EXPECT_TRUE(null->reads_empty);
  // Also a character device, so this shows that reads_empty does not follow from the kind alone.
  EXPECT_FALSE(file_status("/dev/zero")->reads_empty);
  testkit::TempDir dir;
  testkit::write_file(dir / "PLAIN", "x");
  const Result<FileStatus> plain = file_status(dir / "PLAIN");
  EXPECT_FALSE(plain->append_only);
  EXPECT_FALSE(plain->immutable);
  EXPECT_EQ(plain->length, 1u);
  EXPECT_GE(plain->allocated, plain->length);
  EXPECT_FALSE(keeps_every_name(dir / "PLAIN"));
  for (const char* flag : {"+a", "+i"}) {
    SCOPED_TRACE(flag);
    // Setting these marks takes privileges as well as a fitting file system. The skip leaves the
    // whole test, the directory check after the loop included.
    if (std::system(("chattr " + std::string(flag) + " " + dir / "PLAIN" + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "chattr, on a file system that keeps such marks (ext4), is needed";
    }
    const Result<FileStatus> marked = file_status(dir / "PLAIN");
    EXPECT_EQ(marked->append_only, flag[1] == 'a');
    EXPECT_EQ(marked->immutable, flag[1] == 'i');
    // Taken off before the next round, and because a file with either mark cannot be deleted when
    // the temporary directory is cleared away.
    ASSERT_EQ(std::system(("chattr -ai " + dir / "PLAIN").c_str()), 0);
  }
  // The mark is now on the directory, not the file: names in it can be neither removed nor renamed
  // until it is taken off again below.
  ASSERT_EQ(std::system(("chattr +a " + dir.path()).c_str()), 0);
  EXPECT_TRUE(keeps_every_name(dir / "PLAIN"));
  ASSERT_EQ(std::system(("chattr -a " + dir.path()).c_str()), 0);
}

}  // namespace
}  // namespace dos
