/*
 * Pins down the report's text: which bytes are masked, how a finding is laid out, and how ages are
 * rounded.
 */
#include "printable.h"

#include <gtest/gtest.h>

#include "finding.h"
#include "spool_check.h"

namespace stationcheck {
namespace {

TEST(Report, StationBytesNeverReachTheTerminalAsControlCodes) {
  // Tab, escape, delete and 0x1A each become "?", while "[2J" stays as harmless text. The literal
  // is split so that the "1" is not taken into the hex escape.
  EXPECT_EQ(printable("LA\x8E" "1\t\x1b[2J\x7f\x1a", true), "LA\x8E" "1??[2J??");
  EXPECT_EQ(printable("LA\x8E" "1\t\x1b[2J\x7f\x1a", false), "LA?1??[2J??");
}

TEST(Report, FindingLinesKeepTheFilesInOneColumn) {
  EXPECT_EQ(finding_line({Level::ok, "DXNEWS.DAT", 0, "6 members"}), "ok       DXNEWS.DAT: 6 members");
  EXPECT_EQ(finding_line({Level::warning, "INIT.SRV", 18, "x"}), "warning  INIT.SRV:18: x");
  EXPECT_EQ(finding_line({Level::error, "COM1", 0, "y"}), "error    COM1: y");
}

TEST(Report, AgesInTheirLargestWholeUnit) {
  struct Case {
    std::int64_t seconds;
    // Rounded down: 11100 seconds are 3 hours and 5 minutes.
    std::string text;
  } cases[] = {{-5, "0 seconds"}, {1, "1 second"}, {59, "59 seconds"}, {60, "1 minute"},
               {3 * 3600 + 300, "3 hours"}, {86400, "1 day"}, {10 * 86400 + 5, "10 days"}};
  for (const Case& c : cases) EXPECT_EQ(age_text(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace stationcheck
