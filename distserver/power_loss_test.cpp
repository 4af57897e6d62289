// A power cut at any moment of a distribution run, on the run's real system calls: the
// mail-in file keeps what it held, a run that reported success has its messages on the disk,
// and the next run works on whatever the disk was left holding.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "testkit/durable_directory.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"
#include "testkit/temp_dir.h"

namespace {

using namespace station_test;
using testkit::DirectoryImage;
using testkit::visible;

// What a run must keep of the mail-in file: all of it up to an end-of-file mark, which the
// run may write over.
std::string kept_part(const std::string& mail_in) { return mail_in.substr(0, mail_in.find('\x1a')); }

std::optional<std::string> mail_in_of(const DirectoryImage& state) {
  auto found = state.find("MAIL.IN");
  if (found == state.end()) return std::nullopt;
  return found->second.data;
}

struct PowerLossCase {
  const char* what;
  std::optional<std::string> mail_in;  // before the run; none: the run makes it
  std::uint64_t file_size_limit;       // 0: none
  int status;
};

// The next run on a state the disk was left in: it delivers, its messages on a line of their
// own after everything the state's mail-in file held.
class NextRuns {
 public:
  void check(const DirectoryImage& state, const std::string& when) {
    for (const auto& seen : checked_) {
      if (seen == state) return;  // the same files give the same run
    }
    checked_.push_back(state);
    testkit::TempDir dir;
    testkit::write_image(state, dir.path());
    testkit::RunOptions options;
    options.cwd = dir.path();
    auto result = testkit::run("distserver", {"REQUEST.MSG"}, options);
    ASSERT_EQ(result.status, 0) << "the next run on " << when << result;
    const std::string after = testkit::read_file(dir / "MAIL.IN");
    ASSERT_TRUE(after.ends_with(kMessages)) << "the next run on " << when << ": " << visible(after);
    const std::size_t start = after.size() - kMessages.size();
    EXPECT_TRUE(start == 0 || after[start - 1] == '\n')
        << "the next run's messages do not start a line, on " << when << ": " << visible(after);
    const std::string before = kept_part(mail_in_of(state).value_or(""));
    EXPECT_EQ(visible(after.substr(0, before.size())), visible(before)) << "the next run on " << when;
  }
  std::size_t runs() const { return checked_.size(); }

 private:
  std::vector<DirectoryImage> checked_;
};

TEST(DistserverPowerLoss, MailInFileSurvivesACutAtEveryCall) {
  TESTKIT_POSIX_ONLY("strace");
  TESTKIT_NOT_EMULATED("the trace would be the emulator's calls, in threads of its own");
  const PowerLossCase cases[] = {
      {"a new mail-in file", std::nullopt, 0, 0},
      {"an existing mail-in file", kEarlier, 0, 0},
      {"a mail-in file ending with an end-of-file mark", kEarlier + "\x1a", 0, 0},
      {"a run that fails on a file-size limit", kEarlier, kEarlier.size() + 300, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    if (c.mail_in) station.write("MAIL.IN", *c.mail_in);
    const std::string dir = std::filesystem::path(station.path("INIT.SRV")).parent_path();
    testkit::DurableDirectory model(dir);

    std::vector<std::string> command;
    if (c.file_size_limit) command = {"prlimit", "--fsize=" + std::to_string(c.file_size_limit), "--"};
    for (const auto& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    auto traced = testkit::run_traced(command, testkit::DurableDirectory::kTracedCalls, station.options());
    ASSERT_EQ(traced.error, "");
    ASSERT_EQ(traced.result.status, c.status) << traced.result;

    NextRuns next;
    std::string error, last_crash, last_kill;
    auto count = testkit::replay(traced.calls, model, [&](const DirectoryImage& state, const std::string& when) {
      (when.starts_with("the crash state") ? last_crash : last_kill) = when;
      auto mail_in = mail_in_of(state);
      if (c.mail_in) {
        ASSERT_TRUE(mail_in) << "no mail-in file in " << when;
        EXPECT_EQ(visible(mail_in->substr(0, kept_part(*c.mail_in).size())), visible(kept_part(*c.mail_in)))
            << "the bytes from before the run, in " << when;
      }
      next.check(state, when);
    }, error);
    ASSERT_EQ(error, "");
    if (c.status == 0) {
      // Nothing more becomes durable once the run has ended: whatever the disk kept of what
      // was not synced, the messages are there.
      std::vector<std::string> kept;
      const std::vector<DirectoryImage> states = model.crash_states(&kept);
      for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string mail_in = mail_in_of(states[i]).value_or("(no mail-in file)");
        EXPECT_TRUE(mail_in.ends_with(kMessages))
            << "after the run ended with status 0, a crash state that keeps " << i << " of " << states.size() - 1
            << " unsynced changes (the last kept: " << kept[i] << ") lacks its messages, " << visible(mail_in)
            << "; the last crash state checked: " << last_crash << "; the run's last change: " << last_kill;
      }
    }
    std::cout << "[ power loss ] distserver, " << c.what << ": " << count.steps << " calls changed the directory; "
              << count.crash_states << " distinct crash states (" << count.kill_states << " of them kill states) checked; "
              << next.runs() << " next runs\n";
  }
}

// The station's lock is held on the directory itself, which must be opened to be locked: a
// station directory its user may write but not read is refused at once, with nothing made.
TEST(DistserverPowerLoss, StationDirectoryThatCannotBeReadIsRefusedBeforeAnythingIsMade) {
  TESTKIT_POSIX_ONLY("users and file modes");
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  const std::string dir = std::filesystem::path(station.path("INIT.SRV")).parent_path();
  ASSERT_EQ(chmod(dir.c_str(), 0733), 0);
  std::vector<std::string> command = testkit::program_command_as_nobody("distserver");
  command.push_back("REQUEST.MSG");
  testkit::LogSocket log;
  // The station's user must reach the socket too.
  ASSERT_EQ(chmod(std::filesystem::path(log.path()).parent_path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(log.path().c_str(), 0666), 0);
  testkit::RunOptions options = station.options();
  options.log = &log;
  auto result = testkit::run_command(command, options);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_FALSE(station.is_file("MAIL.IN"));
  EXPECT_FALSE(station.is_file("file.tem"));
  std::vector<testkit::LogMessage> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u) << result;
  EXPECT_NE(lines[0].text.find("cannot lock the station directory: open: Permission denied"), std::string::npos)
      << lines[0].text;
}

}  // namespace
