// What the password tools show of the Windows build's host: the hidden and read-only
// attributes that Windows and Linux read alike, and the console, where the code page 437
// texts must read right.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "dos/files.h"
#include "pseudo_terminal.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"
#include "testkit/wine_event_log.h"

namespace {

using namespace std::chrono_literals;
using testkit::visible;

testkit::RunOptions in_directory(const testkit::TempDir& dir) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  return options;
}

// The attribute letters that Windows itself shows for a file (Wine's attrib, run beside it).
std::string windows_attributes(const testkit::TempDir& dir, const std::string& name) {
  testkit::RunResult result = testkit::run_command(testkit::windows_command({"attrib", name}), in_directory(dir));
  std::string letters;
  for (char c : result.out.substr(0, result.out.find(":\\"))) {
    if (c >= 'A' && c <= 'Z') letters += c;
  }
  // The last letter is the drive of the path that follows the attributes.
  return letters.empty() ? std::string("<").append(visible(result.out)).append(">") : letters.substr(0, letters.size() - 1);
}

// The attribute byte as Samba, Wine and the Linux build keep it.
std::string stored_attribute(const std::string& path) {
  char value[64];
  ssize_t got = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  return got < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(got));
}

std::uint8_t linux_attributes(const std::string& path) {
  const dos::Result<std::uint8_t> read = dos::get_attributes(path);
  EXPECT_TRUE(read.ok()) << path << ": " << dos::failure_text(read.status());
  const std::uint8_t attributes = read.ok() ? *read : 0;
  return attributes;
}

TEST(WindowsBuild, ADestinationHiddenByUpdateExeIsHiddenForTheLinuxBuild) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "the Windows build's own";
  testkit::TempDir dir;
  testkit::write_file(dir / "SRC", "Password\r\n");
  testkit::RunResult result = testkit::run("update", {"SRC", "DST"}, in_directory(dir));
  ASSERT_EQ(result.status, 0) << result;
  EXPECT_EQ(stored_attribute(dir / "DST"), "0x2");
  EXPECT_EQ(linux_attributes(dir / "DST"), dos::kHidden);
  EXPECT_EQ(windows_attributes(dir, "DST"), "AH");
}

TEST(WindowsBuild, AFileHiddenByTheLinuxBuildIsHiddenForWindows) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "the Windows build's own";
  testkit::TempDir dir;
  testkit::write_file(dir / "PW", "Password\r\n");
  EXPECT_EQ(windows_attributes(dir, "PW"), "A");
  ASSERT_EQ(dos::set_attributes(dir / "PW", dos::kHidden), 0);  // as the Linux build's update leaves it
  EXPECT_EQ(windows_attributes(dir, "PW"), "AH");
  ASSERT_EQ(dos::set_attributes(dir / "PW", dos::kHidden | dos::kReadOnly), 0);
  EXPECT_EQ(windows_attributes(dir, "PW"), "AHR");
}

TEST(WindowsBuild, ADestinationMadeReadOnlyByWindowsIsWrittenAnew) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "the Windows build's own";
  testkit::TempDir dir;
  testkit::write_file(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "DST", "yesterday\r\n");
  testkit::run_command(testkit::windows_command({"attrib", "+R", "DST"}), in_directory(dir));
  ASSERT_EQ(windows_attributes(dir, "DST"), "AR");
  ASSERT_EQ(linux_attributes(dir / "DST") & dos::kReadOnly, dos::kReadOnly);
  testkit::RunResult result = testkit::run("update", {"SRC", "DST"}, in_directory(dir));
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_NE(testkit::read_file(dir / "DST"), "yesterday\r\n");
  EXPECT_EQ(windows_attributes(dir, "DST"), "AH");
  EXPECT_EQ(linux_attributes(dir / "DST"), dos::kHidden);
}

TEST(Console, OnATerminalTheFrenchTextsReadRightInUtf8) {
  tnc2sim::PseudoTerminal screen(tnc2sim::Start::cooked);
  testkit::TempDir dir;
  testkit::RunOptions options = in_directory(dir);
  options.stdout_device = screen.device();
  options.env = {{"LC_ALL", "C.UTF-8"}};
  testkit::RunResult result = testkit::run("reltak", {}, options);
  EXPECT_EQ(result.status, 1) << result;
  std::string shown = screen.receive_all(300ms);
  EXPECT_NE(shown.find("RELTAK : r\xC3\xA9ponse au d\xC3\xA9" "fi"), std::string::npos) << visible(shown);
  EXPECT_EQ(shown.find('\x82'), std::string::npos) << "code page 437 shown as it stands: " << visible(shown);
}

// The Windows build logs to the event log: each line names the station directory as Windows
// names it, and no file name that could be the challenge, under its priority's event ID.
TEST(WindowsBuild, EventLogLinesNameTheStationDirectory) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "the Windows build's own";
  testkit::TempDir dir;
  testkit::write_file(dir / "MOTPAS.TXT", "Password\r\n");
  testkit::RunOptions options = in_directory(dir);
  options.env = {{"WINEDEBUG", testkit::kWineEventLogDebug}};
  const std::string in = " in " + testkit::wine_directory_as_logged(dir.path()) + ": ";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string line;
    unsigned long event_id;
  };
  const Case cases[] = {
      {"update", {"MOTPAS.TXT", "JOUR.TXT"}, 0, "MOTPAS.TXT to JOUR.TXT" + in + "the day's line written",
       testkit::kInfoEvent},
      {"reltak", {"0312$A0107", "MOTPAS.TXT"}, 1,
       "challenge from a file name of 10 characters" + in + "not answered: a pair of the challenge is not a number",
       testkit::kWarningEvent},
      {"reltak", {"0312$A0107", "0102030405"}, 1,
       "challenge from a file name of 10 characters" + in + "not answered: the file does not open",
       testkit::kErrorEvent},
  };
  for (const Case& c : cases) {
    testkit::RunResult result = testkit::run(c.program, c.args, options);
    EXPECT_EQ(result.status, c.status) << c.program << result;
    std::vector<testkit::WineEvent> events = testkit::wine_events(result.err);
    ASSERT_EQ(events.size(), 1u) << c.program << result;
    EXPECT_EQ(events[0].text.substr(0, c.line.size()), c.line) << c.program << result;
    EXPECT_EQ(events[0].id, c.event_id) << std::hex << c.program << result;
  }
}

}  // namespace
