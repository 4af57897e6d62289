// update run as the operator runs it, in a fresh directory with short relative names.

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dos/files.h"
#include "passtools/test_support.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using passtools_test::kSourceTime;
using passtools_test::kSunday;
using testkit::visible;

const std::string kUpdateCreditAndUsage =
    "UPDATE : copie du jour du fichier de mots de passe\r\n"
    "Erreur, Syntaxe = UPDATE fichier1 fichier2\r\n";
const std::string kNotFound = "sourcename non trouve\r\n";

// A source date and time long before any run, to the nanosecond (in the 100 ns steps that
// Windows keeps, so that the Windows build is held to it too).

testkit::RunResult update(const testkit::TempDir& dir, const std::vector<std::string>& args) {
  return testkit::run("update", args, passtools_test::pinned(dir, kSunday.fake_time));
}

void write_source(const std::string& path, const std::string& content) {
  testkit::write_file(path, content);
  timespec times[2] = {kSourceTime, kSourceTime};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct stat stat_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

bool same_time(const struct stat& info, const timespec& time) {
  return info.st_mtim.tv_sec == time.tv_sec && info.st_mtim.tv_nsec == time.tv_nsec;
}

int attributes_of(const std::string& path) {
  const dos::Result<std::uint8_t> read = dos::get_attributes(path);
  EXPECT_TRUE(read.ok()) << path << ": " << dos::failure_text(read.status());
  const std::uint8_t attributes = read.ok() ? *read : 0;
  return attributes;
}

std::set<std::string> names_in(const testkit::TempDir& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

std::string shifted_line(const std::string& line) {
  return passtools_test::shifted_on(kSunday, line) + "\r\n";
}

// The destination as a complete run leaves it: the day's line, the source's time, hidden.
void expect_complete(const std::string& path, const std::string& line) {
  EXPECT_EQ(testkit::read_file(path), shifted_line(line)) << visible(testkit::read_file(path));
  EXPECT_TRUE(same_time(stat_of(path), kSourceTime)) << path;
  EXPECT_EQ(attributes_of(path), dos::kHidden) << path;
}

TEST(Update, WritesTheDaysLineHiddenWithTheSourcesTime) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\nsecond line\r\n");
  auto result = update(dir, {"SRC", "DST", "THIRD"});  // the third is ignored
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(result.out, "") << result;
  expect_complete(dir / "DST", "Password");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "DST"}));
  // The source is only read.
  EXPECT_EQ(testkit::read_file(dir / "SRC"), "Password\r\nsecond line\r\n");
  EXPECT_TRUE(same_time(stat_of(dir / "SRC"), kSourceTime));
}

TEST(Update, WritesTheDaysLinePastTheEndOfA32BitClock) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  const passtools_test::PinnedDay& day = passtools_test::kAfter2038;
  auto result = testkit::run("update", {"SRC", "DST"}, passtools_test::pinned(dir, day.fake_time));
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(visible(testkit::read_file(dir / "DST")), visible(passtools_test::shifted_on(day, "Password") + "\r\n"));
}

TEST(Update, NewDestinationIsForItsOwnerAloneAndAnOldOneKeepsItsMode) {
  TESTKIT_POSIX_ONLY("file modes");
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  mode_t old_mask = umask(0);
  auto result = update(dir, {"SRC", "NEW"});
  testkit::write_file(dir / "OLD", "old\r\n");
  chmod((dir / "OLD").c_str(), 0640);
  auto again = update(dir, {"SRC", "OLD"});
  umask(old_mask);
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(stat_of(dir / "NEW").st_mode & 07777, 0600u);
  EXPECT_EQ(again.status, 0) << again;
  EXPECT_EQ(stat_of(dir / "OLD").st_mode & 07777, 0640u);
}

TEST(Update, NoArgumentsGiveTheUsageAndWorkOnTheDefaultNames) {
  testkit::TempDir dir;
  write_source(dir / "MOTPAS.TXT", "Password\r\n");
  auto result = update(dir, {});
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(result.out, kUpdateCreditAndUsage) << result;
  expect_complete(dir / "MOTDEPASSEDUJOUR.TXT", "Password");
}

TEST(Update, NoArgumentsAndNoDefaultSource) {
  testkit::TempDir dir;
  auto result = update(dir, {});
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(result.out, kUpdateCreditAndUsage + kNotFound) << result;
  EXPECT_TRUE(names_in(dir).empty());
}

TEST(Update, OneArgumentCreatesChangesAndHidesNothing) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  write_source(dir / "MOTDEPASSEDUJOUR.TXT", "left alone\r\n");
  auto result = update(dir, {"SRC"});
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(result.out, kUpdateCreditAndUsage) << result;  // the shifted line nowhere
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "MOTDEPASSEDUJOUR.TXT"}));
  for (const char* name : {"SRC", "MOTDEPASSEDUJOUR.TXT"}) {
    EXPECT_TRUE(same_time(stat_of(dir / name), kSourceTime)) << name;
    EXPECT_EQ(attributes_of(dir / name), dos::kArchive) << name;
  }
  EXPECT_EQ(testkit::read_file(dir / "MOTDEPASSEDUJOUR.TXT"), "left alone\r\n");

  auto missing = update(dir, {"NONE"});
  EXPECT_EQ(missing.status, 1) << missing;
  EXPECT_EQ(missing.out, kNotFound) << missing;
}

TEST(Update, SourceThatCannotBeOpenedChangesNothing) {
  testkit::TempDir dir;
  testkit::write_file(dir / "DST", "kept\r\n");
  mkdir((dir / "DIR").c_str(), 0755);
  for (const char* source : {"NONE", "DIR", "none/SRC"}) {
    auto result = update(dir, {source, "DST"});
    EXPECT_EQ(result.status, 1) << source << result;
    EXPECT_EQ(result.out, kNotFound) << result;
    EXPECT_EQ(testkit::read_file(dir / "DST"), "kept\r\n");
    EXPECT_EQ(attributes_of(dir / "DST"), dos::kArchive);
  }
}

TEST(Update, DestinationThatCannotBeCreatedIsRefusedAfterTheSourceIsRead) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  mkdir((dir / "DIR").c_str(), 0755);
  for (const char* destination : {"none/DST", "DIR", "SRC/DST"}) {
    auto result = update(dir, {"SRC", destination});
    EXPECT_EQ(result.status, 1) << destination << result;
    EXPECT_EQ(result.out, kNotFound) << result;
  }
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "DIR"}));
  EXPECT_EQ(testkit::read_file(dir / "SRC"), "Password\r\n");
}

TEST(Update, HiddenOrReadOnlyDestinationIsWrittenAnew) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "HID", "yesterday\r\n");
  ASSERT_EQ(dos::set_attributes(dir / "HID", dos::kHidden), 0);
  testkit::write_file(dir / "RO", "read only\r\n");
  ASSERT_EQ(dos::set_attributes(dir / "RO", dos::kReadOnly | dos::kArchive), 0);
  for (const char* destination : {"HID", "RO"}) {
    auto result = update(dir, {"SRC", destination});
    EXPECT_EQ(result.status, 0) << destination << result;
    expect_complete(dir / destination, "Password");  // neither read-only nor archive
  }
  // Run again on the same day: the same content.
  auto again = update(dir, {"SRC", "HID"});
  EXPECT_EQ(again.status, 0) << again;
  expect_complete(dir / "HID", "Password");
}

// Another name of the destination (a hard link, a symbolic link) sees the day's line too: such
// a destination is written where it stands, not replaced by a file of its own.
TEST(Update, DestinationThatAnotherNameSharesIsWrittenWhereItStands) {
  TESTKIT_POSIX_ONLY("hard and symbolic links");
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "HARD", "yesterday\r\n");
  ASSERT_EQ(link((dir / "HARD").c_str(), (dir / "SHARED").c_str()), 0);
  testkit::write_file(dir / "TARGET", "yesterday\r\n");
  ASSERT_EQ(symlink("TARGET", (dir / "LINK").c_str()), 0);
  for (const char* destination : {"HARD", "LINK"}) {
    auto result = update(dir, {"SRC", destination});
    EXPECT_EQ(result.status, 0) << destination << result;
  }
  expect_complete(dir / "SHARED", "Password");
  EXPECT_EQ(stat_of(dir / "HARD").st_nlink, 2u);
  expect_complete(dir / "TARGET", "Password");
  struct stat link_info {};
  ASSERT_EQ(lstat((dir / "LINK").c_str(), &link_info), 0);
  EXPECT_TRUE(S_ISLNK(link_info.st_mode));
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "HARD", "SHARED", "TARGET", "LINK"}));
}

// A new destination holds the day's password: its owner's alone, readable and writable,
// whatever the umask lets others have or takes from the owner.
TEST(Update, NewDestinationIsItsOwnersAloneWhateverTheUmask) {
  TESTKIT_POSIX_ONLY("file modes");
  for (mode_t run_mask : {0000, 0777}) {
    SCOPED_TRACE(run_mask);
    testkit::TempDir dir;
    write_source(dir / "SRC", "Password\r\n");
    const mode_t mask = umask(run_mask);
    auto result = update(dir, {"SRC", "DST"});
    umask(mask);
    EXPECT_EQ(result.status, 0) << result;
    expect_complete(dir / "DST", "Password");
    EXPECT_EQ(stat_of(dir / "DST").st_mode & 07777, 0600u);
  }
}

// A link to no file yet is written where it stands too: the writing makes its target, which
// holds the day's password and so is its owner's alone, whatever the umask lets others have.
TEST(Update, LinkToNoFileYetMakesItsTargetForItsOwnerAlone) {
  TESTKIT_POSIX_ONLY("symbolic links and file modes");
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  ASSERT_EQ(symlink("TARGET", (dir / "LINK").c_str()), 0);
  const mode_t mask = umask(0);
  auto result = update(dir, {"SRC", "LINK"});
  umask(mask);
  EXPECT_EQ(result.status, 0) << result;
  expect_complete(dir / "TARGET", "Password");
  EXPECT_EQ(stat_of(dir / "TARGET").st_mode & 07777, 0600u);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "LINK", "TARGET"}));
}

// A user who may write the destination but make no file in its directory, or may make one but
// not put it in the place of another's destination (a sticky directory), still gets the day's
// line, written where it stands.
TEST(Update, DestinationInADirectoryThatRefusesTheNewFileIsWrittenWhereItStands) {
  TESTKIT_POSIX_ONLY("users and file modes");
  for (mode_t directory_mode : {0755, 01777}) {
    SCOPED_TRACE(directory_mode);
    testkit::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), directory_mode), 0);
    write_source(dir / "SRC", "Password\r\n");
    testkit::write_file(dir / "DST", "yesterday\r\n");
    ASSERT_EQ(chmod((dir / "DST").c_str(), 0666), 0);
    std::vector<std::string> command = testkit::program_command_as_nobody("update");
    command.insert(command.end(), {"SRC", "DST"});
    // On the real clock: libfaketime's shared memory is refused to another user.
    testkit::RunOptions options;
    options.cwd = dir.path();
    auto result = testkit::run_command(command, options);
    EXPECT_EQ(result.status, 0) << result;
    const std::string written = testkit::read_file(dir / "DST");
    EXPECT_EQ(written.size(), shifted_line("Password").size()) << visible(written);
    EXPECT_TRUE(written.ends_with("\r\n")) << visible(written);
    EXPECT_EQ(attributes_of(dir / "DST") & dos::kHidden, dos::kHidden);
    EXPECT_EQ(stat_of(dir / "DST").st_uid, 0u) << "the destination was replaced, not written";
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "DST"}));
  }
}

// Written over its own source, the day's line would be the next day's source, and every later
// day's password wrong: refused under whatever name leads there, the source as it was.
TEST(Update, SourceAsItsOwnDestinationIsRefusedUnderAnyName) {
  testkit::TempDir dir;
  const std::string source = "Password\r\nsecond line\r\n";
  write_source(dir / "PW", source);
  std::vector<std::string> names = {"pw"};  // the same file, found without regard to case
  if (!testkit::windows_programs()) {
    std::filesystem::create_symlink("PW", dir / "LINK");
    std::filesystem::create_hard_link(dir / "PW", dir / "SECOND");
    names.insert(names.end(), {"LINK", "SECOND"});
  }
  const std::set<std::string> before = names_in(dir);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto result = update(dir, {"PW", name});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, kNotFound);
    EXPECT_EQ(visible(testkit::read_file(dir / "PW")), visible(source));
    EXPECT_EQ(names_in(dir), before);
  }
}

TEST(Update, FirstLineIsCutAndNamesAreCut) {
  testkit::TempDir dir;
  const std::string long_source(40, 'S'), long_destination(40, 'D');
  write_source(dir / std::string(30, 'S'), std::string(300, 'a') + "\r\n");
  write_source(dir / "EMPTY", "");
  write_source(dir / "EOF", "ab\x1a" "cd\r\n");
  auto result = update(dir, {long_source, long_destination});
  EXPECT_EQ(result.status, 0) << result;
  expect_complete(dir / std::string(30, 'D'), std::string(255, 'a'));
  auto empty = update(dir, {"EMPTY", "E"});
  EXPECT_EQ(empty.status, 0) << empty;
  expect_complete(dir / "E", "");
  auto end_mark = update(dir, {"EOF", "F"});
  EXPECT_EQ(end_mark.status, 0) << end_mark;
  expect_complete(dir / "F", "ab");
}

TEST(Update, ReadErrorOnTheSourceEndsWithTheReport) {
  testkit::TempDir dir;
  auto result = update(dir, {"/proc/self/mem", "DST"});
  const int error = passtools_test::host_read_fault();
  EXPECT_EQ(result.status, error) << result;
  EXPECT_TRUE(std::regex_match(result.out, std::regex("Runtime error " + std::to_string(error) +
                                                      " at passtools/common/password_line\\.cpp:[0-9]+\\.\r\n")))
      << result;
  EXPECT_TRUE(names_in(dir).empty());
}

TEST(Update, WriteErrorOnTheDestinationEndsWithTheReport) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  ASSERT_EQ(symlink("/dev/full", (dir / "FULL").c_str()), 0);  // every write: no space
  auto result = update(dir, {"SRC", "FULL"});
  EXPECT_EQ(result.status, 101) << result;
  EXPECT_TRUE(std::regex_match(result.out,
                               std::regex("Runtime error 101 at passtools/update/destination\\.cpp:[0-9]+\\.\r\n")))
      << result;
}

// A file-size limit (ulimit -f, a service's LimitFSIZE) is a failed write like a full disk,
// not a death by SIGXFSZ halfway through the destination. The destination keeps the line it
// held, or stays missing, and no half-written copy is left beside it.
TEST(Update, FileSizeLimitEndsWithTheWriteErrorReportAndLeavesTheDestination) {
  TESTKIT_POSIX_ONLY("resource limits");
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "OLD", "yesterday's line\r\n");
  testkit::RunOptions options = passtools_test::pinned(dir, kSunday.fake_time);
  options.file_size_limit = 4;
  for (const char* destination : {"NEW", "OLD"}) {
    auto result = testkit::run("update", {"SRC", destination}, options);
    EXPECT_EQ(result.status, 101) << destination << result;
    EXPECT_TRUE(std::regex_match(result.out,
                                 std::regex("Runtime error 101 at passtools/update/destination\\.cpp:[0-9]+\\.\r\n")))
        << result;
  }
  EXPECT_EQ(testkit::read_file(dir / "OLD"), "yesterday's line\r\n");
  EXPECT_EQ(attributes_of(dir / "OLD"), dos::kArchive);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "OLD"}));
}

// A run that fails leaves yesterday's destination as it found it: its line, its mode, its
// hidden and read-only marks. (The DOS program cleared the marks before anything else, so a
// failed run left the file visible and writable.)
TEST(Update, FailedRunLeavesTheDestinationsBytesModeAndMarks) {
  TESTKIT_POSIX_ONLY("resource limits and file modes");
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "OLD", "yesterday's line\r\n");
  ASSERT_EQ(chmod((dir / "OLD").c_str(), 0640), 0);
  ASSERT_EQ(dos::set_attributes(dir / "OLD", dos::kHidden | dos::kReadOnly), 0);
  const mode_t mode = stat_of(dir / "OLD").st_mode & 07777;
  ASSERT_EQ(mode, 0440u);
  testkit::RunOptions options = passtools_test::pinned(dir, kSunday.fake_time);
  options.file_size_limit = 5;
  auto result = testkit::run("update", {"SRC", "OLD"}, options);
  EXPECT_EQ(result.status, 101) << result;
  EXPECT_EQ(testkit::read_file(dir / "OLD"), "yesterday's line\r\n");
  EXPECT_EQ(stat_of(dir / "OLD").st_mode & 07777, mode);
  EXPECT_EQ(attributes_of(dir / "OLD"), dos::kHidden | dos::kReadOnly);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "OLD"}));
}

// A directory named as the destination is refused and left without a mark of its own.
TEST(Update, DirectoryAsDestinationIsRefusedAndGetsNoAttribute) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  ASSERT_EQ(mkdir((dir / "DIR").c_str(), 0755), 0);
  auto result = update(dir, {"SRC", "DIR"});
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(result.out, kNotFound) << result;
  // Where both builds keep the attribute byte, on the host's side.
  EXPECT_LT(getxattr((dir / "DIR").c_str(), "user.DOSATTRIB", nullptr, 0), 0);
  EXPECT_EQ(stat_of(dir / "DIR").st_mode & 07777, 0755u);
}

// A FIFO (or a socket) would hold the run in its opening for ever, and a link that loops leads
// to no file: each is refused at once, and left as it is.
TEST(Update, FifoSocketOrLoopingLinkDestinationIsRefusedAtOnce) {
  TESTKIT_POSIX_ONLY("FIFOs, sockets and symbolic links");
  testkit::TempDir dir;
  write_source(dir / "SRC", "Password\r\n");
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir / "SOCK";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);
  ASSERT_EQ(symlink("LOOP2", (dir / "LOOP").c_str()), 0);
  ASSERT_EQ(symlink("LOOP", (dir / "LOOP2").c_str()), 0);
  for (const char* destination : {"FIFO", "SOCK", "LOOP"}) {
    SCOPED_TRACE(destination);
    testkit::RunOptions options = passtools_test::pinned(dir, kSunday.fake_time);
    options.timeout = std::chrono::seconds(5);
    const auto started = std::chrono::steady_clock::now();
    auto result = testkit::run("update", {"SRC", destination}, options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, kNotFound) << result;
  }
  struct stat info {};
  ASSERT_EQ(lstat((dir / "FIFO").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_LT(getxattr((dir / "FIFO").c_str(), "user.DOSATTRIB", nullptr, 0), 0);
  for (const char* link : {"LOOP", "LOOP2"}) {
    ASSERT_EQ(lstat((dir / link).c_str(), &info), 0) << link;
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
  }
  EXPECT_EQ(std::filesystem::read_symlink(dir / "LOOP"), "LOOP2");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SRC", "FIFO", "SOCK", "LOOP", "LOOP2"}));
}

TEST(Update, ConsoleWriteErrorEndsTheRunBeforeAnyFileIsTouched) {
  testkit::TempDir dir;
  write_source(dir / "MOTPAS.TXT", "Password\r\n");
  auto result = passtools_test::run_with_full_output(dir, "update", {});
  EXPECT_EQ(result.status, 101) << result;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"MOTPAS.TXT"}));
}

TEST(Update, ReltakAnswersFromTheLineUpdateWrote) {
  testkit::TempDir dir;
  write_source(dir / "SRC", "Sesame, open\r\n");
  auto run = update(dir, {"SRC", "DST"});
  ASSERT_EQ(run.status, 0) << run;
  const std::string written = testkit::read_file(dir / "DST");
  auto answer = testkit::run("reltak", {"SRC", "12-103$a01"}, passtools_test::pinned(dir, kSunday.fake_time));
  EXPECT_EQ(answer.status, 0) << answer;
  const std::string expected = {written[11], '?', written[2], written[9], written[0]};
  EXPECT_EQ(answer.out, "\r\nR\x82ponse de RELTAK\r\n" + expected) << answer;
}

// The default names are kept one code lower each: a look at the program shows neither.
TEST(Update, DefaultNamesDoNotShowInTheProgram) {
  const std::string program = testkit::read_file(testkit::program_command("update").back());
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.find("MOTPAS.TXT"), std::string::npos);
  EXPECT_EQ(program.find("MOTDEPASSEDUJOUR.TXT"), std::string::npos);
  EXPECT_NE(program.find("LNSO@R-SWS"), std::string::npos);
}

}  // namespace
