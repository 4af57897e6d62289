/*
 * Gives judge_list hand-made readings and compares its findings in order, so a changed word, a
 * missing finding or an extra one fails the test.
 */
#include "list_check.h"

#include <gtest/gtest.h>

namespace stationcheck {
namespace {

// In the last case LA2C stands before LA1AB in the list though it sorts after it, which ties the
// warnings to list order.
TEST(ListCheck, WhatAListSendsIsSaidOncePerFault) {
  struct Case {
    ListReading list;
    std::vector<std::pair<Level, std::string>> findings;
  } cases[] = {
      {{{}, true}, {{Level::warning, "no members: a request to this list gets only the acknowledgement"}}},
      {{{"LA1AB", "LA2C"}, true}, {{Level::ok, "2 members: LA1AB LA2C"}}},
      {{{"LA1AB"}, false},
       {{Level::warning, "no end word (a word that begins with \"*\"): every word of the file is a member, 1 member: LA1AB"}}},
      {{{"LA2C", "LA1AB", "LA2C", "LA2C", "LA1AB"}, true},
       {{Level::ok, "5 members: LA2C LA1AB LA2C LA2C LA1AB"},
        {Level::warning, "LA2C is listed 3 times: that member gets 3 copies of every message"},
        {Level::warning, "LA1AB is listed 2 times: that member gets 2 copies of every message"}}},
  };
  for (const Case& c : cases) {
    Findings findings;
    judge_list("DXNEWS.DAT", c.list, findings);
    // Only level and text are compared; the file name passed in is not.
    std::vector<std::pair<Level, std::string>> said;
    for (const Finding& f : findings.all()) said.emplace_back(f.level, f.text);
    EXPECT_EQ(said, c.findings) << testing::PrintToString(c.list.members);
  }
}

}  // namespace
}  // namespace stationcheck
