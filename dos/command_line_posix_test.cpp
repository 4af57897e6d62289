/*
 * Checks that command_words splits an argument at its blank and drops an empty one, while
 * program_arguments keeps both as they were given.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(CommandWords, SplitsEachArgumentAgainAsADosCommandTail) {
  char program[] = "reltak", first[] = "pass file", second[] = "", third[] = "0102030405";
  char* argv[] = {program, first, second, third, nullptr};
  EXPECT_EQ(command_words(4, argv), (std::vector<std::string>{"pass", "file", "0102030405"}));
  EXPECT_EQ(program_arguments(4, argv), (std::vector<std::string>{"pass file", "", "0102030405"}));
}

}  // namespace
}  // namespace dos
