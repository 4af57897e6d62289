/*
 * Checks in tables the way from a challenge to its answer: pairs become positions, and positions
 * pick characters of a line. Between them stands the check that tells a possible challenge from a
 * file name by its length and characters alone.
 */
#include "challenge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/temp_dir.h"

namespace {

using reltak::Positions;

TEST(Challenge, ConvertsFivePairsInOrder) {
  struct Case {
    std::string challenge;
    std::optional<Positions> positions;
  };
  // The second case splits into "99", "-9", "+3", " 7" and "$F", the last being hexadecimal 15.
  // Positions such as 99 and -9 convert although few or no lines have them, as the range is left
  // to character_at.
  const std::vector<Case> cases = {
      {"0102030405", Positions{1, 2, 3, 4, 5}},
      {"99-9+3 7$F", Positions{99, -9, 3, 7, 15}},
      {"00+0-0 0$0", Positions{0, 0, 0, 0, 0}},
      {"$a$A0909-1", Positions{10, 10, 9, 9, -1}},
      {"AB02030405", std::nullopt},  // the first pair
      {"01020304ZZ", std::nullopt},  // the last pair
      {"01 2 3 4 5", Positions{1, 2, 3, 4, 5}},  // "01", " 2", " 3" ...
      {"010203045 ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reltak::challenge_positions(c.challenge), c.positions) << c.challenge;
  }
}

TEST(Challenge, AWordOfTenOrMorePairCharactersCouldBeOne) {
  // MOTPAS.TXT is ten characters long, so its letters rule it out, not its length.
  const std::pair<std::string, bool> cases[] = {
      {"0312$A0107", true},
      {"99-9+3 7$F", true},
      {"$a$A$f$F$0", true},
      {"0312$A0107XYZ", true},  // a longer challenge is taken by its first ten characters
      {"0312$A010", false},     // too short to be taken
      {"MOTPAS.TXT", false},
      {"0312$A010G", false},
      {"0312$A01.7", false},
      {"0312/A0107", false},
      {"", false},
  };
  for (const auto& [word, could] : cases) EXPECT_EQ(reltak::could_be_challenge(word), could) << word;
}

TEST(Challenge, SelectsCharactersOfTheLineAndNothingOutsideIt) {
  const std::string line = "KQZAB";
  struct Case {
    std::string_view line;
    Positions positions;
    std::string answer;
  };
  // The line has five characters, so position 0 answers with code 5 and the other four with the
  // mark. For the empty line that code is 0, built with std::string(1, '\0') because a plain
  // literal would end at it.
  const std::vector<Case> cases = {
      {line, {1, 2, 3, 4, 5}, "KQZAB"},
      {line, {5, 4, 3, 2, 1}, "BAZQK"},
      {line, {3, 3, 3, 1, 3}, "ZZZKZ"},
      {line, {0, 6, 99, -1, -9}, "\x05" "????"},
      {"", {0, 1, 0, 99, -9}, std::string(1, '\0') + "?" + std::string(1, '\0') + "??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reltak::answer(c.line, c.positions), c.answer) << testkit::visible(std::string(c.line));
  }
  // Position 0 of a longest line is the code 255.
  EXPECT_EQ(reltak::character_at(std::string(255, 'A'), 0), '\xff');
  // Place 255 is the last of this line, and 256 is the first outside it.
  EXPECT_EQ(reltak::character_at(std::string(255, 'A'), 255), 'A');
  EXPECT_EQ(reltak::character_at(std::string(255, 'A'), 256), reltak::kOutsideLine);
}

}  // namespace
