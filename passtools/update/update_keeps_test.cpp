// What a destination keeps across update's nightly replacement: its access list and extended
// attributes on ext4; and on the file systems a station moved from DOS really has (a FAT or
// exFAT stick), a run that ends 0 and says in its log line what the volume could not keep.

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "passtools/test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/fuse_volume.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using passtools_test::kSunday;
using testkit::visible;

const std::string kAccessList = "system.posix_acl_access";
const std::string kNote = "user.station-note";

std::optional<std::string> attribute(const std::string& path, const std::string& name) {
  std::string value(256, '\0');
  const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (got < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(got));
  return value;
}

ino_t inode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

std::set<std::string> new_files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("~")) names.insert(entry.path().filename());
  }
  return names;
}

std::string days_line() { return passtools_test::shifted_on(kSunday, "Password") + "\r\n"; }

// Yesterday's destination as a station keeps it: written by update, then given to a second
// user by an access list, and marked by an attribute of the station's own.
void set_up_station(const testkit::TempDir& dir) {
  testkit::write_file(dir / "SRC", "Password\r\n");
  ASSERT_EQ(testkit::run("update", {"SRC", "DST"}, passtools_test::pinned(dir, kSunday.fake_time)).status, 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // so that the second user reaches the file
  const testkit::RunResult acl = testkit::run_command({"setfacl", "-m", "u:nobody:r", dir / "DST"});
  ASSERT_EQ(acl.status, 0) << acl << "(setfacl is Debian's acl package)";
  ASSERT_EQ(::setxattr((dir / "DST").c_str(), kNote.c_str(), "kept", 4, 0), 0);
}

testkit::RunResult read_as_nobody(const std::string& path) {
  return testkit::run_command({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "cat", path});
}

TEST(UpdateKeeps, TheDestinationsAccessListAndAttributesAcrossTheReplacement) {
  TESTKIT_POSIX_ONLY("access lists and extended attributes of the host");
  testkit::TempDir dir;
  set_up_station(dir);
  const std::optional<std::string> access_list = attribute(dir / "DST", kAccessList);
  ASSERT_TRUE(access_list);
  ASSERT_EQ(read_as_nobody(dir / "DST").status, 0) << "the second user reads yesterday's file";
  const ino_t yesterday = inode_of(dir / "DST");

  const testkit::RunResult result = testkit::run("update", {"SRC", "DST"}, passtools_test::pinned(dir, kSunday.fake_time));
  ASSERT_EQ(result.status, 0) << result;
  EXPECT_NE(inode_of(dir / "DST"), yesterday) << "the destination was not replaced by a new file";
  EXPECT_EQ(attribute(dir / "DST", kAccessList), access_list);
  EXPECT_EQ(attribute(dir / "DST", kNote), std::optional<std::string>("kept"));
  const testkit::RunResult second_user = read_as_nobody(dir / "DST");
  EXPECT_EQ(second_user.status, 0) << second_user;
  EXPECT_EQ(visible(second_user.out), visible(days_line()));
}

TEST(UpdateKeeps, AnAttributeThatCannotBeCopiedFailsTheRunWithTheDestinationAsItWas) {
  TESTKIT_POSIX_ONLY("access lists and extended attributes of the host");
  TESTKIT_NEEDS_FAULT_INJECTION();
  testkit::TempDir dir;
  set_up_station(dir);
  const std::string yesterday = testkit::read_file(dir / "DST");
  const std::optional<std::string> access_list = attribute(dir / "DST", kAccessList);
  const ino_t file = inode_of(dir / "DST");
  testkit::write_file(dir / "SRC", "Another\r\n");

  for (const char* error : {"ENOSPC", "EIO"}) {
    SCOPED_TRACE(error);
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null",
                                        "-e", std::string("inject=fsetxattr:error=") + error};
    for (const auto& word : testkit::program_command("update")) command.push_back(word);
    command.insert(command.end(), {"SRC", "DST"});
    testkit::RunOptions options;
    options.cwd = dir.path();
    const testkit::RunResult result = testkit::run_command(command, options);
    EXPECT_NE(result.status, 0) << result;
    EXPECT_NE(result.out.find("Runtime error"), std::string::npos) << result;
    EXPECT_EQ(visible(testkit::read_file(dir / "DST")), visible(yesterday));
    EXPECT_EQ(inode_of(dir / "DST"), file);
    EXPECT_EQ(attribute(dir / "DST", kAccessList), access_list);
    EXPECT_EQ(new_files_in(dir.path()), std::set<std::string>{});
  }
}

// A run on a volume without owners, modes or extended attributes ends 0 with the day's line
// in place, new or replaced, and its log line says what the volume could not keep.
void expect_kept_as_far_as_the_volume_can(testkit::VolumeKind kind) {
  testkit::FuseVolume volume(kind);
  TESTKIT_NEEDS_VOLUME(volume);
  testkit::write_file(volume / "SRC", "Password\r\n");
  testkit::LogSocket log;
  testkit::RunOptions options;
  options.cwd = volume.path();
  options.fake_time = kSunday.fake_time;
  options.log = &log;
  for (const char* run : {"new", "replaced"}) {
    SCOPED_TRACE(run);
    const testkit::RunResult result = testkit::run("update", {"SRC", "DST"}, options);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(visible(testkit::read_file(volume / "DST")), visible(days_line()));
    const auto lines = log.messages();
    ASSERT_FALSE(lines.empty()) << result;
    EXPECT_EQ(lines.back().severity, passtools_test::kWarning) << lines.back().text;
    EXPECT_NE(lines.back().text.find(": the day's line written, the hidden mark could not be set: the file system has none"),
              std::string::npos)
        << lines.back().text;
    EXPECT_EQ(new_files_in(volume.path()), std::set<std::string>{});
  }
}

TEST(UpdateKeeps, OnFatWhatTheVolumeCannotKeepIsSaidNotFailed) {
  TESTKIT_POSIX_ONLY("Wine keeps the hidden mark as an extended attribute, which the volume lacks");
  TESTKIT_NEEDS_LOG_SOCKET();
  expect_kept_as_far_as_the_volume_can(testkit::VolumeKind::fat);
}

TEST(UpdateKeeps, OnExfatWhatTheVolumeCannotKeepIsSaidNotFailed) {
  TESTKIT_POSIX_ONLY("Wine keeps the hidden mark as an extended attribute, which the volume lacks");
  TESTKIT_NEEDS_LOG_SOCKET();
  expect_kept_as_far_as_the_volume_can(testkit::VolumeKind::exfat);
}

// A security label that only root may set (a file capability, here) cannot go with the new file
// of a nightly run under the station's own user: that run still ends 0, its log line silent
// about it, as `cp --preserve=all` leaves such a label behind.
TEST(UpdateKeeps, ALabelOnlyRootMaySetIsLeftBehindWithoutAWord) {
  TESTKIT_POSIX_ONLY("file capabilities and users of the host");
  TESTKIT_NEEDS_LOG_SOCKET();
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  testkit::TempDir dir;
  testkit::write_file(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "DST", "yesterday\r\n");
  for (const std::string& path : {dir.path(), dir / "SRC", dir / "DST"}) {
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // VFS_CAP_REVISION_2, CAP_NET_RAW permitted, little-endian as the kernel keeps it.
  const unsigned char capability[20] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x20};
  ASSERT_EQ(::setxattr((dir / "DST").c_str(), "security.capability", capability, sizeof capability, 0), 0)
      << "root sets a file capability";
  std::vector<std::string> command = testkit::program_command_as_nobody("update");
  command.insert(command.end(), {"SRC", "DST"});
  testkit::LogSocket log;
  ASSERT_EQ(::chmod(std::filesystem::path(log.path()).parent_path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(log.path().c_str(), 0666), 0);  // for the station's user to send to
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.log = &log;
  const testkit::RunResult result = testkit::run_command(command, options);
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(testkit::read_file(dir / "DST").size(), days_line().size());
  EXPECT_EQ(attribute(dir / "DST", "security.capability"), std::nullopt);
  const auto lines = log.messages();
  ASSERT_FALSE(lines.empty()) << result;
  EXPECT_EQ(lines.back().text.find("could not be kept"), std::string::npos) << lines.back().text;
}

}  // namespace
