// A power cut at any moment of an update run, on the run's real system calls: the destination
// holds the old day's line or the new one, whole, and after a run that reported success the
// new one, hidden.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "dos/files.h"
#include "testkit/durable_directory.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"
#include "testkit/temp_dir.h"

namespace {

using testkit::DirectoryImage;
using testkit::visible;

// The destination as a state holds it, read back from a scratch directory as the BBS would
// find it: its bytes, and whether it is hidden; nothing when it is missing.
struct Found {
  std::string data;
  bool hidden = false;
};

std::optional<Found> destination_in(const DirectoryImage& state) {
  if (!state.count("DST")) return std::nullopt;
  testkit::TempDir dir;
  testkit::write_image(state, dir.path());
  const dos::Result<std::uint8_t> read = dos::get_attributes(dir / "DST");
  EXPECT_TRUE(read.ok()) << ": " << dos::failure_text(read.status());
  const std::uint8_t attributes = read.ok() ? *read : 0;
  return Found{testkit::read_file(dir / "DST"), (attributes & dos::kHidden) != 0};
}

struct PowerLossCase {
  const char* what;
  std::optional<std::string> destination;  // before the run; none: the run makes it
};

TEST(UpdatePowerLoss, DestinationHoldsAWholeLineAtEveryCall) {
  TESTKIT_POSIX_ONLY("strace");
  TESTKIT_NOT_EMULATED("the trace would be the emulator's calls, in threads of its own");
  const PowerLossCase cases[] = {
      {"a new destination", std::nullopt},
      {"an existing destination", "yesterday's line\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    testkit::write_file(dir / "SRC", "Password\r\nsecond line\r\n");
    if (c.destination) {
      testkit::write_file(dir / "DST", *c.destination);
      ASSERT_EQ(dos::set_attributes(dir / "DST", dos::kHidden), 0);  // as the day before left it
    }
    testkit::DurableDirectory model(dir.path());

    std::vector<std::string> command = testkit::program_command("update");
    command.insert(command.end(), {"SRC", "DST"});
    testkit::RunOptions options;
    options.cwd = dir.path();
    auto traced = testkit::run_traced(command, testkit::DurableDirectory::kTracedCalls, options);
    ASSERT_EQ(traced.error, "");
    ASSERT_EQ(traced.result.status, 0) << traced.result;
    // The day's line as the run wrote it, on whatever day the test runs.
    const std::string new_line = testkit::read_file(dir / "DST");
    ASSERT_EQ(new_line.size(), std::string("Password\r\n").size()) << visible(new_line);
    ASSERT_NE(new_line, c.destination.value_or(""));

    std::string error, last_crash, last_kill;
    auto count = testkit::replay(traced.calls, model, [&](const DirectoryImage& state, const std::string& when) {
      (when.starts_with("the crash state") ? last_crash : last_kill) = when;
      auto found = destination_in(state);
      if (!found) {
        EXPECT_FALSE(c.destination) << "the destination is gone in " << when;
        return;
      }
      EXPECT_TRUE(found->data == new_line || found->data == c.destination)
          << "neither the old line nor the new one in " << when << ": " << visible(found->data);
    }, error);
    ASSERT_EQ(error, "");
    // Nothing more becomes durable once the run has ended: whatever the disk kept of what was
    // not synced, the new line is there, hidden.
    std::vector<std::string> kept;
    const std::vector<DirectoryImage> states = model.crash_states(&kept);
    for (std::size_t i = 0; i < states.size(); ++i) {
      auto found = destination_in(states[i]);
      EXPECT_TRUE(found && found->data == new_line && found->hidden)
          << "after the run ended with status 0, a crash state that keeps " << i << " of " << states.size() - 1
          << " unsynced changes (the last kept: " << kept[i] << ") holds "
          << (found ? visible(found->data) + (found->hidden ? ", hidden" : ", not hidden") : "no destination")
          << "; the last crash state checked: " << last_crash << "; the run's last change: " << last_kill;
    }
    std::cout << "[ power loss ] update, " << c.what << ": " << count.steps << " calls changed the directory; "
              << count.crash_states << " distinct crash states (" << count.kill_states << " of them kill states) checked\n";
  }
}

// A directory its user may write but not read cannot be opened to be synced: the run still
// puts the day's line in place rather than fail every day.
TEST(UpdatePowerLoss, DirectoryThatCannotBeReadStillTakesTheDaysLine) {
  TESTKIT_POSIX_ONLY("users and file modes");
  testkit::TempDir dir;
  testkit::write_file(dir / "SRC", "Password\r\nsecond line\r\n");
  ASSERT_EQ(chmod((dir / "SRC").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0733), 0);
  std::vector<std::string> command = testkit::program_command_as_nobody("update");
  command.insert(command.end(), {"SRC", "DST"});
  testkit::RunOptions options;
  options.cwd = dir.path();
  auto result = testkit::run_command(command, options);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(testkit::read_file(dir / "DST").size(), std::string("Password\r\n").size());
}

}  // namespace
