/*
 * Checks where a run's messages start in files given whole, and whether a line end must come
 * first. Each row passes through end_of, which cuts the tail as find_mail_in_end requires it, so
 * the rows can state positions in the whole file.
 */
#include "mail_in_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit/temp_dir.h"

namespace distserver {
namespace {

// The tail and length of a whole file as the caller reads them.
MailInEnd end_of(const std::string& file) {
  // A file shorter than kMailInTailRead is its own tail, so its tail starts at position 0.
  std::size_t tail = std::min(file.size(), kMailInTailRead);
  return find_mail_in_end(std::string_view(file).substr(file.size() - tail), file.size());
}

TEST(MailInEnd, NewMessagesStartAtTheFirstEndMarkOfTheTailOnALineOfTheirOwn) {
  const std::string z = "\x1a";
  const std::string line = std::string(78, 'x') + "\r\n";  // 80 bytes
  struct Case {
    const char* what;
    std::string file;
    std::uint64_t append_at;
    bool needs_line_end;
  };
  // Two rows show the limit. With 126 bytes after the mark the file has 80 + 4 + 1 + 126 = 211
  // bytes and the tail starts at 82: the mark is at index 2 and is found, giving 84. With 128
  // after it the tail starts at 84, the mark is at index 0, which the search skips, and the result
  // is the length, 213.
  const Case cases[] = {
      {"empty file", "", 0, false},
      {"ends with CR LF", "/EX\r\n", 5, false},
      {"ends with a lone LF", "/EX\n", 4, false},
      {"partial last line", "/EX\r\nSP LA", 10, true},
      {"ends with a lone CR", "/EX\r", 4, true},
      {"only an end mark", z, 0, false},
      {"end mark after a line end", "/EX\r\n" + z, 5, false},
      {"end mark after a partial line", "/EX\r\nSP" + z, 7, true},
      {"first of several end marks", "/EX\r\n" + z + "junk" + z, 5, false},
      {"end mark with text after it", "/EX\r\n" + z + "SP LA1AB\r\n", 5, false},
      {"end mark 127 bytes from the end", line + "ab\r\n" + z + std::string(126, 'y'), 84, false},
      {"end mark 129 bytes from the end is text", line + "ab\r\n" + z + std::string(128, 'y'), 213, true},
      {"end mark opening a full tail, after a line end", line + z + std::string(127, 'y'), 80, false},
      {"end mark opening a full tail, after a torn line", line + "ab" + z + std::string(127, 'y'), 82, true},
      {"end mark beyond the tail, line end at the end", z + line + line, 161, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MailInEnd end = end_of(c.file);
    EXPECT_EQ(end.append_at, c.append_at) << testkit::visible(c.file);
    EXPECT_EQ(end.needs_line_end, c.needs_line_end) << testkit::visible(c.file);
  }
}

}  // namespace
}  // namespace distserver
