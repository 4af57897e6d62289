/*
 * Tests the parts of the mail-in check that need no station directory: the two judgements about a
 * path or word, and the findings drawn from a file's content. Each test walks a table of cases.
 * For the content, content_of builds from a string what the check would gather from a file, and
 * the findings are compared as "level: text" strings.
 */
#include "mail_in_check.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace stationcheck {
namespace {

// What the check takes from a mail-in file of these bytes.
MailInContent content_of(const std::string& bytes) {
  // append_only keeps its default of false, so no case built here reaches the error about an
  // append-only file.
  MailInContent content;
  content.length = bytes.size();
  if (auto mark = bytes.find('\x1a'); mark != std::string::npos) content.first_mark = mark;
  if (auto nul = bytes.find('\0'); nul != std::string::npos) content.first_nul = nul;
  // The smaller of the two sizes keeps the start from wrapping below zero for short input; ""
  // gives an empty tail.
  content.tail = bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 129));
  return content;
}

TEST(MailInCheck, PathsOfAnotherHost) {
  struct Case {
    std::string path;
    bool drive_letters;
    std::string reason;
  } cases[] = {
      {"MAIL.IN", false, ""},
      {"/var/spool/orvik/MAIL.IN", false, ""},
      {"C:\\ORVIK\\MAIL.IN", false, "a path with a DOS drive letter"},
      {"c:MAIL.IN", false, "a path with a DOS drive letter"},
      {"ORVIK\\MAIL.IN", false, "a path with DOS's \"\\\" between its directories"},
      {"1:MAIL.IN", false, ""},
      {"C:\\ORVIK\\MAIL.IN", true, ""},
  };
  // The last case repeats the first DOS path with drive letters in use, where the same text is an
  // ordinary path and gets no reason.
  for (const Case& c : cases) EXPECT_EQ(foreign_path_reason(c.path, c.drive_letters), c.reason) << c.path;
}

// The words of INIT.SRV that pass for the BBS's file names, against its other settings.
TEST(MailInCheck, WordsThatLookLikeFileNames) {
  struct Case {
    std::string word;
    bool file_name;
  } cases[] = {
      {"MAIL.IN", true},   {"C:\\ORVIK\\MAIL.IN", true}, {"/var/spool/orvik/mail.in", true}, {"MAIL.IN2", true},
      {"3", false},        {"9600", false},             {"C:\\ORVIK\\LOG", false},    {"COM1", false},
      {".profile", false}, {"MAIL.", false},            {"MAIL.INBOX", false},         {"C:\\ORVIK.D\\LOG", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_file_name(c.word), c.file_name) << c.word;
}

// Where the next run's messages go, as the findings say it, for the file's last bytes.
TEST(MailInCheck, HowTheNextRunJoinsTheFile) {
  // The sizes and places expected below build on these 25 bytes. With "/EX" and two marks the file
  // has 30, and the append point is 28, the first of the two marks. With 103 x and a line end the
  // mark stands at 130, and 127 more bytes make 258: the tail then starts at 129, one byte before
  // the mark, and still holds the line end's last byte. With 200 x the tail starts at 99, long
  // after the mark at 25.
  const std::string messages = "SP LA2C < LA1B\r\nhi\r\n/EX\r\n";  // 25 bytes
  struct Case {
    std::string bytes;
    std::vector<std::string> findings;
  } cases[] = {
      {"", {"ok: 0 bytes"}},
      {messages, {"ok: 25 bytes"}},
      {"SP LA2C < LA1B\r\nhi\r\n/EX",
       {"ok: 23 bytes", "warning: its last line has no line end: the next run writes one (CR LF) before its first message"}},
      {messages + "\x1a",
       {"ok: 26 bytes; an end-of-file mark (Ctrl-Z) at byte 25, near its end: the next run writes its messages from "
        "there, as DOS appends"}},
      {messages + "/EX\x1a\x1a",
       {"ok: 30 bytes; an end-of-file mark (Ctrl-Z) at byte 28, near its end: the next run writes its messages from "
        "there, as DOS appends",
        "warning: its last line has no line end: the next run writes one (CR LF) before its first message"}},
      {messages + std::string(103, 'x') + "\r\n\x1a" + std::string(127, 'y'),
       {"ok: 258 bytes; an end-of-file mark (Ctrl-Z) at byte 130, near its end: the next run writes its messages from "
        "there, as DOS appends"}},
      {messages + "\x1a" + std::string(200, 'x') + "\r\n",
       {"warning: 228 bytes; an end-of-file mark (Ctrl-Z) at byte 25, far from its end: the BBS stops reading there, "
        "and the runs append after it, so it never imports their messages"}},
  };
  for (const Case& c : cases) {
    Findings findings;
    judge_mail_in_content("MAIL.IN", content_of(c.bytes), findings);
    std::vector<std::string> said;
    for (const Finding& f : findings.all()) {
      EXPECT_EQ(f.file, "MAIL.IN");
      said.push_back((f.level == Level::ok ? "ok: " : f.level == Level::warning ? "warning: " : "error: ") + f.text);
    }
    // Comparing whole vectors also fixes the number and order of the findings: the one about size
    // and mark comes before the one about the line end.
    EXPECT_EQ(said, c.findings) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace stationcheck
