/*
 * Runs wine_events over a hand-made standard error to check how IDs pair with texts: a call line
 * sets the pending ID, and the next text takes it and resets it to 0.
 */
#include "wine_event_log.h"

#include <gtest/gtest.h>

namespace testkit {
namespace {

// Each text takes the ID of the call that Wine told just before it, and only that text.
TEST(WineEventLog, EachTextTakesTheIdOfItsCall) {
  // The RegisterEventSourceW and hid lines match neither marker, so they must add no event and
  // leave the pending ID alone.
  const std::string err =
      "0024:fixme:advapi:RegisterEventSourceW ((null),L\"update\"): stub\n"
      "0024:fixme:advapi:ReportEventW (00000000CAFE4242,0x0001,0x0000,0xc0000003,0000000000000000,0x0001,"
      "0x00000000,000000000021FD30,0000000000000000): stub\n"
      "0024:err:eventlog:ReportEventW L\"in Z:\\\\\\\\TMP: \\\"A\\\" refused\"\n"
      "0030:fixme:hid:handle_IRP_MN_QUERY_ID Unhandled type 00000005\n"
      "0024:fixme:advapi:ReportEventW (00000000CAFE4242,0x0004,0x0000,0x40000006,0000000000000000,0x0001,"
      "0x00000000,000000000021FD30,0000000000000000): stub\n"
      "0024:trace:eventlog:ReportEventW L\"caf\\00e9 written\"\n"
      "0024:warn:eventlog:ReportEventW L\"told without its call\"\n";
  std::vector<WineEvent> events = wine_events(err);
  ASSERT_EQ(events.size(), 3u) << err;
  EXPECT_EQ(events[0].id, kErrorEvent);
  // Wine's four backslashes are two quoted ones, so two remain.
  EXPECT_EQ(events[0].text, "in Z:\\\\TMP: \"A\" refused");
  EXPECT_EQ(events[1].id, kInfoEvent);
  EXPECT_EQ(events[1].text, "caf\\00e9 written");
  // The second text used up 0x40000006, so this one gets 0.
  EXPECT_EQ(events[2].id, 0u);
  EXPECT_EQ(events[2].text, "told without its call");
}

}  // namespace
}  // namespace testkit
