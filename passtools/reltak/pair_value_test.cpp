/*
 * Checks pair_value against a table of accepted pairs built by rule, apart from the parser. The
 * first test feeds it every combination of two character codes, 256 times 256, and expects a pair
 * absent from the table to be refused. The second names near misses one by one, so that a failure
 * there points at the form concerned.
 */
#include "pair_value.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

using Pair = std::pair<char, char>;

// Every pair that is a number, with its value: two decimal digits, a space or a sign and a
// decimal digit, "$" and a hexadecimal digit.
std::map<Pair, int> admitted_pairs() {
  std::map<Pair, int> pairs;
  for (int tens = 0; tens < 10; ++tens) {
    for (int units = 0; units < 10; ++units) {
      pairs[{static_cast<char>('0' + tens), static_cast<char>('0' + units)}] = tens * 10 + units;
    }
  }
  for (int digit = 0; digit < 10; ++digit) {
    char c = static_cast<char>('0' + digit);
    pairs[{' ', c}] = digit;
    pairs[{'+', c}] = digit;
    pairs[{'-', c}] = -digit;
    pairs[{'$', c}] = digit;
  }
  for (int digit = 10; digit < 16; ++digit) {
    pairs[{'$', static_cast<char>('A' + digit - 10)}] = digit;
    pairs[{'$', static_cast<char>('a' + digit - 10)}] = digit;
  }
  return pairs;
}

std::string shown(Pair pair) {
  // The codes go through unsigned char so that one above 127 prints as 128 to 255 and not as a
  // negative number.
  return std::string("\"")
      .append({pair.first, pair.second})
      .append("\" (")
      .append(std::to_string(static_cast<unsigned char>(pair.first)))
      .append(", ")
      .append(std::to_string(static_cast<unsigned char>(pair.second)))
      .append(")");
}

TEST(PairValue, AdmitsExactlyTheNumberFormsOfTwoCharacters) {
  const auto admitted = admitted_pairs();
  // 100 pairs of digits, 40 of a digit after a space, "+", "-" or "$", 12 of "$" with A to F in
  // either case. Equal keys would merge in the map and lower the count.
  ASSERT_EQ(admitted.size(), 100u + 40u + 12u);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      Pair pair{static_cast<char>(a), static_cast<char>(b)};
      auto value = reltak::pair_value(pair.first, pair.second);
      auto expected = admitted.find(pair);
      if (expected == admitted.end()) {
        // The streamed operands are evaluated only when the expectation fails, so an empty value
        // is not dereferenced here.
        EXPECT_FALSE(value.has_value()) << shown(pair) << " gave " << *value;
      } else {
        ASSERT_TRUE(value.has_value()) << shown(pair);
        EXPECT_EQ(*value, expected->second) << shown(pair);
      }
    }
  }
}

TEST(PairValue, RefusesWhatOnlyLooksLikeANumber) {
  for (const Pair& pair : {Pair{'5', ' '}, Pair{' ', ' '}, Pair{' ', '+'}, Pair{'+', '-'},
                           Pair{'-', '$'}, Pair{'$', 'G'}, Pair{'$', ' '}, Pair{'$', '$'},
                           Pair{'A', '1'}, Pair{'1', 'A'}, Pair{'\t', '1'}, Pair{'0', 'x'}}) {
    EXPECT_FALSE(reltak::pair_value(pair.first, pair.second).has_value()) << shown(pair);
  }
}

}  // namespace
