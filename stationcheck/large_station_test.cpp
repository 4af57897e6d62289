// A check of a station directory that holds thousands of messages reads it once, whatever
// looks at its names: the check's cost is that one reading.
#include <gtest/gtest.h>

#include <string>

#include "stationcheck/test_station.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"

namespace {

TEST(StationcheckLargeStation, TheStationDirectoryIsReadOnce) {
  TESTKIT_NOT_EMULATED("the check's system calls traced");
  TESTKIT_POSIX_ONLY("the check's system calls traced with strace");
  stationcheck_test::Station station;
  for (int i = 0; i < 3000; ++i) station.write("M" + std::to_string(100000 + i) + ".MSG", "");
  // What a station holds once update has run, and one of its left-over files.
  station.write("MOTDEPASSEDUJOUR.TXT", "XXXXXXXX\r\n");
  station.write("~0001234.TMP", "XXXXXXXX\r\n");
  station.write("OTHER.DAT", "LA1AB\r\n*END\r\n");
  std::vector<std::string> command = testkit::program_command("stationcheck");
  testkit::TracedRun traced = testkit::run_traced(command, "getdents64", testkit::traceable(station.options()));
  ASSERT_EQ(traced.error, "");
  EXPECT_NE(traced.result.out.find("DXNEWS.DAT: "), std::string::npos) << traced.result;
  EXPECT_NE(traced.result.out.find("OTHER.DAT: 1 member: LA1AB"), std::string::npos) << traced.result;
  EXPECT_NE(traced.result.out.find("~0001234.TMP: left behind by an update run"), std::string::npos) << traced.result;
  int readings = 0;
  std::string seen;
  for (const testkit::SystemCall& call : traced.calls) {
    auto directory = testkit::traced_descriptor(call.arguments.at(0));
    if (call.result != 0 || !directory || directory->path != station.dir()) continue;
    ++readings;
    seen += testkit::readable(call.line) + "\n";
  }
  EXPECT_EQ(readings, 1) << seen;
}

}  // namespace
