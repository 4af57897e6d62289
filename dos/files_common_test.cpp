// What files do alike on every host: the Linux and the Windows suites both run these.
#include "files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "new_file.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;
using testkit::write_file;

// A missing last component is kFileNotFound, a missing directory before it kPathNotFound, and so
// is a plain file standing where a directory should be. A folder is refused alike in the three
// modes tried, and the empty name counts as a missing file, not a missing path.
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
    // A new File for each case, so that is_open() tells of this opening alone and not of one
    // before it.
    File file;
    EXPECT_EQ(file.open(c.name, c.mode), c.error) << c.name;
    EXPECT_FALSE(file.is_open());
  }
}

// The new files that update makes beside a destination, told by their names alone.
TEST(File, ReplacementNamesAreKnownByTheirShape) {
  EXPECT_EQ(replacement_name(0x1234), "~0001234.TMP");
  EXPECT_EQ(replacement_name(0xFFFFFFFFu), "~FFFFFFF.TMP") << "seven digits at most";
  for (unsigned number : {0u, 0x1234u, 0xABCDEF0u}) EXPECT_TRUE(is_replacement_name(replacement_name(number)));
  // Each of these breaks the shape in one way: a digit too few, a digit too many, another ending,
  // another first character, a letter past F, a small letter, and no "~" at all.
  for (std::string_view other : {"~000123.TMP", "~00012345.TMP", "~0001234.TXT", "-0001234.TMP", "~000123g.TMP",
                                 "~000123a.TMP", "0001234.TMP"}) {
    EXPECT_FALSE(is_replacement_name(other)) << other;
  }
}

// A new file's name: the run's own names in turn from its seed, past the ones other files
// hold, up to a hundred; a failure of the host ends the search at once.
TEST(File, ANewFileTakesTheFirstFreeNameOfTheRunsOwn) {
  // Returned only when the hundred tries are used up. Its number differs from the callback's
  // kDiskWriteError, so the table can tell the two endings apart.
  const Status all_taken(kAccessDenied, "open", "File exists");
  const struct {
    int taken;         // how many names in a row other files hold
    int fails_at;      // the try that fails, from 0; -1 for none
    int tries;         // how many names are tried
    std::string made;  // empty for a failure
    int error;
  } cases[] = {
      {0, -1, 1, "dir/~0000FFE.TMP", kOk},
      {3, -1, 4, "dir/~0001001.TMP", kOk},
      {1, 1, 2, "", kDiskWriteError},
      {99, -1, 100, "dir/~0001061.TMP", kOk},
      {100, -1, 100, "", kAccessDenied},
  };
  // The seed is 0xFFE, so with three names taken the tries are 0FFE, 0FFF, 1000 and 1001, and the
  // fourth is made. With 99 taken the last try is 0xFFE + 99 = 0x1061; with 100 taken that try
  // fails as well and all_taken comes back.
  for (const auto& c : cases) {
    std::vector<std::string> tried;
    auto make = [&](const std::string& path) -> NameTry {
      // Taken before the push_back, so that the first try is 0, as fails_at and taken count.
      const int index = static_cast<int>(tried.size());
      tried.push_back(path);
      if (index == c.fails_at) return {Status(kDiskWriteError, "open", "No space left on device")};
      // An empty status with the taken flag: a name in use is no failure of the host, and the
      // search goes on.
      return {{}, index < c.taken};
    };
    Result<std::string> made = make_new_file("dir/", 0xFFE, make, all_taken);
    SCOPED_TRACE(c.taken);
    EXPECT_EQ(static_cast<int>(tried.size()), c.tries);
    EXPECT_EQ(made, c.error);
    if (made.ok()) {
      EXPECT_EQ(*made, c.made);
    }
    // The first four characters are "dir/"; the shape is asked of the name alone.
    for (const std::string& path : tried) EXPECT_TRUE(is_replacement_name(path.substr(4))) << path;
  }
}

TEST(Attributes, ADirectoryIsReportedAsOne) {
  TempDir dir;
  write_file(dir / "plain", "x");
  std::filesystem::create_directory(dir / "folder");
  Result<std::uint8_t> folder = get_attributes(dir / "folder");
  ASSERT_TRUE(folder.ok()) << failure_text(folder.status());
  // Only the directory bit is compared, so other bits that the host reports for a folder or a file
  // do not matter.
  EXPECT_EQ(*folder & kDirectory, kDirectory);
  Result<std::uint8_t> plain = get_attributes(dir / "plain");
  ASSERT_TRUE(plain.ok()) << failure_text(plain.status());
  EXPECT_EQ(*plain & kDirectory, 0);
}

TEST(File, BytesGoThroughUntranslated) {
  TempDir dir;
  File file;
  ASSERT_EQ(file.open(dir / "out", OpenMode::create), kOk);
  // A lone line feed, a CR LF pair and 0x1A, the old end-of-file mark, are what a text mode would
  // change or stop at. The literal is split before "d" because the escape would otherwise take it
  // as a third hex digit.
  ASSERT_EQ(file.write("a\nb\r\nc\x1a" "d"), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(dir / "out"), "a\nb\r\nc\x1a" "d");
  ASSERT_EQ(file.open(dir / "out", OpenMode::read), kOk);
  char bytes[16];
  Result<std::size_t> count = file.read(bytes);
  ASSERT_TRUE(count.ok()) << failure_text(count.status());
  EXPECT_EQ(std::string(bytes, *count), "a\nb\r\nc\x1a" "d");
  // The first read took all eight bytes, so this one stands at the end: success with a count of 0,
  // not an error.
  count = file.read(bytes);
  ASSERT_TRUE(count.ok()) << failure_text(count.status());
  EXPECT_EQ(*count, 0u);
}

TEST(File, WrongModeAndClosedFileErrors) {
  TempDir dir;
  File file;
  char byte;
  EXPECT_EQ(file.close(), kFileNotOpen);
  EXPECT_EQ(file.read({&byte, 1}), kFileNotOpen);
  EXPECT_EQ(file.write("x"), kFileNotOpen);
  ASSERT_EQ(file.open(dir / "f", OpenMode::create), kOk);
  EXPECT_EQ(file.read({&byte, 1}), kFileNotOpenForInput);
  // Opened again without a close between: the new opening replaces the old one, and its mode
  // decides from here on.
  ASSERT_EQ(file.open(dir / "f", OpenMode::read), kOk);
  EXPECT_EQ(file.write("x"), kFileNotOpenForOutput);
  EXPECT_EQ(file.truncate(0), kFileNotOpenForOutput);
  EXPECT_EQ(file.close(), kOk);
  // The close above left nothing open, so a second one is an error and not a silent success.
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
  // The new text is shorter than the old on purpose: a file written over but not emptied would
  // read "todayrday's line".
  EXPECT_EQ(testkit::read_file(path), "today");
  Result<std::uint8_t> attributes = get_attributes(path);
  ASSERT_TRUE(attributes.ok()) << failure_text(attributes.status());
  EXPECT_TRUE(*attributes & kHidden);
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
  // The mark refuses only writing and removal; reading goes through, and the content shows that
  // the refused openings did not empty the file.
  EXPECT_EQ(file.open(path, OpenMode::read), kOk);
  EXPECT_EQ(testkit::read_file(path), "keep");
  EXPECT_EQ(file.close(), kOk);
  // With the mark off, the same remove_file succeeds, so the mark alone was the reason for the
  // refusal above.
  ASSERT_EQ(set_attributes(path, 0), kOk);
  EXPECT_EQ(remove_file(path), kOk);
}

TEST(File, AppendingGoesToTheEndSizeAndCuttingBack) {
  TempDir dir;
  write_file(dir / "mail", "old\r\n");
  File file;
  ASSERT_EQ(file.open(dir / "mail", OpenMode::append), kOk);
  Result<std::uint64_t> length = file.size();
  ASSERT_TRUE(length.ok()) << failure_text(length.status());
  EXPECT_EQ(*length, 5u);
  ASSERT_EQ(file.write("half a message"), kOk);
  // The 14 bytes just written made the file 19 long; the cut takes it back to the 5 it had at the
  // opening, as an undo of a failed append would.
  ASSERT_EQ(file.truncate(*length), kOk);
  {
    File other;  // another writer adds to the end meanwhile
    ASSERT_EQ(other.open(dir / "mail", OpenMode::append), kOk);
    ASSERT_EQ(other.write("BBS\r\n"), kOk);
  }
  // The other writer has made the file 10 bytes long. This write must go to the end as it is now:
  // at this file's own old position it would overwrite the BBS line or leave a gap.
  ASSERT_EQ(file.write("new\r\n"), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(dir / "mail"), "old\r\nBBS\r\nnew\r\n");
}

TEST(File, TwoOpeningsOfOneFileShareTheirIdentityAndAReadGoesOnFromASeek) {
  TempDir dir;
  write_file(dir / "INIT.SRV", "0123456789");
  // The same ten bytes as INIT.SRV, so that an identity drawn from content or length would wrongly
  // match.
  write_file(dir / "other", "0123456789");
  File settings, again, other;
  ASSERT_EQ(settings.open(dir / "INIT.SRV", OpenMode::read), kOk);
  ASSERT_EQ(again.open(dir / "init.srv", OpenMode::append), kOk);
  ASSERT_EQ(other.open(dir / "other", OpenMode::read), kOk);
  // The identities are asked while all three files are open, through different modes and a name in
  // another case; neither may change the answer.
  Result<FileIdentity> a = settings.identity(), b = again.identity(), c = other.identity();
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);
  Result<FileIdentity> named = identify(dir / "init.srv");
  ASSERT_TRUE(named.ok()) << failure_text(named.status());
  EXPECT_EQ(*named, *a);
  EXPECT_NE(identify(dir / "missing"), kOk);

  // Seven of the ten bytes are passed over, so a read with room for eight gets the last three.
  ASSERT_EQ(settings.seek(7), kOk);
  char block[8];
  Result<std::size_t> got = settings.read(block);
  ASSERT_TRUE(got.ok()) << failure_text(got.status());
  EXPECT_EQ(std::string(block, *got), "789");
  File closed;
  EXPECT_EQ(closed.identity(), kFileNotOpen);
  EXPECT_EQ(closed.seek(0), kFileNotOpen);
}

TEST(File, TheDateAndTimeGoThroughAReadOnlyOpening) {
  TempDir dir;
  write_file(dir / "dst", "b");
  File destination;
  ASSERT_EQ(destination.open(dir / "dst", OpenMode::read), kOk);
  // The nanoseconds are a whole number of 100 ns units, FILETIME's step; a finer value could not
  // come back equal on Windows.
  FileTime time{1041750240, 123456700};  // 2003-01-05 07:04, at FILETIME's precision
  ASSERT_EQ(destination.set_time(time), kOk);
  ASSERT_EQ(destination.close(), kOk);
  File again;
  // Read through a second opening, so that the time comes from the file itself and not from
  // anything the first File kept.
  ASSERT_EQ(again.open(dir / "dst", OpenMode::read), kOk);
  Result<FileTime> read_back = again.get_time();
  ASSERT_TRUE(read_back.ok()) << failure_text(read_back.status());
  EXPECT_EQ(*read_back, time);
}

TEST(File, ALockWaitsForTheHolderButNeverRefusesReaders) {
  TempDir dir;
  write_file(dir / "INIT.SRV", "F6ABC\r\n");
  File holder;
  ASSERT_EQ(holder.open(dir / "INIT.SRV", OpenMode::read), kOk);
  ASSERT_EQ(holder.lock(), kOk);
  // Atomic because the waiter writes it while this thread reads it.
  std::atomic<bool> locked{false};
  std::thread waiter([&] {
    File second;
    // An ASSERT that fails here leaves only the thread's function; locked then stays false, and
    // the last check of the test reports it.
    ASSERT_EQ(second.open(dir / "INIT.SRV", OpenMode::read), kOk);
    ASSERT_EQ(second.lock(), kOk);
    locked = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(locked) << "the second locker did not wait";
  File reader;  // the BBS reading its settings while a run holds the lock
  ASSERT_EQ(reader.open(dir / "INIT.SRV", OpenMode::read), kOk);
  char bytes[16];
  Result<std::size_t> count = reader.read(bytes);
  ASSERT_TRUE(count.ok()) << failure_text(count.status());
  EXPECT_EQ(std::string(bytes, *count), "F6ABC\r\n");
  // Closing gives up the lock. It must come before the join, or the waiter would wait for the lock
  // and this thread for the waiter.
  ASSERT_EQ(holder.close(), kOk);
  waiter.join();
  EXPECT_TRUE(locked);
}

// A station check asks whether a run holds the lock, and never waits for it.
TEST(File, TryLockIsRefusedWhileAnotherHoldsTheLockAndTakesItOnceFree) {
  TempDir dir;
  write_file(dir / "INIT.SRV", "F6ABC\r\n");
  File holder, asker;
  ASSERT_EQ(holder.open(dir / "INIT.SRV", OpenMode::read), kOk);
  ASSERT_EQ(asker.open(dir / "INIT.SRV", OpenMode::read), kOk);
  ASSERT_EQ(holder.lock(), kOk);
  EXPECT_EQ(asker.try_lock(), kLockViolation);
  // From here the parts change: the asker takes the freed lock, and the former holder, opened
  // anew, is refused. Both are in one process, so the lock has to belong to the opening and not to
  // the process.
  ASSERT_EQ(holder.close(), kOk);
  EXPECT_EQ(asker.try_lock(), kOk);
  ASSERT_EQ(holder.open(dir / "INIT.SRV", OpenMode::read), kOk);
  EXPECT_EQ(holder.try_lock(), kLockViolation) << "the lock taken by try_lock is held";
  EXPECT_EQ(File().try_lock(), kFileNotOpen);
}

TEST(File, ANewFileBesideAnotherTakesItsPlaceInOneStep) {
  TempDir dir;
  write_file(dir / "DEST", "old\r\n");
  File first, second;
  Result<std::string> first_made = first.create_beside(dir / "DEST");
  Result<std::string> second_made = second.create_beside(dir / "DEST");
  ASSERT_TRUE(first_made.ok() && second_made.ok());
  const std::string first_name = *first_made, second_name = *second_made;
  // Both files exist at once beside one destination, so the second search has to give a name other
  // than the first.
  EXPECT_NE(first_name, second_name);
  EXPECT_EQ(std::filesystem::path(first_name).parent_path(), std::filesystem::path(dir / "DEST").parent_path());
  ASSERT_EQ(second.close(), kOk);
  EXPECT_EQ(remove_file(second_name), kOk);

  // The order matters: the content is made durable and the file closed before it takes the name,
  // so that DEST never stands for bytes that a crash could still lose. Only then is the entry
  // itself synced.
  ASSERT_EQ(first.write("new\r\n"), kOk);
  ASSERT_EQ(first.sync(), kOk);
  ASSERT_EQ(first.close(), kOk);
  ASSERT_EQ(replace_file(first_name, dir / "DEST"), kOk);
  EXPECT_EQ(testkit::read_file(dir / "DEST"), "new\r\n");
  // The new file was moved, not copied: its own name is gone.
  EXPECT_FALSE(testkit::exists(first_name));
  EXPECT_EQ(sync_entry(dir / "DEST"), kOk);
  EXPECT_EQ(sync_file(dir / "DEST"), kOk);

  File none;
  EXPECT_EQ(none.create_beside(dir / "nodir/DEST"), kPathNotFound);
}

TEST(File, EntryKindOfAPlainFileAFolderAndNoFile) {
  TempDir dir;
  write_file(dir / "plain", "x");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(entry_kind(dir / "plain"), EntryKind::lone_file);
  // Neither this name nor the last one exists, but here the directory does, so a file could be
  // made; under "nodir" there is no place for one.
  EXPECT_EQ(entry_kind(dir / "missing"), EntryKind::none);
  EXPECT_EQ(entry_kind(dir / "folder"), EntryKind::directory);
  EXPECT_EQ(entry_kind(dir / "nodir/file"), EntryKind::unreachable);
}

TEST(FileName, OneNameWhateverTheCaseOfItsAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"DXNEWS.DAT", "dxnews.dat", true}, {"Init.Srv", "INIT.SRV", true}, {"file.tem", "file.tem", true},
      {"MAIL.IN", "MAIL.IN2", false},     {"\x82", "\x90", false},  // é and É of code page 437 are two names
      {"[", "{", false},                  {"", "", true},
      // The ends of the alphabet, and the codes just outside it in both cases.
      {"AZ", "az", true},                 {"jazz.dat", "JAZZ.DAT", true},
      {"@", "`", false},                  {"z", "Z", true},
  };
  // "[" and "{", like "@" and "`", lie 32 apart just as a capital and its small letter do, so a
  // folding that did not check for letters would make them one name.
  for (const Case& c : cases) EXPECT_EQ(same_file_name(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(Files, NameWithANulByteCannotBeOpened) {
  using namespace std::string_literals;
  EXPECT_TRUE(host_can_name("MAIL.IN"));
  EXPECT_TRUE(host_can_name("../mail/MAIL.IN"));
  // The s suffix keeps the length past the NUL. As plain literals these would end there: the first
  // would be "MA" and the second "MAIL.IN", names that the host can hold.
  for (const std::string& name : {"MA\0IL.IN"s, "MAIL.IN\0.BAK"s, "\0"s}) EXPECT_FALSE(host_can_name(name));
}

}  // namespace
}  // namespace dos
