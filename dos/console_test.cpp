/*
 * Checks the code page 437 conversion on sample texts and over its whole upper half.
 */
#include "console.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(Cp437, TheProgramsTextsReadRightInUtf8) {
  struct Case {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"R\x82ponse de RELTAK", "R\xC3\xA9ponse de RELTAK"},
      {"param\x8Atres : N\xF8 serie", "param\xC3\xA8tres : N\xC2\xB0 serie"},
      {"mis \x85 jour", "mis \xC3\xA0 jour"},
      {"\x07\r\n", "\x07\r\n"},
      {"\xB0\xDB\xFF", "\xE2\x96\x91\xE2\x96\x88\xC2\xA0"},
  };
  for (auto& c : cases) EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8);
}

TEST(Cp437, EveryUpperCodeIsAPrintableNonAsciiCharacter) {
  for (int code = 128; code < 256; ++code) {
    char32_t c = cp437_code_point(static_cast<unsigned char>(code));
    // 0xA0 is the lowest value allowed because code 0xFF shows the no-break space U+00A0; anything
    // below is ASCII or a control code.
    EXPECT_GE(c, 0xA0u) << code;
  }
  EXPECT_EQ(cp437_code_point('A'), U'A');
}

}  // namespace
}  // namespace dos
