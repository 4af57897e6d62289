#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;
using testkit::write_file;

// The mask drops the file type and keeps the permission, set-id and sticky bits. The struct starts
// zeroed, so a path that stat cannot reach gives 0 and not a stray value.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::string stored_attribute(const std::string& path) {
  char value[64];
  ssize_t got = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  return got < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(got));
}

// The listing opens a descriptor of its own and counts it too. That adds the same amount each
// time, so only the difference between two calls means something.
std::ptrdiff_t open_descriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

// In a directory of a few files a missing name is looked for by reading the directory, in one
// of thousands by looking up each spelling of the name: the answers are the same.
TEST(FindName, ExactNameWinsThenTheFirstMatchIgnoringCase) {
  for (int other_files : {0, 3000}) {
    SCOPED_TRACE(std::to_string(other_files) + " other files");
    TempDir dir;
    for (const char* name : {"DXLIST.DAT", "init.srv", "mixed.TXT", "Mixed.Txt", "exact", "EXACT", "file.tem", "FILE.tem"}) {
      write_file(dir / name, "");
    }
    for (int i = 0; i < other_files; ++i) write_file(dir / ("M" + std::to_string(100000 + i) + ".MSG"), "");
    mkdir((dir / "sub").c_str(), 0755);
    ASSERT_EQ(symlink("nowhere", (dir / "Link.To.Nothing").c_str()), 0);
    // Short names, whose other spellings are looked up one by one: a link to nothing is an
    // entry all the same, as written or under another spelling.
    ASSERT_EQ(symlink("nowhere", (dir / "Q").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "Ln").c_str()), 0);
    write_file(dir / "LN", "");
    struct Case {
      std::string asked, found;
    } cases[] = {
        {"DXLIST.DAT", "DXLIST.DAT"},  {"dxlist.dat", "DXLIST.DAT"}, {"INIT.SRV", "init.srv"},
        {"MIXED.txt", "Mixed.Txt"},    {"exact", "exact"},           {"EXACT", "EXACT"},
        {"Exact", "EXACT"},            {"missing", "missing"},       {"SUB/x", "SUB/x"},
        {"File.Tem", "FILE.tem"},      {"FILE.TEM", "FILE.tem"},     {"MAIL.IN", "MAIL.IN"},
        {"link.to.nothing", "Link.To.Nothing"},                      {"sub/NONE", "sub/NONE"},
        {"q", "Q"},                    {"Ln", "Ln"},                 {"ln", "LN"},
    };
    for (auto& c : cases) EXPECT_EQ(find_name(dir / c.asked), dir / c.found) << c.asked;
  }
}

TEST(File, NamesAreFoundWithoutRegardToCaseWhenOpeningAndCreating) {
  TempDir dir;
  write_file(dir / "INIT.SRV", "call");
  File file;
  ASSERT_EQ(file.open(dir / "init.srv", OpenMode::read), kOk);
  // Opens again without a close in between, so open must let go of the earlier opening. The new
  // text is shorter than the old: without emptying, "new" over "call" would leave "newl".
  ASSERT_EQ(file.open(dir / "Init.Srv", OpenMode::create), kOk);
  ASSERT_EQ(file.write("new"), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(dir / "INIT.SRV"), "new");
  EXPECT_FALSE(testkit::exists(dir / "Init.Srv"));
}

TEST(File, DeviceFaultsGiveDosErrorNumbers) {
  File full;
  // /dev/full opens normally and refuses each write with ENOSPC.
  ASSERT_EQ(full.open("/dev/full", OpenMode::append), kOk);
  EXPECT_EQ(full.write("x"), kDiskWriteError);
  EXPECT_EQ(full.sync(), kOk) << "a device that cannot sync is no failure";
  File memory;
  // The read starts at address 0 of the process, which is not mapped, so the read itself fails
  // although the opening succeeded.
  ASSERT_EQ(memory.open("/proc/self/mem", OpenMode::read), kOk);
  char byte;
  EXPECT_EQ(memory.read({&byte, 1}), kGeneralFailure);
}

// A check of the station opens what it reads this way: nothing may hold it up or feed it
// without end, and a read-only file still reads.
TEST(File, InspectingOpensRegularFilesAloneAndNeverWaits) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "INIT.SRV").c_str(), 0600), 0);
  write_file(dir / "MOTPAS.TXT", "ABC\r\n");
  ASSERT_EQ(::chmod((dir / "MOTPAS.TXT").c_str(), 0400), 0);
  File file;
  EXPECT_EQ(file.open(dir / "INIT.SRV", OpenMode::inspect), kAccessDenied) << "a FIFO without a writer";
  EXPECT_EQ(file.open("/dev/zero", OpenMode::inspect), kAccessDenied);
  EXPECT_EQ(file.open(dir.path(), OpenMode::inspect), kAccessDenied);
  ASSERT_EQ(file.open(dir / "motpas.txt", OpenMode::inspect), kOk);
  std::array<char, 8> block{};
  // The block holds 8 bytes and the file 5, so this is a short read: the count decides how much of
  // the block is compared.
  Result<std::size_t> got = file.read(block);
  ASSERT_TRUE(got.ok()) << failure_text(got.status());
  EXPECT_EQ(std::string(block.data(), *got), "ABC\r\n");
  EXPECT_EQ(file.write("x"), kFileNotOpenForOutput);
}

TEST(File, AMovedFileKeepsItsOpeningAndOneReplacedIsClosed) {
  TempDir dir;
  write_file(dir / "first", "1");
  write_file(dir / "second", "2");
  std::ptrdiff_t before = open_descriptors();
  {
    File first, second;
    ASSERT_EQ(first.open(dir / "first", OpenMode::read), kOk);
    ASSERT_EQ(second.open(dir / "second", OpenMode::read), kOk);
    File moved = std::move(first);
    EXPECT_FALSE(first.is_open());
    // Assigning over an open File must close what it held. Two descriptors were open; only the one
    // for "second" may remain, hence before + 1, and the byte read below shows that it is the
    // right one.
    moved = std::move(second);
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(open_descriptors(), before + 1) << "the file that was replaced is still open";
    char byte;
    Result<std::size_t> count = moved.read({&byte, 1});
    ASSERT_TRUE(count.ok()) << failure_text(count.status());
    EXPECT_EQ(std::string(&byte, *count), "2");
  }
  EXPECT_EQ(open_descriptors(), before);
}

TEST(File, AnOwnerOnlyFileIsCreatedWithMode0600WhateverTheUmask) {
  TempDir dir;
  mode_t old = umask(0);
  File file;
  ASSERT_EQ(file.open(dir / "open", OpenMode::create, Privacy::owner_only), kOk);
  // This umask takes away the owner's write bit as well: 0600 asked at creation would end as 0400.
  // Reaching 0600 takes setting the mode explicitly after the file is made.
  umask(0277);
  ASSERT_EQ(file.open(dir / "strict", OpenMode::create, Privacy::owner_only), kOk);
  umask(022);
  ASSERT_EQ(file.open(dir / "shared", OpenMode::create), kOk);
  umask(old);
  EXPECT_EQ(mode_of(dir / "open"), 0600u);
  EXPECT_EQ(mode_of(dir / "strict"), 0600u);
  EXPECT_EQ(mode_of(dir / "shared"), 0644u);
}

TEST(File, AnExistingFileKeepsItsModeWhenCreatedAnew) {
  TempDir dir;
  write_file(dir / "dest", "old content");
  chmod((dir / "dest").c_str(), 0640);
  File file;
  // Privacy counts only for a file that this call makes. Here the name exists, so the content goes
  // and 0640 stays.
  ASSERT_EQ(file.open(dir / "dest", OpenMode::create, Privacy::owner_only), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(mode_of(dir / "dest"), 0640u);
  EXPECT_EQ(testkit::read_file(dir / "dest"), "");
}

// A file of the run's own is never reached through another name: whatever a name led to keeps
// its bytes. Only a file that no other name shares is emptied where it stands.
TEST(File, MadeOwnThroughNoLinkAndReadBackFromAnOffset) {
  struct Case {
    const char* what;
    void (*make)(const std::string& dir);  // puts something under dir/own, beside dir/other
    bool same_file;                        // a lone file: emptied where it stands
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, false},
      {"a file of its own", [](const std::string& d) { write_file(d + "/own", "left over"); }, true},
      {"a symbolic link", [](const std::string& d) { std::filesystem::create_symlink("other", d + "/own"); }, false},
      {"a symbolic link to nothing", [](const std::string& d) { std::filesystem::create_symlink("gone", d + "/own"); }, false},
      {"a symbolic link that loops", [](const std::string& d) { std::filesystem::create_symlink("own", d + "/own"); }, false},
      {"a second name", [](const std::string& d) { std::filesystem::create_hard_link(d + "/other", d + "/own"); }, false},
      {"another spelling, a second name",
       [](const std::string& d) { std::filesystem::create_hard_link(d + "/other", d + "/OWN"); }, false},
      {"a FIFO", [](const std::string& d) { ::mkfifo((d + "/own").c_str(), 0600); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "other", "another role's bytes");
    c.make(dir.path());
    struct stat before {};
    ::lstat(find_name(dir / "own").c_str(), &before);
    File own;
    ASSERT_EQ(own.make_own(dir / "own"), kOk);
    ASSERT_EQ(own.write("the body\r\n"), kOk);
    std::array<char, 16> back{};
    Result<std::size_t> got = own.read_at(4, back);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::string(back.data(), *got), "body\r\n");
    EXPECT_EQ(testkit::read_file(dir / "other"), "another role's bytes");
    EXPECT_EQ(testkit::read_file(find_name(dir / "own")), "the body\r\n");
    struct stat after {};
    ASSERT_EQ(::lstat(find_name(dir / "own").c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_nlink, 1u);
    // A removed name's inode may be taken by the new file at once: only the lone file's is told.
    if (c.same_file) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
  TempDir dir;
  std::filesystem::create_directory(dir / "own");
  write_file(dir / "marked", "");
  ::chmod((dir / "marked").c_str(), 0444);
  File own;
  EXPECT_EQ(own.make_own(dir / "own"), kAccessDenied) << "a directory";
  EXPECT_EQ(own.make_own(dir / "marked"), kAccessDenied) << "a read-only file";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "own"));
}

TEST(File, TheDateAndTimeGoThroughAReadOnlyOpeningAtFullPrecision) {
  TempDir dir;
  write_file(dir / "src", "a");
  write_file(dir / "dst", "b");
  // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
  // time. Its nanoseconds would expose any rounding to seconds or coarser steps on the way.
  timespec past[2] = {{0, UTIME_OMIT}, {1041750240, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "src").c_str(), past, 0), 0);
  File source, destination;
  ASSERT_EQ(source.open(dir / "src", OpenMode::read), kOk);
  Result<FileTime> time = source.get_time();
  ASSERT_TRUE(time.ok()) << failure_text(time.status());
  EXPECT_EQ(*time, (FileTime{1041750240, 123456789}));
  ASSERT_EQ(destination.open(dir / "dst", OpenMode::read), kOk);
  ASSERT_EQ(destination.set_time(*time), kOk);
  ASSERT_EQ(destination.close(), kOk);
  struct stat info {};
  stat((dir / "dst").c_str(), &info);
  EXPECT_EQ(info.st_mtim.tv_sec, 1041750240);
  EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);
}

// The attribute byte of `path`; a failure to read it fails the test.
std::uint8_t attributes_of(const std::string& path) {
  Result<std::uint8_t> attributes = get_attributes(path);
  if (!attributes.ok()) ADD_FAILURE() << path << ": " << failure_text(attributes.status());
  return attributes.ok() ? *attributes : 0;
}

TEST(Attributes, HiddenSystemAndArchiveAreStoredAsSambaAndWineReadThem) {
  TempDir dir;
  std::string path = dir / "file";
  write_file(path, "");
  EXPECT_EQ(attributes_of(path), kArchive) << "a file without a stored byte";

  ASSERT_EQ(set_attributes(path, kHidden), kOk);
  EXPECT_EQ(stored_attribute(path), "0x2");
  EXPECT_EQ(attributes_of(path), kHidden);

  ASSERT_EQ(set_attributes(path, kArchive | kSystem), kOk);
  // 0x24 is archive (0x20) together with system (0x04). The hidden bit stored before is gone: a
  // set replaces the whole byte.
  EXPECT_EQ(stored_attribute(path), "0x24");

  // The length is given as 8 (three characters, the NUL, four of "junk"), since the bytes after
  // the NUL must be stored too.
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", "0x2\0junk", 8, 0), 0);
  EXPECT_EQ(attributes_of(path), kHidden) << "a NUL ends the stored text";

  // Samba puts its binary attribute record after the NUL: longer than the text by far.
  std::string samba = std::string("0x22", 5) + std::string(120, '\x01');
  // The 5 above takes in the NUL after "0x22", so 125 bytes are stored. 0x22 is archive (0x20)
  // with hidden (0x02).
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", samba.data(), samba.size(), 0), 0);
  EXPECT_EQ(attributes_of(path), kHidden | kArchive) << "a long stored value is read up to its NUL";
}

TEST(Attributes, ReadOnlyIsTheAbsenceOfWritePermission) {
  TempDir dir;
  std::string path = dir / "file";
  write_file(path, "");
  chmod(path.c_str(), 0664);
  ASSERT_EQ(set_attributes(path, kReadOnly | kHidden), kOk);
  // All three write bits go, not just the owner's. Read-only lives in the mode and hidden in the
  // stored attribute, and reading puts the two together.
  EXPECT_EQ(mode_of(path), 0444u);
  EXPECT_EQ(attributes_of(path), kReadOnly | kHidden);

  ASSERT_EQ(set_attributes(path, kArchive), kOk);
  // The group had write permission at first (0664) and does not regain it, because nothing records
  // which bits were cleared.
  EXPECT_EQ(mode_of(path), 0644u) << "the owner gets the write bit back";
  EXPECT_EQ(attributes_of(path), kArchive);

  EXPECT_EQ(set_attributes(dir / "missing", kArchive), kFileNotFound);
  EXPECT_EQ(get_attributes(dir / "missing"), kFileNotFound);
}

// A file with another name, or a name that is a link, is told apart from a file of its own:
// a writer that replaced it would leave the other name on the old content. A FIFO or a socket
// is told without being opened, which could wait for ever.
TEST(File, EntryKindTellsLinksDevicesAndPipesApart) {
  TempDir dir;
  write_file(dir / "plain", "x");
  ASSERT_EQ(::link((dir / "plain").c_str(), (dir / "hard").c_str()), 0);
  write_file(dir / "target", "x");
  ASSERT_EQ(::symlink("target", (dir / "soft").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "to_device").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir / "sock";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  const struct {
    std::string name;
    EntryKind kind;
  } cases[] = {
      {dir / "plain", EntryKind::shared_file}, {dir / "hard", EntryKind::shared_file},
      {dir / "soft", EntryKind::shared_file},  {dir / "target", EntryKind::lone_file},
      {"/dev/null", EntryKind::device},        {dir / "to_device", EntryKind::device},
      {dir / "fifo", EntryKind::pipe},         {dir / "sock", EntryKind::pipe},
      {dir / "dangling", EntryKind::shared_file}, {dir / "loop", EntryKind::loop},
      {dir / "loop/file", EntryKind::loop},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_kind(c.name), c.kind) << c.name;
}

TEST(File, ANewFileBesideAnotherIsForItsOwnerAloneUntilItTakesTheOthersMode) {
  TempDir dir;
  write_file(dir / "DEST", "old");
  ASSERT_EQ(::chmod((dir / "DEST").c_str(), 0640), 0);
  // With no umask to help, the 0600 below can come only from create_beside itself.
  mode_t old_mask = ::umask(0);
  File file;
  Result<std::string> created = file.create_beside(dir / "DEST");
  ::umask(old_mask);
  ASSERT_TRUE(created.ok()) << failure_text(created.status());
  EXPECT_EQ(mode_of(*created), 0600u);
  ASSERT_EQ(file.take_access_of(dir / "DEST"), kOk);
  EXPECT_EQ(mode_of(*created), 0640u);
}

// The cut of an undo: a file that another hand emptied meanwhile is never lengthened with NULs,
// and one past the file-size limit is still shortened.
TEST(FilesPosix, CutBackShortensAFileButNeverLengthensIt) {
  TempDir dir;
  const std::string path = dir / "MAIL.IN";
  write_file(path, std::string(100, 'x'));
  File file;
  ASSERT_EQ(file.open(path, OpenMode::append), kOk);
  Result<CutBack> cut = file.cut_back(60);
  ASSERT_TRUE(cut.ok()) << failure_text(cut.status());
  EXPECT_EQ(*cut, CutBack::cut);
  EXPECT_EQ(std::filesystem::file_size(path), 60u);
  std::filesystem::resize_file(path, 0);  // the importer empties it in place
  cut = file.cut_back(40);
  ASSERT_TRUE(cut.ok()) << failure_text(cut.status());
  EXPECT_EQ(*cut, CutBack::already_shorter);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  // The file-size limit that the cut lowered for its call is the process's own again.
  ASSERT_EQ(file.write(std::string(50, 'y')), kOk);
  EXPECT_EQ(std::filesystem::file_size(path), 50u);
  // Under a file-size limit that the file is already past (a service's hard limit, which the
  // process cannot raise), a cut still shortens it: in a child, which may lower its hard limit.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {20, 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    Result<CutBack> past = file.cut_back(30);
    ::_exit(!past.ok() ? 3 : *past != CutBack::cut ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(std::filesystem::file_size(path), 30u);
}

// The room a run makes before its first byte: blocks taken, the length unchanged; refused
// beyond the file-size limit (and not by its signal), to the byte; nothing to take on a device.
TEST(FilesPosix, ReserveTakesRoomWithinTheFileSizeLimitWithoutLengtheningTheFile) {
  TempDir dir;
  const std::string path = dir / "MAIL.IN";
  write_file(path, "x");
  File file;
  ASSERT_EQ(file.open(path, OpenMode::append), kOk);
  ASSERT_EQ(file.reserve(1, 64 * 1024), kOk);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 1);
  EXPECT_GE(info.st_blocks * 512, 64 * 1024);
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit lowered = before;
  lowered.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  const Status at_the_limit = file.reserve(1, 99999);
  const Status past_it = file.reserve(1, 100000);
  ::setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(at_the_limit, kOk);
  EXPECT_NE(past_it, kOk);
  File device;
  ASSERT_EQ(device.open("/dev/null", OpenMode::append), kOk);
  EXPECT_EQ(device.reserve(0, 64 * 1024), kOk);
}

}  // namespace
}  // namespace dos
