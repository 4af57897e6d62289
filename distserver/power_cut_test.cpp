// A power cut on a real ext4 volume, during a run and just after one: what the BBS finds in
// the mail-in file when the machine starts again. A run that ended 0 kept every copy it
// reported; a run cut in the middle left the file as it was before the run, followed by no
// more bytes than it was writing, each its own byte or a NUL byte (ext4 may write the file's
// new length before the data of an append), never a byte that no run wrote.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "distserver/test_support.h"
#include "testkit/ext4_volume.h"
#include "testkit/fault_injection.h"
#include "testkit/process.h"
#include "testkit/visible.h"

namespace {

using namespace station_test;
using testkit::visible;

// The station as the BBS leaves it before the run, all of it on the disk.
testkit::RunOptions set_up(const testkit::Ext4Volume& volume, const std::string& name,
                           const std::string& request = kRequest) {
  const std::string dir = volume / name;
  std::filesystem::create_directory(dir);
  testkit::write_file(dir + "/INIT.SRV", settings_text("LA1B.#SOR.NOR.EU", "MAIL.IN  imported by the BBS"));
  testkit::write_file(dir + "/DXNEWS.DAT", dos_text("la1ab LA2C\nLA9XYZ\tla3d\n*END\n"));
  testkit::write_file(dir + "/REQUEST.MSG", request);
  testkit::write_file(dir + "/MAIL.IN", kEarlier);
  volume.sync();
  testkit::RunOptions options;
  options.cwd = dir;
  return options;
}

// What the promise allows after a cut in the middle: the file as before the run, then at most
// the run's bytes, each in its place or a NUL byte.
testing::AssertionResult as_promised(const std::string& found, const std::string& messages) {
  if (!found.starts_with(kEarlier)) return testing::AssertionFailure() << "what was there before is lost";
  const std::string added = found.substr(kEarlier.size());
  if (added.size() > messages.size()) return testing::AssertionFailure() << "longer than the run's bytes";
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (added[i] != messages[i] && added[i] != '\0') {
      return testing::AssertionFailure() << "byte " << i << " of the run's is neither its own nor a NUL";
    }
  }
  return testing::AssertionSuccess();
}

TEST(DistserverPowerCut, RunThatEndedZeroKeepsAllItReported) {
  TESTKIT_POSIX_ONLY("an ext4 volume of the test's own");
  testkit::Ext4Volume volume;
  if (!volume.unavailable().empty()) GTEST_SKIP() << volume.unavailable();
  const testkit::RunOptions options = set_up(volume, "station");
  const testkit::RunResult result = testkit::run("distserver", {"REQUEST.MSG"}, options);
  ASSERT_EQ(result.status, 0) << result;
  volume.cut_power();
  ASSERT_TRUE(volume.remount()) << volume.unavailable();
  EXPECT_EQ(visible(testkit::read_file(volume / "station/MAIL.IN")), visible(kEarlier + kMessages));
}

// The cut comes as the run is about to make its 1st, 2nd, ... write to the mail-in file: the
// run is killed there, and what it wrote before is in memory alone when the power goes.
TEST(DistserverPowerCut, RunCutInTheMiddleLeavesOnlyItsOwnBytesOrNulBytes) {
  TESTKIT_POSIX_ONLY("an ext4 volume of the test's own");
  TESTKIT_NEEDS_FAULT_INJECTION();
  testkit::Ext4Volume volume;
  if (!volume.unavailable().empty()) GTEST_SKIP() << volume.unavailable();
  // A body past a block makes each copy three writes (its send and subject lines, its body's
  // two blocks), after the reservation of their room, and the acknowledgement one more: the
  // cut comes at the first copy's start, in its body, in the second's body and at the end.
  const std::string request = dos_text("SP DXNEWS < la9xyz\nsubject\n") + kBodyPastABlock;
  std::string messages;
  for (const char* member : {"LA1AB", "LA2C", "LA3D"}) messages += copy_for(member, "subject", kBodyPastABlock);
  messages += acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "DXNEWS", "subject");
  for (int write : {1, 2, 5, 10}) {
    SCOPED_TRACE("cut at write " + std::to_string(write));
    const std::string name = "station" + std::to_string(write);
    const testkit::RunOptions options = set_up(volume, name, request);
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", options.cwd + "/MAIL.IN",
                                        "-e", "inject=write:signal=SIGKILL:when=" + std::to_string(write)};
    for (const auto& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    const testkit::RunResult result = testkit::run_command(command, options);
    ASSERT_EQ(result.status, 128 + SIGKILL) << result;
    // Another program's sync commits the journal, with the file's new length in it, as ext4's
    // own commit every five seconds can; the run's bytes themselves are still in memory.
    testkit::write_file(volume / "other", "x");
    volume.sync_file("other");
    volume.cut_power();
    ASSERT_TRUE(volume.remount()) << volume.unavailable();
    const std::string found = testkit::read_file(volume / (name + "/MAIL.IN"));
    EXPECT_TRUE(as_promised(found, messages)) << visible(found.substr(0, 300));
  }
}

}  // namespace
