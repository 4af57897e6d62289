// The BBS's importer empties the mail-in file in place, without a lock, every few milliseconds,
// while the runs of several stations that share the file fail for want of room (a file-size
// limit, a small file system filled up) or on an I/O error after their room was made: what the
// importer takes must be bytes that the runs wrote, never the NUL bytes of a cut that
// lengthened the file it had just emptied.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace station_test;

constexpr int kStations = 8;
constexpr int kRounds = 60;
constexpr std::uint64_t kFileSizeLimit = 600000;
// A run of the big list needs about 1.7 MB: the file system holds one such run at a time.
constexpr const char* kFileSystemSize = "size=2m";

// What the importer took, and how the runs ended; written through a pipe by the child that
// owns the mount namespace.
struct Outcome {
  std::uint64_t taken = 0;       // bytes the importer took
  std::uint64_t nul_bytes = 0;
  std::uint64_t other_control = 0;  // bytes below 32 other than CR and LF
  int imports = 0;               // imports that found bytes
  int delivered = 0;
  int failed = 0;
  int unexpected = 0;            // a run that ended neither 0 nor 1
  char error[200] = {};
};

void note(Outcome& outcome, const std::string& error) {
  if (outcome.error[0] == '\0') std::snprintf(outcome.error, sizeof outcome.error, "%s", error.c_str());
}

void count_bytes(const std::string& bytes, Outcome& outcome) {
  outcome.taken += bytes.size();
  if (!bytes.empty()) ++outcome.imports;
  for (char c : bytes) {
    if (c == '\0') ++outcome.nul_bytes;
    else if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') ++outcome.other_control;
  }
}

// Takes what the file holds and empties it in place, as an importer without a lock does.
void import_once(const std::string& path, Outcome& outcome) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  std::string bytes;
  char block[65536];
  for (;;) {
    ssize_t got = ::read(fd, block, sizeof block);
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  if (::ftruncate(fd, 0) != 0) note(outcome, "the importer could not empty the file");
  ::close(fd);
  count_bytes(bytes, outcome);
}

// Writes a station whose INIT.SRV names the shared mail-in file.
void make_station(const std::string& dir, const std::string& mail_in, const std::string& members) {
  std::filesystem::create_directory(dir);
  testkit::write_file(dir + "/INIT.SRV", settings_text("LA1B.#SOR.NOR.EU", mail_in));
  testkit::write_file(dir + "/DXNEWS.DAT", dos_text(members + "\n"));
  testkit::write_file(dir + "/REQUEST.MSG", dos_text("SP DXNEWS < LA9XYZ\nsubject\n") + long_body(2000));
}

// One run of a station: with the file-size limit, with an I/O error injected into one of its
// writes to the mail-in file (after its room was made), or with nothing but the full disk.
// Every cut of the mail-in file is held a few milliseconds, as on a busy machine, so that the
// importer empties the file between a run's last look at it and its cut.
std::unique_ptr<testkit::Child> start_run(const std::string& dir, int kind, int nth_write) {
  testkit::RunOptions options;
  options.cwd = dir;
  options.timeout = std::chrono::seconds(30);
  if (kind == 0) options.file_size_limit = kFileSizeLimit;
  options = traceable(options);
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "../mail/MAIL.IN",
                                      "-e", "inject=ftruncate:delay_enter=3000"};
  if (kind == 1) command.insert(command.end(), {"-e", "inject=write:error=EIO:when=" + std::to_string(nth_write)});
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  return std::make_unique<testkit::Child>(command, options);
}

// In a mount namespace of its own, so that the small file system goes with it.
Outcome race_in_namespace(const std::string& root) {
  Outcome outcome;
  const std::string mail = root + "/mail";
  std::filesystem::create_directory(mail);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", mail.c_str(), "tmpfs", 0, kFileSystemSize) != 0) {
    note(outcome, std::string("no file system of its own: ") + std::strerror(errno));
    return outcome;
  }
  const std::string big_list = "la1ab la2c la3d la4e la5f la6g\nla7h la8i la9j la1k la2l la3m";
  for (int s = 0; s < kStations; ++s) {
    make_station(root + "/s" + std::to_string(s), "../mail/MAIL.IN", s % 2 == 0 ? big_list : "la1ab la2c");
  }
  std::atomic<bool> stop = false;
  std::thread importer([&] {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> pause(1, 3);
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
      import_once(mail + "/MAIL.IN", outcome);
    }
  });
  std::mt19937 random(1987);
  // A big list's run writes its 1.7 MB in writes of about 512 KiB, the acknowledgement with
  // the last; a small list's run in one.
  std::uniform_int_distribution<int> nth_write(1, 5);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<testkit::Child>> runs;
    for (int s = 0; s < kStations; ++s) {
      runs.push_back(start_run(root + "/s" + std::to_string(s), (round + s) % 3, nth_write(random)));
    }
    for (auto& run : runs) {
      testkit::RunResult result = run->wait();
      if (result.status == 0) ++outcome.delivered;
      else if (result.status == 1) ++outcome.failed;
      else ++outcome.unexpected;
    }
  }
  stop = true;
  importer.join();
  import_once(mail + "/MAIL.IN", outcome);  // what the last runs left
  return outcome;
}

TEST(DistserverImporterRace, ImporterWithoutALockNeverTakesABytesThatNoRunWrote) {
  TESTKIT_POSIX_ONLY("a file-size limit, a mount namespace and an importer that truncates in place");
  TESTKIT_NOT_EMULATED("an emulator under a file-size limit");
  TESTKIT_NEEDS_FAULT_INJECTION();
  if (::geteuid() != 0) GTEST_SKIP() << "a file system of the test's own needs root";
  testkit::TempDir root;
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(results[0]);
    Outcome outcome = race_in_namespace(root.path());
    ssize_t written = ::write(results[1], &outcome, sizeof outcome);
    ::_exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
  }
  ::close(results[1]);
  Outcome outcome;
  ssize_t got = ::read(results[0], &outcome, sizeof outcome);
  ::close(results[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome));
  ASSERT_STREQ(outcome.error, "");
  std::cout << "[ importer race ] " << outcome.delivered << " runs delivered, " << outcome.failed << " failed; "
            << outcome.imports << " imports took " << outcome.taken << " bytes\n";
  EXPECT_EQ(outcome.nul_bytes, 0u);
  EXPECT_EQ(outcome.other_control, 0u);
  EXPECT_EQ(outcome.unexpected, 0);
  // The race was run: runs failed and delivered, and the importer took their messages.
  EXPECT_GT(outcome.failed, 0);
  EXPECT_GT(outcome.delivered, 0);
  EXPECT_GT(outcome.imports, 0);
}

}  // namespace
