#include "line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace station {
namespace {

TEST(LineText, LineEndIsNoPartOfTheText) {
  struct Case {
    std::string chunk;
    bool ends;
    std::string text;
  };
  const Case cases[] = {
      {"", false, ""},
      {"\n", true, ""},
      {"abc\n", true, "abc"},
      {"abc", false, "abc"},
      {"abc\r\n", true, "abc\r"},  // a lone CR is an ordinary character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ends_line(c.chunk), c.ends) << c.chunk;
    EXPECT_EQ(line_text(c.chunk), c.text) << c.chunk;
  }
}

TEST(LineText, WordsAreSeparatedByRunsOfBlanksAndTabs) {
  struct Case {
    std::string chunk;
    std::vector<std::string_view> words;
  };
  const Case cases[] = {
      {"SP LIST < SENDER\n", {"SP", "LIST", "<", "SENDER"}},
      {"  SP \t\tLIST<  \n", {"SP", "LIST<"}},
      {"\n", {}},
      {" \t \n", {}},
      {"one", {"one"}},
      {"a\rb c\n", {"a\rb", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(line_words(c.chunk), c.words) << c.chunk;
}

}  // namespace
}  // namespace station
