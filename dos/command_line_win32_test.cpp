/*
 * Checks the Windows tail cut together with the word split: a quoted program name ends at its
 * closing quote, an unquoted one at the first space or tab.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include "host_win32.h"

namespace dos {
namespace {

TEST(CommandTail, IsWhatFollowsTheProgramsNameQuotesKept) {
  struct Case {
    std::wstring line;
    std::vector<std::string> words;
  } cases[] = {
      {L"reltak.exe PASS 0102030405", {"PASS", "0102030405"}},
      {L"\"C:\\Program Files\\reltak.exe\" PASS", {"PASS"}},
      {L"\"C:\\odd name\\reltak.exe\"PASS", {"PASS"}},
      {L"tncclock", {}},
      {L"tncclock\t1,9600", {"1,9600"}},
      {L"update \"two words\" x", {"\"two", "words\"", "x"}},
      {L"update a\\\"b", {"a\\\"b"}},
      {L"\"unterminated", {}},
  };
  // An unterminated quote takes the whole line, so its tail is empty.
  for (auto& c : cases) EXPECT_EQ(split_words(cp437_from_wide(command_tail(c.line))), c.words);
}

}  // namespace
}  // namespace dos
