#include "daily_shift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/temp_dir.h"

namespace {

using daily_shift::Key;

// A key of its own, so that the table holds whatever key the station builds with.
constexpr Key kLetters{1800, 'A', 'Z'};

dos::DateTime date(unsigned year, unsigned month, unsigned day, unsigned day_of_week) {
  dos::DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.day_of_week = day_of_week;
  return t;
}

const dos::DateTime kSunday2003 = date(2003, 1, 5, 0);  // offset 197

TEST(DailyShift, DayOffsetIsYearLessConstantAndDateParts) {
  struct Case {
    dos::DateTime when;
    std::uint16_t constant;
    std::uint16_t offset;
  };
  const std::vector<Case> cases = {
      {kSunday2003, 1800, 197},
      {date(1980, 12, 31, 3), 1800, 134},
      {date(2099, 1, 1, 4), 1800, 293},
      {date(1980, 12, 31, 6), 1840, 91},  // the worst case the build settings allow
      {kSunday2003, 1997, 0},
      {kSunday2003, 2098, 65435},  // unsigned: a constant above the year wraps round
  };
  for (const auto& c : cases) {
    EXPECT_EQ(daily_shift::day_offset(c.when, c.constant), c.offset)
        << c.when.year << "-" << c.when.month << "-" << c.when.day << " constant " << c.constant;
  }
}

TEST(DailyShift, ShiftsEveryCharacterIntoTheRange) {
  struct Case {
    std::string text;
    dos::DateTime when;
    Key key;
    std::string shifted;
  };
  const std::vector<Case> cases = {
      {"", kSunday2003, kLetters, ""},
      {"ABC", kSunday2003, kLetters, "PQR"},
      // control codes, Ctrl-Z, the space, DEL and codes above 127 are codes like any other
      {std::string("\x00\x01\r\n\x1a \x7f\x80\xff", 9), kSunday2003, kLetters, "CDPMCIZAX"},
      // equal characters give equal characters, wherever they stand
      {"AAAA", kSunday2003, kLetters, "PPPP"},
      // codes a step (26) apart cannot be told apart once shifted
      {"A[u", kSunday2003, kLetters, "PPP"},
      {"Password", kSunday2003, kLetters, "EVNNRJMY"},
      // a Monday with the same offset as the Sunday
      {"Password", date(2003, 2, 3, 1), kLetters, "EVNNRJMY"},
      // an offset one step less gives the same shift too
      {"Password", date(2003, 1, 25, 6), kLetters, "EVNNRJMY"},
      {"Password", date(1980, 12, 31, 3), kLetters, "TKCCGYBN"},
      {"Password", date(2099, 1, 1, 4), kLetters, "WNFFJBEQ"},
      // a wrapped offset is a large offset
      {"A\x01[z", kSunday2003, Key{2098, 'A', 'Z'}, "THTY"},
      // with an offset of 0 a sum at or below the highest code is stored unchanged, one below
      // the range too: the shift never lifts a code into the range from below
      {"A\x01[", kSunday2003, Key{1997, 'A', 'Z'}, "A\x01" "A"},
      // a range of one code
      {"any text", kSunday2003, Key{1800, '*', '*'}, "********"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    daily_shift::shift(text, c.when, c.key);
    EXPECT_EQ(text, c.shifted) << testkit::visible(c.text) << " -> " << testkit::visible(text);
  }
}

TEST(DailyShift, ShiftsAllPlacesOfALongestLine) {
  std::string text;
  for (int i = 0; i < 255; ++i) text += static_cast<char>(i + 1);  // every code but 0
  std::string once = text;
  daily_shift::shift(once, kSunday2003, kLetters);
  ASSERT_EQ(once.size(), 255u);
  for (std::size_t i = 0; i < once.size(); ++i) {
    int code = static_cast<unsigned char>(text[i]);
    EXPECT_EQ(once[i], static_cast<char>('A' + (code + 197 - 'A') % 26)) << "place " << i + 1;
  }
  // Run again on the same text and day (as update and reltak do): the same result.
  std::string twice = text;
  daily_shift::shift(twice, kSunday2003, kLetters);
  EXPECT_EQ(twice, once);
}

// The shift subtracts the step in one division; it must land where repeated subtraction does.
TEST(DailyShift, DivisionGivesWhatRepeatedSubtractionGives) {
  const std::vector<Key> keys = {kLetters, {1800, 32, 255}, {1800, '0', '9'}, {2098, 200, 201}};
  const std::vector<dos::DateTime> dates = {kSunday2003, date(1980, 12, 31, 6), date(2099, 12, 31, 4)};
  for (const auto& key : keys) {
    for (const auto& when : dates) {
      std::string text;
      for (int code = 0; code < 256; ++code) text += static_cast<char>(code);
      daily_shift::shift(text, when, key);
      for (int code = 0; code < 256; ++code) {
        std::int32_t sum = code + daily_shift::day_offset(when, key.date_constant);
        while (sum > key.highest_code) sum -= key.highest_code - key.lowest_code + 1;
        ASSERT_EQ(static_cast<unsigned char>(text[static_cast<std::size_t>(code)]), sum & 0xFF)
            << "code " << code << " key " << key.date_constant << "/" << int{key.lowest_code}
            << "/" << int{key.highest_code};
      }
    }
  }
}

// Whatever values the station built with, every shifted character lies in its range on the
// first and the last days the clock can hold.
TEST(DailyShift, StationKeyKeepsEveryShiftedCodeInItsRange) {
  const Key key = daily_shift::station_key();
  ASSERT_LE(key.lowest_code, key.highest_code);
  for (const auto& when : {date(1980, 12, 31, 6), date(1980, 1, 1, 2), date(2099, 12, 31, 4)}) {
    std::string text;
    for (int code = 0; code < 256; ++code) text += static_cast<char>(code);
    daily_shift::shift(text, when, key);
    for (char c : text) {
      ASSERT_GE(static_cast<unsigned char>(c), key.lowest_code) << when.year;
      ASSERT_LE(static_cast<unsigned char>(c), key.highest_code) << when.year;
    }
  }
}

// The key that a build has unless the station sets its own, as the README gives it.
constexpr Key kPublicKey{1800, 'A', 'Z'};

// A station check learns whether the build has the public key, and nothing of the values.
TEST(DailyShift, TellsWhetherTheBuildHasThePublicKey) {
  const Key key = daily_shift::station_key();
  const bool is_public = key.date_constant == kPublicKey.date_constant &&
                         key.lowest_code == kPublicKey.lowest_code &&
                         key.highest_code == kPublicKey.highest_code;
  EXPECT_EQ(daily_shift::uses_public_key(), is_public);
}

}  // namespace
