#include "member_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace distserver {
namespace {

TEST(MemberList, OnlyPlainNamesOfTheStationDirectory) {
  struct Case {
    std::string name;
    bool plain;
  };
  const Case cases[] = {
      {"DXNEWS", true}, {"dx.news", true}, {"...", true},  {"", false},
      {".", false},     {"..", false},     {"a/b", false}, {"/etc/passwd", false},
      {"..\\x", false}, {"C:LIST", false}, {"../LIST", false}, {std::string("DX\0NEWS", 7), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

TEST(MemberList, UpperCaseTouchesOnlyAToZ) {
  EXPECT_EQ(upper_case("la9xyz-1"), "LA9XYZ-1");
  EXPECT_EQ(upper_case("\x82t\xe9{|}~`@["), "\x82T\xe9{|}~`@[");
  EXPECT_TRUE(same_call("LA9XYZ", "la9Xyz"));
  EXPECT_FALSE(same_call("LA9XYZ", "LA9XY"));
  EXPECT_FALSE(same_call("\x82", "\x90"));  // é and É of code page 437 are different calls
  EXPECT_FALSE(same_call("[", "{"));
}

std::vector<std::string> members_of(const std::vector<std::string>& chunks) {
  MemberWords words;
  for (const std::string& chunk : chunks) words.take(chunk);
  words.finish();
  return words.members();
}

TEST(MemberList, WordsUpToTheEndWord) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> members;
  };
  const Case cases[] = {
      {{"la1b LA2C\tla3d\n", "LA4E\n", "*END\n", "LA5F\n"}, {"LA1B", "LA2C", "LA3D", "LA4E"}},
      {{"LA1B *\n", "LA2C\n"}, {"LA1B"}},
      {{"LA1B *END LA2C\n"}, {"LA1B"}},
      {{"LA1B LA1B\n"}, {"LA1B", "LA1B"}},
      {{"LA1B\n", "LA2C"}, {"LA1B", "LA2C"}},  // no end word: the end of the file ends it
      {{"*\n", "LA1B\n"}, {}},
      {{}, {}},
      {{"  \n", "\t\n"}, {}},
      {{"LA1B*\n", "*\n"}, {"LA1B*"}},  // only a word that begins with "*" ends the list
      {{"a\rb\n"}, {"A\rB"}},           // a lone CR is part of a word
  };
  for (const Case& c : cases) EXPECT_EQ(members_of(c.chunks), c.members) << c.chunks.size();
}

TEST(MemberList, LongWordsAndLongListsAreKeptWhole) {
  // A word of 80 characters or more comes in several chunks.
  EXPECT_EQ(members_of({std::string(79, 'a'), std::string(21, 'a') + " b\n"}),
            (std::vector<std::string>{std::string(100, 'A'), "B"}));

  std::vector<std::string> chunks;
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    chunks.push_back(std::string("m").append(std::to_string(i)).append("\n"));
    expected.push_back(std::string("M").append(std::to_string(i)));
  }
  EXPECT_EQ(members_of(chunks), expected);
}

}  // namespace
}  // namespace distserver
