#include "system_log.h"

#include <gtest/gtest.h>

#include "error_codes.h"
#include "files.h"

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

TEST(SystemLog, HostErrorTextIsTheLastFailuresOwn) {
  File file;
  ASSERT_NE(file.open("no-such-directory/no-such-file", OpenMode::read), kOk);
  std::string missing = last_host_error_text();
  EXPECT_FALSE(missing.empty());
  ASSERT_NE(file.open(".", OpenMode::read), kOk);  // a directory never opens
  EXPECT_FALSE(last_host_error_text().empty());
  EXPECT_NE(last_host_error_text(), missing);
}

}  // namespace
}  // namespace dos
