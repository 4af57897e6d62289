/*
 * Checks device, link and mode answers against real files. The tests that create files do so in a
 * temporary directory of their own, so they do not disturb each other.
 */
#include "file_status.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;

TEST(FileStatusPosix, DevicesAndOtherFilesAreToldApart) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  Result<FileStatus> status = file_status("/dev/null");
  ASSERT_TRUE(status.ok()) << failure_text(status.status());
  EXPECT_EQ(status->kind, FileKind::device);
  EXPECT_EQ(status->may_read, Answer::yes);
  EXPECT_EQ(status->may_write, Answer::yes);
  status = file_status(dir / "fifo");
  ASSERT_TRUE(status.ok()) << "a FIFO is not opened, so nothing waits";
  EXPECT_EQ(status->kind, FileKind::fifo);
}

// Where a name that stands for nothing leads, as an open would follow it.
TEST(FileStatusPosix, LinksThatLeadNowhereAreToldApart) {
  TempDir dir;
  // The first link points to itself and the next two at each other, so following any of them never
  // ends.
  std::filesystem::create_symlink("loop", dir / "loop");
  std::filesystem::create_symlink("one", dir / "two");
  std::filesystem::create_symlink("two", dir / "one");
  // The target is relative and its directory is missing too; the expected path is still the one
  // below `dir`.
  std::filesystem::create_symlink("gone/FILE", dir / "into-gone");
  // This chain has two links, a relative one and then an absolute one, and the expected target is
  // the end of the second.
  std::filesystem::create_symlink("next", dir / "chain");
  std::filesystem::create_symlink(dir / "NEW.IN", dir / "next");
  struct Case {
    std::string name;
    LinkEnd end;
    std::string target;
  };
  const Case cases[] = {
      {"loop", LinkEnd::loops, ""},
      {"one", LinkEnd::loops, ""},
      {"into-gone", LinkEnd::dangling, dir / "gone/FILE"},
      {"chain", LinkEnd::dangling, dir / "NEW.IN"},
      {"absent", LinkEnd::none, ""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, because link_end sets the target only for a dangling link and the other
    // cases expect it empty.
    std::string target;
    EXPECT_EQ(link_end(dir / c.name, target), c.end) << c.name;
    EXPECT_EQ(target, c.target) << c.name;
  }
}

TEST(FileStatusPosix, OthersMayReadByTheGroupOrTheWorldBits) {
  TempDir dir;
  testkit::write_file(dir / "MOTDEPASSEDUJOUR.TXT", "ABC\r\n");
  struct Case {
    mode_t mode;
    Answer others_may_read;
  } cases[] = {{0600, Answer::no}, {0200, Answer::no}, {0640, Answer::yes}, {0604, Answer::yes}, {0444, Answer::yes}};
  for (const Case& c : cases) {
    // chmod is not cut by the umask, unlike a mode given at creation, so the file gets exactly the
    // bits of the case.
    ASSERT_EQ(::chmod((dir / "MOTDEPASSEDUJOUR.TXT").c_str(), c.mode), 0);
    Result<FileStatus> status = file_status(dir / "MOTDEPASSEDUJOUR.TXT");
    ASSERT_TRUE(status.ok()) << failure_text(status.status());
    // This answer comes from the mode bits, not from an access check, so it is the same when root
    // runs the test.
    EXPECT_EQ(status->others_may_read, c.others_may_read) << std::oct << c.mode;
  }
}

TEST(FileStatusPosix, PathsHaveNoDriveLetters) { EXPECT_FALSE(host_uses_drive_letters()); }

}  // namespace
}  // namespace dos
