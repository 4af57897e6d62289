// A run in a station directory that holds thousands of other files (the BBS's messages) finds
// the names it needs, in any spelling, without reading the directory: its cost must not grow
// with the station.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "distserver/test_support.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"

namespace {

using station_test::kEarlier;
using station_test::kMessages;
using station_test::Station;

// As many messages as make any name the run needs cheaper to look up in its other spellings
// than the directory is to read.
constexpr int kOtherFiles = 3000;
const std::string kDayFile = "MOTDEPASSEDUJOUR.TXT";

TEST(DistserverLargeStation, NamesInAnySpellingAreFoundWithoutReadingTheDirectory) {
  TESTKIT_NOT_EMULATED("the run's system calls traced");
  TESTKIT_POSIX_ONLY("the run's system calls traced with strace");
  struct Case {
    const char* what;
    std::function<void(const Station&)> arrange;
    std::string mail_in;   // the name the messages must be in
    std::string expected;  // what it must hold
    long readings = 0;     // of the directory: one where a name the run looks for is missing
  };
  const std::vector<Case> cases = {
      {"every name as the run spells it, MAIL.IN removed by an import", [](const Station&) {}, "MAIL.IN", kMessages},
      {"INIT.SRV, the list and the mail-in file in other spellings",
       [](const Station& station) {
         std::filesystem::rename(station.path("INIT.SRV"), station.path("init.srv"));
         std::filesystem::rename(station.path("DXNEWS.DAT"), station.path("DxNews.dat"));
         station.write("mail.in", kEarlier);
       },
       "mail.in", kEarlier + kMessages},
      {"a spool file left behind in another spelling",
       [](const Station& station) { station.write("File.Tem", "left behind\r\n"); }, "MAIL.IN", kMessages},
      // Before update's first night: its 19 letters have too many spellings to look up one by one.
      {"the day's password file not made yet",
       [](const Station& station) { std::filesystem::remove(station.path(kDayFile)); }, "MAIL.IN", kMessages, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    for (int i = 0; i < kOtherFiles; ++i) station.write("M" + std::to_string(100000 + i) + ".MSG", "");
    // The password files, which a run looks for to write into neither, as after update's first night.
    station.write("MOTPAS.TXT", "secret\r\n");
    station.write(kDayFile, "shifted\r\n");
    c.arrange(station);
    std::vector<std::string> command = testkit::program_command("distserver");
    command.push_back("REQUEST.MSG");
    // The spool file's removal at the end traces a call in every run, so that a trace is written.
    testkit::TracedRun traced =
        testkit::run_traced(command, "getdents64,unlink", testkit::traceable(station.options()));
    ASSERT_EQ(traced.error, "");
    ASSERT_EQ(traced.result.status, 0) << traced.result;
    // A reading of the directory ends with the call that finds no more entries.
    auto readings = std::ranges::count_if(
        traced.calls, [](const testkit::SystemCall& call) { return call.name == "getdents64" && call.result == 0; });
    auto first = std::ranges::find(traced.calls, "getdents64", &testkit::SystemCall::name);
    EXPECT_EQ(readings, c.readings) << "the run read the directory, first: "
                                    << (first == traced.calls.end() ? "-" : testkit::readable(first->line));
    EXPECT_EQ(station.read(c.mail_in), c.expected);
    EXPECT_FALSE(station.is_file("File.Tem"));
    EXPECT_FALSE(station.is_file("file.tem"));
    EXPECT_EQ(station.names().size(), kOtherFiles + (c.readings == 0 ? 6u : 5u))
        << "INIT.SRV, the list, the request, the mail-in file and the password files";
  }
}

}  // namespace
