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

TEST(DistserverLargeStation, NamesInAnySpellingAreFoundWithoutReadingTheDirectory) {
  TESTKIT_NOT_EMULATED("the run's system calls traced");
  TESTKIT_POSIX_ONLY("the run's system calls traced with strace");
  struct Case {
    const char* what;
    std::function<void(const Station&)> arrange;
    std::string mail_in;   // the name the messages must be in
    std::string expected;  // what it must hold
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    for (int i = 0; i < kOtherFiles; ++i) station.write("M" + std::to_string(100000 + i) + ".MSG", "");
    c.arrange(station);
    std::vector<std::string> command = testkit::program_command("distserver");
    command.push_back("REQUEST.MSG");
    // The spool file's removal at the end traces a call in every run, so that a trace is written.
    testkit::TracedRun traced =
        testkit::run_traced(command, "getdents64,unlink", testkit::traceable(station.options()));
    ASSERT_EQ(traced.error, "");
    ASSERT_EQ(traced.result.status, 0) << traced.result;
    auto readings = std::ranges::count(traced.calls, "getdents64", &testkit::SystemCall::name);
    auto first = std::ranges::find(traced.calls, "getdents64", &testkit::SystemCall::name);
    EXPECT_EQ(readings, 0) << "the run read the directory, first: " << testkit::readable(first->line);
    EXPECT_EQ(station.read(c.mail_in), c.expected);
    EXPECT_FALSE(station.is_file("File.Tem"));
    EXPECT_FALSE(station.is_file("file.tem"));
    EXPECT_EQ(station.names().size(), kOtherFiles + 4u) << "INIT.SRV, the list, the request, the mail-in file";
  }
}

}  // namespace
