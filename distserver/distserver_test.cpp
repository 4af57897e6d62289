// The distribution server run as the BBS runs it: in a station directory of its own, on
// real files.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/held_run.h"
#include "testkit/lock_waiter.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"
#include "testkit/temp_dir.h"

namespace {

using namespace station_test;
using testkit::visible;

TEST(Distserver, CopiesForEveryMemberButTheSenderThenTheAcknowledgement) {
  Station station;
  const std::string earlier = dos_text("SP LA5X < LA1B\nan earlier message\n/EX\n");
  station.write("MAIL.IN", earlier);
  auto result = station.run();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(earlier + kMainCopies + kMainAcknowledgement));
  EXPECT_FALSE(station.is_file("file.tem"));
}

// A failed run is silent on the console: its help says where its reason goes.
TEST(Distserver, HelpSaysWhereAFailedRunsLineIs) {
  testkit::TempDir dir;
  testkit::RunOptions options;
  options.cwd = dir.path();
  testkit::RunResult help = testkit::run("distserver", {"--help"}, options);
  EXPECT_EQ(help.status, 0) << help;
  std::string text = help.out;
  // The help may wrap its lines anywhere, so each line end becomes a blank before the phrase is
  // looked for.
  std::ranges::replace(text, '\n', ' ');
  const std::string where = testkit::windows_programs()
                                ? "a failed run's line is in the Windows event log"
                                : "a failed run's line is in the system log (journalctl -t distserver, "
                                  "/var/log/mail.log); without a system log (/dev/log missing) there is none. ";
  EXPECT_NE(text.find(where), std::string::npos) << help;
}

TEST(Distserver, MissingMailInFileIsCreated) {
  Station station;
  EXPECT_TRUE(station.delivers());
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kMainCopies + kMainAcknowledgement));
}

// A mail-in file past 2 GiB (sparse: its earlier messages at its end), as a station that never
// lets the BBS empty it grows one: a 32-bit build without 64-bit file offsets cannot open it.
TEST(Distserver, MailInFilePastTwoGibibytesIsAppendedTo) {
  Station station;
  const std::string earlier = dos_text("SP LA5X < LA1B\nan earlier message\n/EX\n");
  const std::string expected = earlier + kMainCopies + kMainAcknowledgement;
  // The test's own calls take 64-bit offsets whatever the build's file offsets are.
  const off64_t start = off64_t{3} << 30;
  {
    // The message is put at 3 << 30 = 3221225472, above 2147483647, the largest offset that fits
    // in 32 signed bits. What lies before it is a hole. The inner block lets go of the file before
    // the run starts.
    Descriptor mail_in(::open(station.path("MAIL.IN").c_str(), O_WRONLY | O_CREAT | O_LARGEFILE | O_CLOEXEC, 0644));
    ASSERT_EQ(::pwrite64(mail_in.get(), earlier.data(), earlier.size(), start), static_cast<ssize_t>(earlier.size()));
  }
  auto result = station.run();
  EXPECT_EQ(result.status, 0) << result;
  // A run that appended too much then gives expected.size() + 1 bytes and fails the comparison,
  // where an exact read would miss the surplus.
  std::string tail(expected.size() + 1, '\0');  // one more byte than is there
  Descriptor mail_in(::open(station.path("MAIL.IN").c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC));
  ssize_t got = ::pread64(mail_in.get(), tail.data(), tail.size(), start);
  // A failed read gives -1, which would be a huge size if converted. It counts as no bytes, and
  // the comparison reports it.
  tail.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  EXPECT_EQ(visible(tail), visible(expected));
}

TEST(Distserver, WrongCommandLineShowsTheBannerAndTouchesNoFile) {
  Station station;
  const std::vector<std::string> before = station.names();
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"REQUEST.MSG", "REQUEST.MSG"}}) {
    auto result = station.run(args);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_NE(result.out.find("distribution server"), std::string::npos) << result.out;
    // The first CR LF must be the last two bytes, so the banner is a single line: a second one
    // would put the first line end before size - 2.
    EXPECT_EQ(result.out.find("\r\n"), result.out.size() - 2) << visible(result.out);
    EXPECT_EQ(station.names(), before);
  }
}

// A failed run and what it leaves behind: the spool file (or none) and no mail-in file.
struct Failure {
  const char* what;
  void (*prepare)(const Station&);
  std::string request;
  // False when the run ends before file.tem exists as a file. True with an empty spool means that
  // it was made but no body text had reached it.
  bool spool_left;
  std::string spool;
};

TEST(Distserver, FailuresEndWithStatusOneAndLeaveWhatTheRunHadMade) {
  // The cases follow the order in which a run works: settings, spool file, request message, list
  // file, mail-in file. A request that cannot be opened leaves an empty file.tem, since the spool
  // file is made first; once the request has been read, its whole body is there. The settings file
  // of 13 lines is one short, and a blank mail-in path shows only after spooling.
  const Failure failures[] = {
      {"no INIT.SRV", [](const Station& s) { s.remove("INIT.SRV"); }, "REQUEST.MSG", false, ""},
      {"INIT.SRV is a directory",
       [](const Station& s) {
         s.remove("INIT.SRV");
         s.make_directory("INIT.SRV");
       },
       "REQUEST.MSG", false, ""},
      {"fewer than 14 settings lines",
       [](const Station& s) { s.write("INIT.SRV", dos_text("LA1B\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n")); },
       "REQUEST.MSG", false, ""},
      {"file.tem cannot be created", [](const Station& s) { s.make_directory("file.tem"); }, "REQUEST.MSG", false,
       ""},
      {"no request message", [](const Station&) {}, "NOSUCH.MSG", true, ""},
      {"request message is a directory", [](const Station& s) { s.make_directory("REQ"); }, "REQ", true, ""},
      {"request message cannot be read", [](const Station&) {}, "/proc/self/mem", true, ""},
      {"no list file",
       [](const Station& s) { s.write("REQUEST.MSG", dos_text("SP NOLIST < LA9XYZ\nsubject\nbody\n")); },
       "REQUEST.MSG", true, dos_text("body\n")},
      {"list file is a directory", [](const Station& s) { s.make_directory("LIST.DAT"); }, "LIST.MSG", true, ""},
      {"mail-in file is a directory", [](const Station& s) { s.make_directory("MAIL.IN"); }, "REQUEST.MSG", true,
       kBody},
      {"mail-in directory missing",
       [](const Station& s) { s.write("INIT.SRV", settings_text("LA1B", "NODIR/MAIL.IN")); }, "REQUEST.MSG", true,
       kBody},
      {"no mail-in path", [](const Station& s) { s.write("INIT.SRV", settings_text("LA1B", " \t ")); },
       "REQUEST.MSG", true, kBody},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    Station station;
    // Only the case with a directory as the list uses this request. It has no body lines, so an
    // empty spool file is expected there although the request is read before the list is opened.
    station.write("LIST.MSG", dos_text("SP LIST < LA9XYZ\nsubject\n"));
    failure.prepare(station);
    auto result = station.run({failure.request});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "");
    if (failure.spool_left) {
      EXPECT_EQ(visible(station.read("file.tem")), visible(failure.spool));
    } else {
      // Where a directory stands at file.tem the name does exist, so the check is for a file and
      // not for the name. The same goes for MAIL.IN below.
      EXPECT_FALSE(station.is_file("file.tem"));
    }
    EXPECT_FALSE(station.is_file("MAIL.IN"));
  }
}

TEST(Distserver, ListNameLeadingOutOfTheStationIsNoListFile) {
  for (const std::string list_name : {"../OUTSIDE", "sub/INSIDE", "sub\\INSIDE", "C:OUTSIDE", ".."}) {
    SCOPED_TRACE(list_name);
    testkit::TempDir root;
    std::filesystem::create_directories(root / "station/sub");
    // This list and sub/INSIDE.DAT exist and have a member, so a run that followed ../OUTSIDE or
    // sub/INSIDE would deliver and leave a mail-in file, which the checks below would catch.
    testkit::write_file(root / "OUTSIDE.DAT", "LA1AB\r\n");
    testkit::write_file(root / "station/sub/INSIDE.DAT", "LA1AB\r\n");
    testkit::write_file(root / "station/....DAT", "LA1AB\r\n");
    testkit::write_file(root / "station/INIT.SRV", settings_text("LA1B", "MAIL.IN"));
    testkit::write_file(root / "station/REQUEST.MSG", dos_text("SP " + list_name + " < LA9XYZ\nsubject\nbody\n"));
    testkit::RunOptions in_station;
    in_station.cwd = root / "station";
    auto result = testkit::run("distserver", {"REQUEST.MSG"}, in_station);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(testkit::read_file(root / "station/file.tem"), dos_text("body\n"));
    EXPECT_FALSE(testkit::exists(root / "station/MAIL.IN"));
  }
}

// A name from the request or from INIT.SRV that no file can have: a NUL byte would cut it to
// another name (the password file, a file without ".DAT", a shorter mail-in file), and a
// Windows device name with ".DAT" is still the device. Nothing is read, nothing appended.
TEST(Distserver, NamesThatNoListOrMailInFileCanHaveAreRefused) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    // Values with a NUL in them need the s suffix: a plain literal would end at the NUL when the
    // string is made, and the case would test an ordinary name.
    std::string addressing;    // the request's first line
    std::string mail_in_line;  // settings line 14
    bool spool_made;           // only a mail-in path is refused before the spool file is made
    std::string logged;
  };
  const Case cases[] = {
      {"a list name cut to the password file's name", "SP MOTPAS.TXT\0 < LA9XYZ"s, "MAIL.IN", true,
       "cannot open MOTPAS.TXT\\x00.DAT: the name holds a byte that no file name on this host can hold"},
      {"a list name cut to a file without .DAT", "SP DXLIST\0 < LA9XYZ"s, "MAIL.IN", true,
       "cannot open DXLIST\\x00.DAT: the name holds a byte"},
      {"a Windows device as the list", "SP NUL < LA9XYZ", "MAIL.IN", true, "NUL.DAT"},
      {"a mail-in path cut to a new file", "SP DXNEWS < LA9XYZ", "MA\0IL.IN"s, false,
       "cannot open MA\\x00IL.IN: the name holds a byte that no file name on this host can hold; left: nothing changed"},
      {"a mail-in path cut to the mail-in file", "SP DXNEWS < LA9XYZ", "MAIL.IN\0.BAK"s, false,
       "cannot open MAIL.IN\\x00.BAK: the name holds a byte"},
  };
  const std::string earlier = dos_text("SP LA5X < LA1B\nan earlier message\n/EX\n");
  const bool logged = testkit::log_socket_unavailable().empty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("INIT.SRV", settings_text("LA1B", c.mail_in_line));
    // Cut at its NUL, the first list name would open MOTPAS.TXT and the second DXLIST. Both are
    // here, so a run that cut the name would find words to take as members and would append
    // messages to MAIL.IN.
    station.write("MOTPAS.TXT", dos_text("ORVIK-F6KXB-1987\n"));
    station.write("DXLIST", dos_text("LA1AB\n"));
    station.write("MAIL.IN", earlier);
    station.write("REQUEST.MSG", dos_text(c.addressing + "\nsubject\nbody\n"));
    const std::vector<std::string> before = station.names();
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    if (logged) options.log = &log;
    testkit::RunResult result = testkit::run("distserver", {"REQUEST.MSG"}, options);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(earlier));
    std::vector<std::string> expected = before;
    if (c.spool_made) {
      expected.push_back("file.tem");
      std::sort(expected.begin(), expected.end());
    }
    std::vector<std::string> after = station.names();
    std::erase(after, "DISTSERV.LCK");  // the station's lock, where the host locks no directory
    // A mail-in path cut to MA would show here as one more file in the directory; one cut to
    // MAIL.IN shows in that file's contents.
    EXPECT_EQ(after, expected);
    if (logged) {
      std::vector<testkit::LogMessage> lines = log.messages();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].text.find(c.logged), std::string::npos) << lines[0].text;
    }
  }
}

// A request path that names no file on Windows ("?" and "*" are wildcards there) is refused
// before the spool file is made, as such a mail-in path is.
TEST(Distserver, RequestPathThatNoFileCanHaveIsRefusedBeforeTheSpoolFileIsMade) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "a POSIX command line cannot carry such a name (a NUL byte)";
  Station station;
  const std::vector<std::string> before = station.names();
  testkit::RunResult result = station.run({"RE?UEST.MSG"});
  EXPECT_EQ(result.status, 1) << result;
  std::vector<std::string> after = station.names();
  std::erase(after, "DISTSERV.LCK");  // the station's lock, where the host locks no directory
  EXPECT_EQ(after, before);
}

TEST(Distserver, ListFileIsFoundWhateverTheCaseOfItsName) {
  Station station;
  // Neither the list name nor the sender is written in capitals. The list is still found, la9xyz
  // counts as the member LA9XYZ and gets no copy, and the acknowledgement repeats DxNeWs as the
  // request wrote it.
  station.write("REQUEST.MSG", dos_text("SP DxNeWs < la9xyz\nsubject\n"));
  EXPECT_TRUE(station.delivers());
  EXPECT_EQ(visible(station.read("MAIL.IN")),
            visible(copy_for("LA1AB", "subject", "") + copy_for("LA2C", "subject", "") +
                    copy_for("LA3D", "subject", "") +
                    acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "DxNeWs", "subject")));
}

TEST(Distserver, FullDiskIsAFailedDelivery) {
  Station station;
  // The device /dev/full opens like a file but refuses what is written to it for want of space, so
  // the run gets past the opening and fails while it delivers.
  station.write("INIT.SRV", settings_text("LA1B", "/dev/full"));
  auto result = station.run();
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("file.tem")), visible(kBody));
}

TEST(Distserver, RunThatFailsWhileWritingTheMailInFileLeavesItAsItFoundIt) {
  // Room in a file for the spool file and the earlier message, not for three copies.
  Station station;
  const std::string earlier = dos_text("SP LA5X < LA1B\nan earlier message\n/EX\n");
  const std::string body = long_body(1000);
  station.write("MAIL.IN", earlier);
  station.write("REQUEST.MSG", dos_text("SP DXNEWS < LA9XYZ\nsubject\n") + body);
  // The spool file takes one body and stays under the limit of two, while the mail-in file would
  // need three bodies and more. So the run fails after spooling: file.tem must be complete, and
  // MAIL.IN back to the earlier message.
  auto result = station.run_with_room(2 * body.size());
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(earlier));
  EXPECT_EQ(station.read("file.tem"), body);
}

TEST(Distserver, SpoolFileThatCannotBeWrittenEndsTheRun) {
  Station station;
  const std::string body = long_body(1000);
  station.write("REQUEST.MSG", dos_text("SP DXNEWS < LA9XYZ\nsubject\n") + body);
  // Half a body is too little even for the spool file, so the run ends before it makes a mail-in
  // file.
  auto result = station.run_with_room(body.size() / 2);
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_FALSE(station.is_file("MAIL.IN"));
}

TEST(Distserver, CopyWhoseBodyHasNoLastLineEndGetsOne) {
  Station station;
  // The CR is added after dos_text, so the request ends in a CR with no LF and its last line has
  // no line end. The copy keeps that CR and gets a whole CR LF after it; without this the next SP
  // line would run on from the body.
  station.write("REQUEST.MSG", dos_text("SP DXNEWS < la9xyz\nsubject\nfirst\nlast") + "\r");
  EXPECT_TRUE(station.delivers());
  const std::string body = dos_text("first\nlast") + "\r" + "\r\n";  // a lone CR is text
  EXPECT_EQ(visible(station.read("MAIL.IN")),
            visible(copy_for("LA1AB", "subject", body) + copy_for("LA2C", "subject", body) +
                    copy_for("LA3D", "subject", body) +
                    acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "DXNEWS", "subject")));
}

TEST(Distserver, SettingsLineOf79CharactersOrMoreCountsAsSeveral) {
  Station station;
  // The call line's tail is settings line 2, so the mail-in path stands on the 13th line.
  std::string text = std::string(100, 'C') + "\n";
  for (int line = 3; line < 14; ++line) text += "setting\n";
  station.write("INIT.SRV", dos_text(text + "SHORT.IN\nMAIL.IN\n"));
  station.write("DXNEWS.DAT", "LA1AB\r\n");
  EXPECT_TRUE(station.delivers());
  EXPECT_EQ(station.read("SHORT.IN").substr(0, 3 + 5 + 3 + 79 + 2), "SP LA1AB < " + std::string(79, 'C') + "\r\n");
  EXPECT_FALSE(station.is_file("MAIL.IN"));
}

TEST(Distserver, RequestIsReadInChunksOf79Characters) {
  struct Case {
    const char* what;
    std::string request;  // after "SP ONE < la9xyz\n" unless `addressing` says otherwise
    std::string subject;
    std::string body;
  };
  const std::string s79(79, 's');
  const std::string r79 = "R:" + std::string(77, 'r');
  // A full chunk leaves its line end unread: after 79 characters of subject the body starts with
  // an empty line, after 80 with the letter t. A chunk that begins with R: is dropped at the start
  // of a line or right after another dropped chunk, as R:more is, but kept when it continues a
  // kept line, as R:tail does. Reading stops at the end-of-file mark, so the line after it is not
  // delivered.
  const Case cases[] = {
      {"subject of 79 characters", s79 + "\nbody\n", s79, "\nbody\n"},
      {"subject of 80 characters", s79 + "t\nbody\n", s79, "t\nbody\n"},
      {"subject with route-like tail", s79 + "R:tail\nbody\n", s79, "R:tail\nbody\n"},
      {"long route lines", "subject\n" + r79 + "rest\n" + r79 + "R:more\nbody\n", "subject", "rest\nbody\n"},
      {"long line whose tail looks like a route line", "subject\n" + s79 + "R:tail\n", "subject",
       s79 + "R:tail\n"},
      {"only addressing and subject lines", "subject\n", "subject", ""},
      {"only the addressing line", "", "", ""},
      {"end-of-file mark", "subject\nbody\n\x1aR:more\nafter\n", "subject", "body\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("ONE.DAT", "LA1AB\r\n");
    station.write("REQUEST.MSG", dos_text("SP ONE < la9xyz\n" + c.request));
    EXPECT_TRUE(station.delivers());
    EXPECT_EQ(visible(station.read("MAIL.IN")),
              visible(copy_for("LA1AB", c.subject, dos_text(c.body)) +
                      acknowledgement("cc  :LA1AB  \n", "ONE", c.subject)));
  }
}

TEST(Distserver, AddressingLineOf79CharactersOrMoreGivesItsTailAsTheSubject) {
  Station station;
  station.write("ONE.DAT", "LA1AB\r\n");
  const std::string addressing = "SP ONE < la9xyz @ LA1B.#SOR.NOR.EU";
  const std::string tail(100 - addressing.size(), 'w');
  station.write("REQUEST.MSG", dos_text(addressing + tail + "\nsubject\nbody\n"));
  EXPECT_TRUE(station.delivers());
  // The addressing part has 34 characters and the tail 66, together 100. The first 79 take 45 of
  // the tail, and the 21 left over become the subject, so the line meant as the subject falls into
  // the body.
  const std::string subject = tail.substr(79 - addressing.size());
  EXPECT_EQ(visible(station.read("MAIL.IN")),
            visible(copy_for("LA1AB", subject, dos_text("subject\nbody\n")) +
                    acknowledgement("cc  :LA1AB  \n", "ONE", subject)));
}

TEST(Distserver, EveryListedMemberIsNamedFiveToACcLine) {
  struct Case {
    std::string list;
    std::vector<std::string> copies;
    std::string cc;
  };
  // The sender is named without getting a copy, and counts toward the five. An asterisk ends the
  // list for later lines too: LA2C in the second case gets nothing. The break comes straight after
  // the fifth name, not before a sixth, so a list of exactly five ends with a line of five blanks.
  // A member listed twice, as LA1AB in the last case, gets two copies and is named twice.
  const Case cases[] = {
      {"", {}, "cc  :\n"},
      {"*LA1AB\nLA2C\n", {}, "cc  :\n"},
      {"la9XYZ\n", {}, "cc  :LA9XYZ  \n"},
      {"LA1AB LA2C LA9XYZ LA3D LA4E\n*", {"LA1AB", "LA2C", "LA3D", "LA4E"},
       "cc  :LA1AB  LA2C  LA9XYZ  LA3D  LA4E  \n     \n"},
      {"LA1AB LA2C LA3D LA4E LA5F\nla6g LA1AB\n", {"LA1AB", "LA2C", "LA3D", "LA4E", "LA5F", "LA6G", "LA1AB"},
       "cc  :LA1AB  LA2C  LA3D  LA4E  LA5F  \n     LA6G  LA1AB  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Station station;
    station.write("DXNEWS.DAT", dos_text(c.list));
    EXPECT_TRUE(station.delivers());
    std::string expected;
    for (const std::string& member : c.copies) expected += copy_for(member);
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(expected + acknowledgement(c.cc)));
  }
}

TEST(Distserver, LongListWordsAndLongListsAreKeptWhole) {
  Station station;
  std::string list = std::string(100, 'l') + "\n";
  std::string cc = "cc  :" + std::string(100, 'L') + "  ";
  // The long word is member 1, so i is the member's own place in the list. As 120 is a multiple of
  // five, the expected cc text ends with a break and five blanks after M120.
  for (int i = 2; i <= 120; ++i) {
    list.append("M").append(std::to_string(i)).append(" ");
    cc.append("M").append(std::to_string(i)).append("  ");
    if (i % 5 == 0) cc += "\n     ";
  }
  station.write("DXNEWS.DAT", dos_text(list));
  station.write("REQUEST.MSG", dos_text("SP DXNEWS < la9xyz\nsubject\n"));
  EXPECT_TRUE(station.delivers());
  const std::string mail_in = station.read("MAIL.IN");
  EXPECT_EQ(mail_in.substr(0, 3 + 100 + 9), "SP " + std::string(100, 'L') + " < LA1B\r\n");
  EXPECT_NE(mail_in.find("SP M120 < LA1B\r\nsubject\r\nSP la9xyz < SYSTEM\r\n"), std::string::npos);
  EXPECT_EQ(visible(mail_in.substr(mail_in.find("cc  :"))), visible(dos_text(cc + "\n/EX\n")));
}

TEST(Distserver, FilesWithLoneLineFeedsReadAsDosText) {
  Station station;
  auto unix_text = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  station.write("INIT.SRV", unix_text(settings_text("LA1B.#SOR.NOR.EU", "MAIL.IN")));
  // Blanks, a tab and line feeds all part the members here. The messages must still come out with
  // CR LF, the same as from DOS files.
  station.write("DXNEWS.DAT", "la1ab LA2C\nLA9XYZ\tla3d\n");
  station.write("REQUEST.MSG", unix_text(kRequest));
  EXPECT_TRUE(station.delivers());
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kMainCopies + kMainAcknowledgement));
}

// The second run waits while the first holds the station, also when an editor's safe save
// (or `sed -i`) has put a new INIT.SRV in place meanwhile: else both spool into one file.tem.
TEST(Distserver, SecondRunInTheStationWaitsForTheFirst) {
  TESTKIT_POSIX_ONLY("a FIFO holds the first run at its request message");
  struct Case {
    const char* what;
    void (*while_first_held)(const Station&);
  };
  const Case cases[] = {
      {"nothing else happens", [](const Station&) {}},
      {"an editor replaces INIT.SRV",
       [](const Station& s) {
         s.write("INIT.SRV~", s.read("INIT.SRV"));
         std::filesystem::rename(s.path("INIT.SRV~"), s.path("INIT.SRV"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    ASSERT_EQ(::mkfifo(station.path("FIRST.MSG").c_str(), 0600), 0);
    station.write("SECOND.MSG", dos_text("SP dxnews < la9xyz\nsecond\nsecond body\n"));

    // The first run is held at its request message, after it has taken the station's lock.
    testkit::Child first("distserver", {"FIRST.MSG"}, station.options());
    Descriptor request(open_fifo_for_writing(station.path("FIRST.MSG")));
    ASSERT_GE(request.get(), 0) << "the first run never opened its request message";
    c.while_first_held(station);
    testkit::Child second("distserver", {"SECOND.MSG"}, station.options());
    EXPECT_TRUE(testkit::wait_for_lock_waiter(station.path("."), [&] { return second.running(); }))
        << "the second run did not wait for the first";
    EXPECT_FALSE(station.is_file("MAIL.IN"));

    write_all(request.get(), kRequest);
    request.close();
    auto first_result = first.wait();
    EXPECT_EQ(first_result.status, 0) << first_result;
    auto second_result = second.wait();
    EXPECT_EQ(second_result.status, 0) << second_result;
    const std::string second_body = dos_text("second body\n");
    EXPECT_EQ(visible(station.read("MAIL.IN")),
              visible(kMainCopies + kMainAcknowledgement + copy_for("LA1AB", "second", second_body) +
                      copy_for("LA2C", "second", second_body) + copy_for("LA3D", "second", second_body) +
                      acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "dxnews", "second")));
    EXPECT_FALSE(station.is_file("file.tem"));
  }
}

TEST(Distserver, RunTakesTheStationLockBeforeMakingAnyFile) {
  TESTKIT_POSIX_ONLY("the test holds the lock with flock, which Windows locks do not see");
  Station station;
  Descriptor lock(hold_lock(station.path(".")));
  testkit::Child run("distserver", {"REQUEST.MSG"}, station.options());
  EXPECT_TRUE(testkit::wait_for_lock_waiter(station.path("."), [&] { return run.running(); }))
      << "the run did not wait for the station's lock";
  EXPECT_FALSE(station.is_file("file.tem"));
  lock.close();
  auto result = run.wait();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kMainCopies + kMainAcknowledgement));
}

TEST(Distserver, RunAppendsToASharedMailInFileOnlyUnderItsLock) {
  TESTKIT_POSIX_ONLY("the test holds the lock with flock, which Windows locks do not see");
  Station station;
  const std::string earlier = dos_text("SP LA5X < LA1B\nanother station's message\n/EX\n");
  station.write("MAIL.IN", earlier);
  Descriptor lock(hold_lock(station.path("MAIL.IN")));
  testkit::Child run("distserver", {"REQUEST.MSG"}, station.options());
  EXPECT_TRUE(testkit::wait_for_lock_waiter(station.path("MAIL.IN"), [&] { return run.running(); }))
      << "the run did not wait for the mail-in file's lock";
  EXPECT_EQ(station.read("MAIL.IN"), earlier);
  // The other station appends while it holds the lock; this run's messages follow.
  const std::string more = dos_text("SP LA6Y < LA1B\nits second message\n/EX\n");
  testkit::write_file(station.path("MAIL.IN"), earlier + more);
  lock.close();
  auto result = run.wait();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(earlier + more + kMainCopies + kMainAcknowledgement));
}

// A list whose identity cannot be taken once it is open (its disk fails) cannot be told apart
// from the run's other files: the run ends there, before the mail-in file.
TEST(Distserver, ListWhoseIdentityCannotBeTakenEndsTheRun) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  const testkit::InjectedFault identity{"newfstatat", true, 2, "EIO", "O_RDONLY"};
  testkit::RunResult result = testkit::run_with_faults("distserver", {"REQUEST.MSG"}, options, "DXNEWS.DAT", {identity},
                                                       [&] { station.write("MAIL.IN", kEarlier); });
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kEarlier));
  const std::vector<testkit::LogMessage> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u) << result;
  EXPECT_NE(lines[0].text.find("cannot open dxnews.DAT: fstat: Input/output error"), std::string::npos) << lines[0].text;
}

// A shutdown while the run waits for the mail-in file's lock ends it at once, not at the end of
// its wait: nothing of it is in the file yet, and its line says it was stopped.
TEST(Distserver, StopRequestWhileTheMailInLockIsWaitedForEndsTheRunAtOnce) {
  TESTKIT_POSIX_ONLY("the test holds the lock with flock, which Windows locks do not see");
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  station.write("MAIL.IN", kEarlier);
  Descriptor lock(hold_lock(station.path("MAIL.IN")));
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  options.env.push_back({"DISTSERVER_LOCK_WAIT", "30"});
  testkit::Child run("distserver", {"REQUEST.MSG"}, options);
  ASSERT_TRUE(testkit::wait_for_lock_waiter(station.path("MAIL.IN"), [&] { return run.running(); }))
      << "the run did not wait for the mail-in file's lock";
  const auto asked = std::chrono::steady_clock::now();
  run.signal(SIGTERM);
  auto result = run.wait();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10)) << "the run waited out its bound";
  EXPECT_NE(result.status, 0) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kEarlier));
  const std::vector<testkit::LogMessage> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u) << result;
  EXPECT_NE(lines[0].text.find("REQUEST.MSG not delivered: stopped by a shutdown or another stop request"),
            std::string::npos)
      << lines[0].text;
}

// A lock that a stuck run holds (stopped, or blocked on a hung disk) is waited for only as
// long as DISTSERVER_LOCK_WAIT says: the run then gives up with nothing written, and its line
// names the holder, so that the operator finds the stuck process.
TEST(Distserver, LockHeldPastTheBoundEndsTheRunNamingItsHolder) {
  TESTKIT_POSIX_ONLY("the test holds the lock with flock, which Windows locks do not see");
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Case {
    const char* what;
    const char* locked;  // what the test holds the lock on
    const char* failure;
  };
  const Case cases[] = {
      {"the station's lock", ".", "cannot lock the station directory: held by process "},
      {"the mail-in file's lock", "MAIL.IN", "cannot lock MAIL.IN: held by process "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("MAIL.IN", kEarlier);
    Descriptor lock(hold_lock(station.path(c.locked)));
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    options.log = &log;
    options.env.push_back({"DISTSERVER_LOCK_WAIT", "2"});
    const auto start = std::chrono::steady_clock::now();
    testkit::RunResult result = testkit::run("distserver", {"REQUEST.MSG"}, options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_GE(took, 2s);
    EXPECT_LT(took, 8s) << "the run waited past its bound";
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kEarlier));
    std::vector<testkit::LogMessage> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u) << result;
    const std::string holder = std::to_string(::getpid()) + " (" ;
    EXPECT_NE(lines[0].text.find(c.failure + holder), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("through the run's wait of 2."), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("(DISTSERVER_LOCK_WAIT)"), std::string::npos) << lines[0].text;
  }
}

// The run reads its copies back from the file.tem it holds, for the bytes it wrote there: a
// name put in its place meanwhile changes no copy, and is left where it stands.
TEST(Distserver, SpoolFileReplacedUnderItsNameDuringTheCopiesChangesNoCopy) {
  TESTKIT_POSIX_ONLY("a FIFO as the mail-in file holds the run inside a copy");
  Station station;
  const std::string body = long_body(20000);  // far more than a pipe holds
  station.write("REQUEST.MSG", dos_text("SP DXNEWS < la9xyz\nsubject\n") + body);
  ASSERT_EQ(::mkfifo(station.path("MAIL.IN").c_str(), 0600), 0);
  Descriptor mail_in(::open(station.path("MAIL.IN").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(mail_in.get(), 0);

  testkit::Child run("distserver", {"REQUEST.MSG"}, station.options());
  // The run waits for the test to read on, well inside the first copy.
  pollfd ready{mail_in.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  station.remove("file.tem");
  station.write("file.tem", "another hand's bytes\r\n");
  ::fcntl(mail_in.get(), F_SETFL, 0);
  std::string received;
  char block[65536];
  for (ssize_t got; (got = ::read(mail_in.get(), block, sizeof block)) > 0;) received.append(block, got);

  auto result = run.wait();
  EXPECT_EQ(result.status, 0) << result;
  const std::string expected = copy_for("LA1AB", "subject", body) + copy_for("LA2C", "subject", body) +
                               copy_for("LA3D", "subject", body) +
                               acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "DXNEWS", "subject");
  EXPECT_TRUE(received == expected) << received.size() << " bytes received, " << expected.size() << " expected";
  EXPECT_EQ(station.read("file.tem"), "another hand's bytes\r\n");
}


// A file.tem that is a link is removed and made anew; a name that another hand removes in the
// moment between the run's look and its removal (held there by strace) leaves nothing to remove
// and is no failure.
TEST(Distserver, SpoolLinkRemovedByAnotherHandAsTheRunRemovesItIsNoFailure) {
  TESTKIT_POSIX_ONLY("a call held under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  // The call the C library makes for a removal: unlink where the kernel keeps it (x86-64),
  // unlinkat where it keeps only that (arm64).
#ifdef SYS_unlink
  const long removal = SYS_unlink;
  const std::string removal_name = "unlink";
#else
  const long removal = SYS_unlinkat;
  const std::string removal_name = "unlinkat";
#endif
  Station station;
  ASSERT_EQ(::symlink("nowhere", station.path("file.tem").c_str()), 0);
  std::vector<std::string> command = {"strace", "-f",   "-qq", "-o", "/dev/null", "-P", "file.tem", "-e",
                                      "inject=" + removal_name + ":delay_enter=1000000:when=1"};
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  testkit::Child run(command, testkit::traceable(station.options()));
  ASSERT_TRUE(testkit::wait_for_call_entry(run.pid(), removal, [&] { return run.running(); }))
      << "the run never came to its removal of file.tem";
  station.remove("file.tem");
  auto result = run.wait();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(station.read("MAIL.IN"), kMessages);
}

}  // namespace
