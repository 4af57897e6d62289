// What files do alike on every host: the Linux and the Windows suites both run these.
#include "files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;
using testkit::write_file;

TEST(File, FailuresGiveDosErrorNumbers) {
  TempDir dir;
  write_file(dir / "plain", "x");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string name;
    OpenMode mode;
    int error;
  } cases[] = {
      {dir / "missing", OpenMode::read, kFileNotFound},
      {dir / "nodir/file", OpenMode::read, kPathNotFound},
      {dir / "nodir/file", OpenMode::create, kPathNotFound},
      {dir / "plain/file", OpenMode::read, kPathNotFound},
      {dir / "folder", OpenMode::read, kAccessDenied},
      {dir / "folder", OpenMode::create, kAccessDenied},
      {dir / "folder", OpenMode::append, kAccessDenied},
      {"", OpenMode::read, kFileNotFound},
  };
  for (auto& c : cases) {
    File file;
    EXPECT_EQ(file.open(c.name, c.mode), c.error) << c.name;
    EXPECT_FALSE(file.is_open());
  }
}

TEST(Attributes, ADirectoryIsReportedAsOne) {
  TempDir dir;
  write_file(dir / "plain", "x");
  std::filesystem::create_directory(dir / "folder");
  std::uint8_t attributes = 0;
  ASSERT_EQ(get_attributes(dir / "folder", attributes), kOk);
  EXPECT_EQ(attributes & kDirectory, kDirectory);
  ASSERT_EQ(get_attributes(dir / "plain", attributes), kOk);
  EXPECT_EQ(attributes & kDirectory, 0);
}

TEST(File, BytesGoThroughUntranslated) {
  TempDir dir;
  File file;
  ASSERT_EQ(file.open(dir / "out", OpenMode::create), kOk);
  ASSERT_EQ(file.write("a\nb\r\nc\x1a" "d"), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(dir / "out"), "a\nb\r\nc\x1a" "d");
  ASSERT_EQ(file.open(dir / "out", OpenMode::read), kOk);
  char bytes[16];
  std::size_t count = 0;
  ASSERT_EQ(file.read(bytes, count), kOk);
  EXPECT_EQ(std::string(bytes, count), "a\nb\r\nc\x1a" "d");
  ASSERT_EQ(file.read(bytes, count), kOk);
  EXPECT_EQ(count, 0u);
}

TEST(File, WrongModeAndClosedFileErrors) {
  TempDir dir;
  File file;
  std::size_t count = 0;
  char byte;
  EXPECT_EQ(file.close(), kFileNotOpen);
  EXPECT_EQ(file.read({&byte, 1}, count), kFileNotOpen);
  EXPECT_EQ(file.write("x"), kFileNotOpen);
  ASSERT_EQ(file.open(dir / "f", OpenMode::create), kOk);
  EXPECT_EQ(file.read({&byte, 1}, count), kFileNotOpenForInput);
  ASSERT_EQ(file.open(dir / "f", OpenMode::read), kOk);
  EXPECT_EQ(file.write("x"), kFileNotOpenForOutput);
  EXPECT_EQ(file.truncate(0), kFileNotOpenForOutput);
  EXPECT_EQ(file.close(), kOk);
  EXPECT_EQ(file.close(), kFileNotOpen);
}

TEST(File, AHiddenFileIsEmptiedAndKeepsItsAttributesWhenCreatedAnew) {
  TempDir dir;
  std::string path = dir / "dest";
  write_file(path, "yesterday's line");
  ASSERT_EQ(set_attributes(path, kHidden), kOk);
  File file;
  ASSERT_EQ(file.open(path, OpenMode::create), kOk) << "Windows refuses CREATE_ALWAYS on a hidden file";
  ASSERT_EQ(file.write("today"), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(path), "today");
  std::uint8_t attributes = 0;
  ASSERT_EQ(get_attributes(path, attributes), kOk);
  EXPECT_TRUE(attributes & kHidden);
}

TEST(File, AReadOnlyFileIsNeitherWrittenNorDeleted) {
  TempDir dir;
  std::string path = dir / "ro";
  write_file(path, "keep");
  ASSERT_EQ(set_attributes(path, kReadOnly), kOk);
  File file;
  EXPECT_EQ(file.open(path, OpenMode::create), kAccessDenied);
  EXPECT_EQ(file.open(path, OpenMode::append), kAccessDenied);
  EXPECT_EQ(remove_file(path), kAccessDenied);
  EXPECT_EQ(file.open(path, OpenMode::read), kOk);
  EXPECT_EQ(testkit::read_file(path), "keep");
  EXPECT_EQ(file.close(), kOk);
  ASSERT_EQ(set_attributes(path, 0), kOk);
  EXPECT_EQ(remove_file(path), kOk);
}

TEST(File, AppendingGoesToTheEndSizeAndCuttingBack) {
  TempDir dir;
  write_file(dir / "mail", "old\r\n");
  File file;
  ASSERT_EQ(file.open(dir / "mail", OpenMode::append), kOk);
  std::uint64_t length = 0;
  ASSERT_EQ(file.size(length), kOk);
  EXPECT_EQ(length, 5u);
  ASSERT_EQ(file.write("half a message"), kOk);
  ASSERT_EQ(file.truncate(length), kOk);
  {
    File other;  // another writer adds to the end meanwhile
    ASSERT_EQ(other.open(dir / "mail", OpenMode::append), kOk);
    ASSERT_EQ(other.write("BBS\r\n"), kOk);
  }
  ASSERT_EQ(file.write("new\r\n"), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(dir / "mail"), "old\r\nBBS\r\nnew\r\n");
}

TEST(File, TheDateAndTimeGoThroughAReadOnlyOpening) {
  TempDir dir;
  write_file(dir / "dst", "b");
  File destination;
  ASSERT_EQ(destination.open(dir / "dst", OpenMode::read), kOk);
  FileTime time{1041750240, 123456700};  // 2003-01-05 07:04, at FILETIME's precision
  ASSERT_EQ(destination.set_time(time), kOk);
  ASSERT_EQ(destination.close(), kOk);
  File again;
  ASSERT_EQ(again.open(dir / "dst", OpenMode::read), kOk);
  FileTime read_back;
  ASSERT_EQ(again.get_time(read_back), kOk);
  EXPECT_EQ(read_back, time);
}

TEST(File, ALockWaitsForTheHolderButNeverRefusesReaders) {
  TempDir dir;
  write_file(dir / "INIT.SRV", "F6ABC\r\n");
  File holder;
  ASSERT_EQ(holder.open(dir / "INIT.SRV", OpenMode::read), kOk);
  ASSERT_EQ(holder.lock(), kOk);
  std::atomic<bool> locked{false};
  std::thread waiter([&] {
    File second;
    ASSERT_EQ(second.open(dir / "INIT.SRV", OpenMode::read), kOk);
    ASSERT_EQ(second.lock(), kOk);
    locked = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(locked) << "the second locker did not wait";
  File reader;  // the BBS reading its settings while a run holds the lock
  ASSERT_EQ(reader.open(dir / "INIT.SRV", OpenMode::read), kOk);
  char bytes[16];
  std::size_t count = 0;
  EXPECT_EQ(reader.read(bytes, count), kOk);
  EXPECT_EQ(std::string(bytes, count), "F6ABC\r\n");
  holder.close();
  waiter.join();
  EXPECT_TRUE(locked);
}

}  // namespace
}  // namespace dos
