/*
 * Checks how command text becomes words: codes up to blank separate them, and quotes do not hold a
 * phrase together.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(SplitWords, SplitsAtEveryCodeUpToBlankAndDropsEmptyPieces) {
  // The "x\xff" case guards against signed characters: read as -1, 0xFF would count as below blank
  // and split the word.
  struct Case {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"1,9600", {"1,9600"}},
      {"  1 , 9600 ", {"1", ",", "9600"}},
      {"a\tb\x01" "c\x1f" "d", {"a", "b", "c", "d"}},
      {"\"two words\"", {"\"two", "words\""}},
      {"x\xff y", {"x\xff", "y"}},
  };
  for (auto& c : cases) EXPECT_EQ(split_words(c.text), c.words) << c.text;
}

TEST(CommandWords, SplitsEachArgumentAgainAsADosCommandTail) {
  char program[] = "reltak", first[] = "pass file", second[] = "", third[] = "0102030405";
  char* argv[] = {program, first, second, third, nullptr};
  // The program's name is skipped and the empty argument yields no word, while program_arguments
  // keeps it.
  EXPECT_EQ(command_words(4, argv), (std::vector<std::string>{"pass", "file", "0102030405"}));
  EXPECT_EQ(program_arguments(4, argv), (std::vector<std::string>{"pass file", "", "0102030405"}));
}

}  // namespace
}  // namespace dos
