#include "system_log.h"

#include <gtest/gtest.h>


namespace dos {
namespace {

// A name from a request or a command line cannot start a second, forged line in the log.
TEST(SystemLog, ControlCharactersAreShownAndTheRestKept) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"list DXNEWS: 3 copies", "list DXNEWS: 3 copies"},
      {"MAIL.IN\nforged line", "MAIL.IN\\x0aforged line"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r", "tab\\x09here\\x0d"},
      {"\x7f\x1b", "\\x7f\\x1b"},
      {"RE\\x0aQ.MSG", "RE\\\\x0aQ.MSG"},
      {"caf\xc3\xa9 \x82", "caf\xc3\xa9 \x82"},
  };
  for (auto& c : cases) EXPECT_EQ(printable_log_text(c.text), c.shown) << c.text;
}


}  // namespace
}  // namespace dos
