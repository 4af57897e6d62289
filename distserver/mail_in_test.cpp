/*
 * Pins down the exact text of the mail-in messages, blanks and line ends included: the cc lines
 * that name the members, a whole acknowledgement and a single send line. One helper makes numbered
 * member names, so each expected text follows from a count alone.
 */
#include "mail_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace distserver {
namespace {

std::vector<std::string> calls(int count) {
  std::vector<std::string> members;
  for (int i = 1; i <= count; ++i) members.push_back(std::string("M").append(std::to_string(i)));
  return members;
}

TEST(MailIn, CcLineNamesFiveMembersToALine) {
  struct Case {
    int count;
    std::string text;
  };
  // The counts sit on both sides of a full line. A fifth member ends its line and starts an
  // indented one at once, so 5 and 10 close with a line of blanks only.
  const Case cases[] = {
      {0, "cc  :\n"},
      {1, "cc  :M1  \n"},
      {4, "cc  :M1  M2  M3  M4  \n"},
      {5, "cc  :M1  M2  M3  M4  M5  \n     \n"},
      {7, "cc  :M1  M2  M3  M4  M5  \n     M6  M7  \n"},
      {10, "cc  :M1  M2  M3  M4  M5  \n     M6  M7  M8  M9  M10  \n     \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(cc_lines(calls(c.count)), c.text) << c.count;
}

TEST(MailIn, AcknowledgementTellsTheSenderWhoReceivedIt) {
  Request request{.list_name = "dxnews", .sender = "la9xyz", .subject = "Tonight on 80 m"};
  EXPECT_EQ(acknowledgement(request, "LA1B", calls(2)),
            "SP la9xyz < SYSTEM\n"
            "Answer\n"
            "From: [LA1B Orvik server]\n"
            "To: dxnews\n"
            "Subject: Tonight on 80 m\n"
            "cc  :M1  M2  \n"
            "/EX\n");
  EXPECT_EQ(send_line("LA2C", "LA1B"), "SP LA2C < LA1B\n");
}

}  // namespace
}  // namespace distserver
