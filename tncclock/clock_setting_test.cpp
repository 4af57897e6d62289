/*
 * Checks the text and number steps of a clock run, none of which needs a port or a console. A run
 * joins its words, converts the parts on either side of the comma and keeps their low 16 bits, so
 * the cases cover that path stage by stage. The stamp that ends the DAYTIME command is checked on
 * fixed dates.
 */
#include "clock_setting.h"

#include <gtest/gtest.h>

namespace tncclock {
namespace {

TEST(ArgumentText, JoinsTheWordsAndKeepsEightyCharacters) {
  EXPECT_EQ(argument_text({}), "");
  EXPECT_EQ(argument_text({"1", ",", "9600"}), "1,9600");
  EXPECT_EQ(argument_text({"1", "9600"}), "19600");
  // 79 + 2 + 1 makes 82 characters, so the cut at 80 keeps just the "1" of "12".
  std::string long_word(79, '0');
  EXPECT_EQ(argument_text({long_word, "12", "3"}), long_word + "1");
}

TEST(NumberConversion, ReadsDecimalAndDollarHexWithASignWithin32Bits) {
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal stops at the signed
  // limits.
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"9600", 9600},
      {"+1", 1},
      {"-1", -1},
      {"01", 1},
      {"$2580", 9600},
      {"$ff", 255},
      {"$Ff", 255},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      // Refused texts convert to 0.
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"$100000000", 0},
      {"4294967296", 0},
      {"9600,1", 0},
      {"96 00", 0},
      {"1a", 0},
      {"$1g", 0},
      {"0x10", 0},
      {"+-1", 0},
      {"$-1", 0},
      {"9600h", 0},
  };
  for (auto& [text, value] : cases) EXPECT_EQ(convert_number(text), value) << '"' << text << '"';
}

TEST(NumberConversion, PortAndSpeedTakeTheLow16BitsSigned) {
  // 2147483647 is 0x7FFFFFFF, and its low word 0xFFFF is -1 when signed.
  const std::pair<std::string_view, std::int16_t> cases[] = {
      {"75136", 9600},        // 65536 + 9600
      {"-55936", 9600},       // -65536 + 9600
      {"$12580", 9600},
      {"65537", 1},
      {"32768", -32768},
      {"65535", -1},
      {"2147483647", -1},
      {"$FFFF0000", 0},
  };
  for (auto& [text, value] : cases) EXPECT_EQ(low_word(convert_number(text)), value) << '"' << text << '"';
}

TEST(Stamp, IsYearMonthDayHourMinuteTwoDigitsEach) {
  struct Case {
    dos::DateTime now;
    std::string stamp;
  };
  // The fourth value is the day of the week, Sunday being 0, and must not show in the stamp.
  const Case cases[] = {
      {{2003, 1, 5, 0, 7, 4}, "0301050704"},
      {{2000, 2, 29, 2, 0, 0}, "0002290000"},
      {{1999, 12, 31, 5, 23, 59}, "9912312359"},
      {{2099, 10, 10, 6, 10, 10}, "9910101010"},
      {{1980, 1, 1, 2, 9, 9}, "8001010909"},
  };
  for (const Case& c : cases) EXPECT_EQ(date_time_stamp(c.now), c.stamp);
}

}  // namespace
}  // namespace tncclock
