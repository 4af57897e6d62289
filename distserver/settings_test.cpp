#include "settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace distserver {
namespace {

// Thirteen settings lines after the call line, the last of them the mail-in line.
std::vector<std::string> settings_chunks(const std::string& call_line, const std::string& mail_in_line) {
  std::vector<std::string> chunks = {call_line};
  for (int i = 2; i < SettingsLines::kMailInLine; ++i) chunks.push_back("line " + std::to_string(i) + "\n");
  chunks.push_back(mail_in_line);
  return chunks;
}

Settings take_all(const std::vector<std::string>& chunks, bool& complete) {
  SettingsLines lines;
  for (const std::string& chunk : chunks) lines.take(chunk);
  complete = lines.complete();
  return lines.settings();
}

// The call is line 1 up to its first "."; the mail-in path the first word of line 14.
TEST(Settings, ValuesComeFromLinesOneAndFourteen) {
  struct Case {
    std::string call_line;
    std::string mail_in_line;
    std::string call;
    std::string path;
  };
  const Case cases[] = {
      {"LA1B.#SOR.NOR.EU\n", "MAIL.IN\n", "LA1B", "MAIL.IN"},
      {"LA1B\n", " \tC:\\BBS\\MAIL.IN  other words\n", "LA1B", "C:\\BBS\\MAIL.IN"},
      {"  LA1B .X\n", "MAIL.IN\tcomment\n", "  LA1B ", "MAIL.IN"},
      {"LA1B", "MAIL.IN", "LA1B", "MAIL.IN"},
      {".LA1B\n", "   \n", "", ""},
      {"\n", "\n", "", ""},
  };
  for (const Case& c : cases) {
    bool complete = false;
    Settings settings = take_all(settings_chunks(c.call_line, c.mail_in_line), complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(settings.bbs_call, c.call) << c.call_line;
    EXPECT_EQ(settings.mail_in_path, c.path) << c.mail_in_line;
  }
}

TEST(Settings, CommentsAreSkippedAndBlankLinesCounted) {
  std::vector<std::string> chunks = {"# the BBS's settings\n", "#\n", "CALL.X\n"};
  for (int i = 2; i < SettingsLines::kMailInLine; ++i) {
    chunks.push_back("# comment\n");
    chunks.push_back("\n");
  }
  chunks.push_back("# not yet\n");
  chunks.push_back("PATH\n");
  chunks.push_back("LATER\n");  // nothing after the mail-in line is taken
  bool complete = false;
  Settings settings = take_all(chunks, complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(settings.bbs_call, "CALL");
  EXPECT_EQ(settings.mail_in_path, "PATH");
}

TEST(Settings, ContinuationChunksCountAsSettingsLines) {
  // A long comment is one comment chunk and a settings line for each chunk after it,
  // unless that chunk again begins with "#".
  std::vector<std::string> chunks = {"CALL\n", std::string(79, '#'), "tail counted\n",
                                     std::string(79, '#'), "#tail skipped\n"};
  for (int i = 3; i < SettingsLines::kMailInLine; ++i) chunks.push_back("x\n");
  chunks.push_back("PATH\n");
  bool complete = false;
  Settings settings = take_all(chunks, complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(settings.mail_in_path, "PATH");
}

TEST(Settings, ThirteenLinesAreNotComplete) {
  std::vector<std::string> chunks = settings_chunks("CALL\n", "PATH\n");
  chunks.pop_back();
  bool complete = true;
  take_all(chunks, complete);
  EXPECT_FALSE(complete);
}

}  // namespace
}  // namespace distserver
