// stationcheck run as an operator runs it: on a fresh copy of the example station, with one
// fault each, and never a change to the station's files.
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dos/console.h"
#include "passtools/daily_shift/daily_shift.h"
#include "stationcheck/test_station.h"
#include "testkit/fault_injection.h"
#include "testkit/fuse_volume.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"
#include "testkit/visible.h"
#include "testkit/wine_event_log.h"
#include "tools/tnc2sim/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;
using stationcheck_test::kStationGroup;
using stationcheck_test::kStationUser;
using stationcheck_test::Station;
using namespace std::chrono_literals;

// A check whose count of warnings matters judges as root by choice, which asks for no --user.
std::vector<std::string> as_root_by_choice() {
  // The Windows programs get no --user, so the list is empty for them; elsewhere naming root keeps
  // the warning about a check as root out of the count.
  return testkit::windows_programs() ? std::vector<std::string>{} : std::vector<std::string>{"--user", "root"};
}

// One entry of the station directory as a check must leave it.
struct EntryState {
  std::string bytes;  // a file's content; empty for a directory
  mode_t mode = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const EntryState&) const = default;
};

// Walks the whole tree, subdirectories included, so that the maps taken before and after a check
// can be compared with ==. What is compared is content, mode and modification time; owners and
// access times are no part of an entry, and ReadingMovesNoAccessTime looks at the latter.
std::map<std::string, EntryState> snapshot(const std::string& dir) {
  std::map<std::string, EntryState> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat info {};
    // lstat describes a link itself and not what it leads to; stat on the entry linked to
    // /dev/zero would describe the device.
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0) << entry.path();
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. The nanoseconds let a
    // rewrite within the same second show.
    EntryState state{{}, info.st_mode, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    // Content is read from regular files alone: opening a FIFO would wait for a writer, and
    // reading a link to /dev/zero would have no end, and both stand in stations of the table
    // below. is_regular_file follows links, so a link to a file gives that file's bytes.
    if (entry.is_regular_file()) state.bytes = testkit::read_file(entry.path());
    entries[fs::relative(entry.path(), dir)] = state;
  }
  return entries;
}

// The lines of a report at the given level ("warning").
std::vector<std::string> lines_at(const std::string& out, const std::string& level) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // A last line without a line end still counts: the end of the text closes it, and start then
    // lands past out.size() and ends the loop.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    // The blank after the level is part of the match, so the level has to be the whole first word
    // of the line. The heading, which begins "Station ", is left out at the levels "ok", "warning"
    // and "error".
    if (line.starts_with(level + " ")) found.push_back(line);
    start = end + 1;
  }
  return found;
}

void set_age(const std::string& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// One row of the table below: a fault, and what the report must say of it. The rows fill the
// fields by position, so their order here is part of the table: a row that needs `also` or `never`
// has to spell out the two flags before them, and a field put in between would shift every such
// row.
struct BrokenStation {
  std::string name;
  std::function<void(Station&)> fault;
  std::string finding;  // a line of the report, or its start
  int status;
  bool posix_only = false;  // modes, device files, the port table of the environment
  // Judged by the rights of the station's own user, to whom the station is given first: run as
  // that user, and run by root naming it with --user.
  bool as_station_user = false;
  std::string also = {};   // one more line of the report, or its start
  std::string never = {};  // what the report must not say
};

// A station whose directory stays root's while its files are the station user's.
void directory_left_to_root(Station& s) {
  // The directory alone goes back to root; what is in it keeps its owner. MAIL.IN is made and
  // given to the station user so that appending to it is no obstacle, and what fails is the making
  // of new names: file.tem and the day's password file.
  s.own(s.dir(), "root");
  s.write("MAIL.IN", "");
  s.own(s.path("MAIL.IN"), kStationUser);
}

void make_fifo(Station& s, const std::string& name) {
  // mkfifo refuses a name that exists, so the file goes first. A name that is not there, such as
  // file.tem in one row, is no error for fs::remove.
  fs::remove(s.path(name));
  ASSERT_EQ(::mkfifo(s.path(name).c_str(), 0644), 0) << name;
}

// 45 characters more than the 255 of the first line that reltak and update use.
const std::string kLongLine(300, 'x');

const BrokenStation kBrokenStations[] = {
    {"mail-in file that a power cut left NUL bytes in",
     [](Station& s) { s.write("MAIL.IN", "SP LA2C < LA1B\r\nhi\r\n/EX\r\n" + std::string(30, '\0')); },
     "warning  MAIL.IN: a NUL byte at byte 25: a power cut during a distserver run left NUL bytes in place of the "
     "copies it was writing", 0},
    {"blank line before line 14", [](Station& s) { s.replace("INIT.SRV", "MAIL.IN ", "\r\nMAIL.IN "); },
     "error    INIT.SRV:18: settings line 14, the mail-in path, is this line, and it is blank", 1},
    {"blank line among the settings of a station that has a mail-in file",
     [](Station& s) {
       s.replace("INIT.SRV", "Oslo\r\n", "Oslo\r\n\r\n");
       s.write("MAIL.IN", "");
     },
     "warning  INIT.SRV:19: settings line 15 names MAIL.IN, which exists: if that is the mail-in file, a line has "
     "been added before settings line 14",
     0},
    {"DOS path on line 14", [](Station& s) { s.replace("INIT.SRV", "MAIL.IN ", "C:\\ORVIK\\MAIL.IN "); },
     "error    INIT.SRV:18: settings line 14, the mail-in path, is \"C:\\ORVIK\\MAIL.IN\", a path with a DOS drive "
     "letter: on this host distserver appends to a file of that very name",
     1, true},
    {"NUL byte in the mail-in path",
     [](Station& s) { s.replace("INIT.SRV", "MAIL.IN ", std::string("MA\0IL.IN ", 10)); },
     "error    INIT.SRV:18: settings line 14, the mail-in path, is \"MA?IL.IN\": the name holds a byte that no file "
     "name on this host can hold: every distserver run ends with status 1",
     1},
    {"empty BBS call", [](Station& s) { s.replace("INIT.SRV", "LA1B.#SOR", ".#SOR"); },
     "error    INIT.SRV:3: settings line 1, the BBS call, is empty (the line is blank or begins with \".\")", 1},
    {"settings line longer than a chunk", [](Station& s) { s.replace("INIT.SRV", "Oslo", std::string(100, 'O')); },
     "warning  INIT.SRV:5: longer than 78 characters: distserver reads its rest as settings line 3, so every later "
     "settings line moves down by one",
     0},
    // Said once, by the mail-in check, not again as two roles of one file.
    {"line 14 naming INIT.SRV", [](Station& s) { s.replace("INIT.SRV", "MAIL.IN ", "init.srv "); },
     "error    INIT.SRV:18: settings line 14, the mail-in path, names INIT.SRV, the station's own file", 1, false, false,
     "", "another name of"},
    {"line 14 naming file.tem, which a failed run left",
     [](Station& s) {
       s.replace("INIT.SRV", "MAIL.IN ", "./FILE.TEM ");
       s.write("file.tem", "Hello all,\r\n");
     },
     "error    INIT.SRV:18: settings line 14, the mail-in path, names file.tem, the station's own file", 1, false, false,
     "", "another name of"},
    // Only the station directory's file.tem is the run's own: one of that name elsewhere is a
    // mail-in file like any other.
    {"line 14 naming a file.tem in another directory",
     [](Station& s) {
       // The directory has to be there: without it the report would be the error of the row
       // "mail-in directory missing", with status 1.
       fs::create_directory(s.path("BBS"));
       s.replace("INIT.SRV", "MAIL.IN ", "BBS/FILE.TEM ");
     },
     "ok       INIT.SRV:18: settings line 14, the mail-in path: BBS/FILE.TEM (not there yet: distserver creates it)", 0,
     false, false, "", "the station's own file"},
    {"fewer than 14 settings lines",
     [](Station& s) { s.write("INIT.SRV", s.read("INIT.SRV").substr(0, s.read("INIT.SRV").find("# Line 14"))); },
     "error    INIT.SRV: has 13 settings lines, comments not counted", 1},
    {"mail-in directory missing", [](Station& s) { s.replace("INIT.SRV", "MAIL.IN ", "BBS/MAIL.IN "); },
     "error    INIT.SRV:18: settings line 14, the mail-in path, is \"BBS/MAIL.IN\": not there, and \"BBS\" does not "
     "exist, so distserver cannot create the mail-in file and ends every run with status 1",
     1},
    {"directory in place of the mail-in file", [](Station& s) { fs::create_directory(s.path("MAIL.IN")); },
     "error    MAIL.IN: a directory: distserver cannot append to it", 1},
    {"read-only mail-in file",
     [](Station& s) {
       s.write("MAIL.IN", "SP LA2C < LA1B\r\nold\r\n/EX\r\n");
       // Mode 0440: no write bit for anyone, which the report calls read-only rather than a lack
       // of this user's rights.
       fs::permissions(s.path("MAIL.IN"), fs::perms::owner_read | fs::perms::group_read);
     },
     "error    MAIL.IN: read-only: distserver cannot append to it", 1, true},
    {"mail-in file ending in a partial line", [](Station& s) { s.write("MAIL.IN", "SP LA2C < LA1B\r\nold\r\n/EX"); },
     "warning  MAIL.IN: its last line has no line end: the next run writes one (CR LF) before its first message", 0},
    {"list without its end word", [](Station& s) { s.replace("DXNEWS.DAT", "*END of the list\r\n", ""); },
     "warning  DXNEWS.DAT: no end word (a word that begins with \"*\"): every word of the file is a member, 12 members: "
     "LA1AB LA2C LA9XYZ LA3D LA4E LA5F LA6G WAS A MEMBER UNTIL 2002",
     0},
    {"duplicate member", [](Station& s) { s.replace("DXNEWS.DAT", "LA9XYZ", "LA9XYZ la2c"); },
     "warning  DXNEWS.DAT: LA2C is listed 2 times: that member gets 2 copies of every message", 0},
    {"empty list", [](Station& s) { s.write("EMPTY.DAT", "*END\r\n"); },
     "warning  EMPTY.DAT: no members: a request to this list gets only the acknowledgement", 0},
    {"list name distserver refuses", [](Station& s) { s.write("LA:B.DAT", "LA2C\r\n*END\r\n"); },
     "warning  LA:B.DAT: the list name \"LA:B\" is not a plain file name: distserver refuses it", 0, true},
    {"list files differing only in case", [](Station& s) { s.write("dxnews.dat", "LA2C\r\n*END\r\n"); },
     "warning  dxnews.dat: differs from DXNEWS.DAT only in case", 0, true},
    {"directory in place of file.tem", [](Station& s) { fs::create_directory(s.path("file.tem")); },
     "error    file.tem: a directory: every distserver run ends with status 1", 1},
    {"stale file.tem",
     [](Station& s) {
       s.write("file.tem", "Hello all,\r\n");
       // Three hours and five minutes read as "3 hours": the remainder is dropped. The time is set
       // after the write, which would otherwise leave it at now.
       set_age(s.path("file.tem"), 3h + 5min);
     },
     "warning  file.tem: left behind by a distserver run that failed or was killed (12 bytes, written 3 hours ago); "
     "the next run empties it; a failed run's line is in the ",
     0},
    {"password file with a 300-character first line",
     [](Station& s) { s.write("MOTPAS.TXT", kLongLine + "\r\nsecond line\r\n"); },
     "warning  MOTPAS.TXT: its first line has more than 255 characters: reltak and update use only its first 255", 0},
    {"password file with Linux line ends", [](Station& s) { s.write("MOTPAS.TXT", "SECRETWORD\nsecond line\n"); },
     "warning  MOTPAS.TXT: its first line holds a line feed: the file has Linux line ends", 0, false, false, "",
     "SECRETWORD"},
    {"world-readable password source", [](Station& s) { fs::permissions(s.path("MOTPAS.TXT"), fs::perms(0644)); },
     "warning  MOTPAS.TXT: readable by users other than its owner: they can read every day's password from it", 0,
     true},
    {"timer settings naming other files",
     [](Station& s) {
       s.write("SECRET.TXT", "SECRETWORD\nsecond line\n");
       s.timer_settings("root", "STATION_DIRECTORY=" + s.dir() + "\nPASSWORD_FILE=SECRET.TXT\nDAY_PASSWORD_FILE=JOUR.TXT\n");
     },
     "warning  SECRET.TXT: its first line holds a line feed", 0, true, false,
     "ok       JOUR.TXT: not written yet: update writes it", "MOTPAS.TXT"},
    {"timer settings giving update one name",
     [](Station& s) { s.timer_settings("root", "STATION_DIRECTORY=" + s.dir() + "\nPASSWORD_FILE=MOTPAS.TXT\n"); },
     "error    DIR/etc/update-root.conf: gives update one file name only, MOTPAS.TXT: it writes no day's password file",
     1, true},
    {"timer settings without a station directory",
     [](Station& s) { s.timer_settings("root", "PASSWORD_FILE=MOTPAS.TXT\nDAY_PASSWORD_FILE=JOUR.TXT\n"); },
     "error    DIR/etc/update-root.conf: gives no STATION_DIRECTORY: every night the timer's run fails (status 125) "
     "before update starts",
     1, true},
    {"FIFO as INIT.SRV", [](Station& s) { make_fifo(s, "INIT.SRV"); },
     "error    INIT.SRV: a FIFO: distserver would wait on it for ever", 1, true},
    {"FIFO as a list file", [](Station& s) { make_fifo(s, "DXNEWS.DAT"); },
     "error    DXNEWS.DAT: a FIFO: every request to this list would wait on it for ever", 1, true},
    {"FIFO as the password source", [](Station& s) { make_fifo(s, "MOTPAS.TXT"); },
     "error    MOTPAS.TXT: a FIFO: reltak and update would wait on it for ever", 1, true},
    {"FIFO as the day's password file", [](Station& s) { make_fifo(s, "MOTDEPASSEDUJOUR.TXT"); },
     "error    MOTDEPASSEDUJOUR.TXT: a FIFO or a socket, which update refuses: update answers \"sourcename non "
     "trouve\"", 1, true},
    {"file.tem a second name of INIT.SRV", [](Station& s) { fs::create_hard_link(s.path("INIT.SRV"), s.path("file.tem")); },
     "error    file.tem: file.tem is another name of INIT.SRV: every distserver run refuses it and ends with status 1, "
     "writing nothing", 1, true, false, "", "left behind"},
    // Each name as the station's directory spells it.
    {"File.Tem a second name of init.srv",
     [](Station& s) {
       // Both names get a spelling other than INIT.SRV and file.tem, and the expected line repeats
       // them as they stand in the directory. The rename comes first because the link is made to
       // the new name.
       fs::rename(s.path("INIT.SRV"), s.path("init.srv"));
       fs::create_hard_link(s.path("init.srv"), s.path("File.Tem"));
     },
     "error    File.Tem: File.Tem is another name of init.srv: every distserver run refuses it", 1, true},
    {"day's password file a symbolic link to the mail-in file",
     [](Station& s) {
       s.write("MAIL.IN", "");
       fs::create_symlink("MAIL.IN", s.path("MOTDEPASSEDUJOUR.TXT"));
     },
     "error    MOTDEPASSEDUJOUR.TXT: MOTDEPASSEDUJOUR.TXT (the day's password file) is another name of MAIL.IN (the "
     "mail-in file): every update run refuses it", 1, true},
    {"FIFO as file.tem", [](Station& s) { make_fifo(s, "file.tem"); },
     "warning  file.tem: is no file of its own (a link, a second name, a FIFO or a device), and no run leaves one: the "
     "next distserver run removes the name and makes its own file.tem", 0, true},
    {"list file linked to /dev/zero", [](Station& s) { fs::create_symlink("/dev/zero", s.path("ZERO.DAT")); },
     "error    ZERO.DAT: a device, not a file: every request to this list would read the device itself", 1, true},
    {"blank line above line 14, no mail-in file yet", [](Station& s) { s.replace("INIT.SRV", "Oslo\r\n", "Oslo\r\n\r\n"); },
     "warning  INIT.SRV:17: settings line 14, the mail-in path, is \"3\", which does not look like a file name, while "
     "settings line 15 gives \"MAIL.IN\", which does: a line has probably been added before settings line 14",
     0, false, false, "ok       INIT.SRV:19: settings line 15 as it stands: \"MAIL.IN          imported by the BBS",
     "the mail-in path: 3"},
    {"line lost above line 14, no mail-in file yet",
     [](Station& s) {
       s.replace("INIT.SRV", "Oslo\r\n", "");
       s.replace("INIT.SRV", "C:\\ORVIK\\LOG", "LOG");
     },
     "warning  INIT.SRV:19: settings line 14, the mail-in path, is \"LOG\", which does not look like a file name, while "
     "settings line 13 gives \"MAIL.IN\", which does: a line has probably been lost from before settings line 14",
     0, false, false, "ok       INIT.SRV:17: settings line 13 as it stands: \"MAIL.IN", "the mail-in path: LOG"},
    {"line lost above line 14, which then gives a path of another host",
     [](Station& s) { s.replace("INIT.SRV", "JO59JW\r\n\r\n", "JO59JW\r\n"); },
     "warning  INIT.SRV:19: settings line 14, the mail-in path, is \"C:\\ORVIK\\LOG\", which does not look like a "
     "file name, while settings line 13 gives \"MAIL.IN\", which does: a line has probably been lost from before "
     "settings line 14",
     1, true, false, "ok       INIT.SRV:17: settings line 13 as it stands: \"MAIL.IN"},
    {"update's new file left behind by a killed run",
     [](Station& s) {
       s.write("~0001234.TMP", "SECRETWORD\r\n");
       set_age(s.path("~0001234.TMP"), 2h + 1min);
     },
     "warning  ~0001234.TMP: left behind by an update run that was killed, written 2 hours ago: it holds that "
     "night's day's password; remove it",
     0, false, false, "", "SECRETWORD"},
    {"settings line 15 naming the station's own INIT.SRV, no mail-in file yet",
     [](Station& s) { s.replace("INIT.SRV", "C:\\ORVIK\\LOG", "init.srv"); },
     "ok       INIT.SRV:18: settings line 14, the mail-in path: MAIL.IN (not there yet: distserver creates it)", 0,
     false, false, "ok       INIT.SRV:20: settings line 15 as it stands: \"init.srv\"", "settings line 15 names"},
    {"station directory the station user may not write", directory_left_to_root,
     "error    file.tem: not there, and the station directory may not be written by this user: every distserver run "
     "ends with status 1",
     1, true, true,
     "error    MOTDEPASSEDUJOUR.TXT: not there, and the station directory may not be written by this user: update "
     "answers \"sourcename non trouve\""},
    {"INIT.SRV the station user may not read",
     [](Station& s) {
       // Owner root and mode 0600 together shut the station user out. The mode alone would not do
       // it, as the station user owns the file until then.
       s.own(s.path("INIT.SRV"), "root");
       fs::permissions(s.path("INIT.SRV"), fs::perms::owner_read | fs::perms::owner_write);
     },
     "error    INIT.SRV: this user may not read it: every distserver run ends with status 1", 1, true, true},
    {"mail-in file the station user may not write",
     [](Station& s) {
       // The file has to exist and be root's: with none there, the station user could create one
       // in a directory of its own.
       s.write("MAIL.IN", "");
       s.own(s.path("MAIL.IN"), "root");
     },
     "error    MAIL.IN: this user may not write it: distserver cannot append to it", 1, true, true},
    {"world-readable destination",
     [](Station& s) {
       s.write("MOTDEPASSEDUJOUR.TXT", "ABCDEFGHIJKLMNOP\r\n");
       fs::permissions(s.path("MOTDEPASSEDUJOUR.TXT"), fs::perms(0644));
     },
     "warning  MOTDEPASSEDUJOUR.TXT: readable by users other than its owner: they can read the day's password", 0,
     true},
    {"missing serial device", [](Station& s) { s.ports(s.path("absent"), s.path("no-com2")); },
     "warning  COM1: stands for ", 0, true},
    {"regular file named as a serial device",
     [](Station& s) {
       // An empty regular file in a device's place: the name exists, so the finding is an error,
       // where the absent device of the row before gives a warning.
       s.write("ttyS9", "");
       s.ports(s.path("ttyS9"), s.path("no-com2"));
     },
     "error    COM1: stands for ", 1, true},
};

// DIR in an expected line stands for the station directory.
std::string in_station(std::string line, const Station& station) {
  // Replaces the first DIR alone, which matters for the row whose line begins
  // "DIR/etc/update-root.conf" and later says STATION_DIRECTORY: a replacement of each DIR would
  // put the path into that word too. The canonical path is used because the report shows the
  // directory with links resolved.
  if (auto at = line.find("DIR"); at != std::string::npos) line.replace(at, 3, fs::canonical(station.dir()).string());
  return line;
}

void expect_finding(const BrokenStation& broken, const Station& station, const testkit::RunResult& result) {
  EXPECT_EQ(result.status, broken.status) << result;
  for (const std::string& line : {broken.finding, broken.also}) {
    if (line.empty()) continue;
    // The line feed in front ties the text to the start of a line, and its end is left open, so
    // the table may give just the beginning of a long line.
    EXPECT_NE(result.out.find("\n" + in_station(line, station)), std::string::npos) << "expected: " << line << "\n"
                                                                                      << result;
  }
  // find("") answers 0 and not npos, so an empty `never` has to be skipped, or its row would fail
  // on every report.
  if (!broken.never.empty()) {
    EXPECT_EQ(result.out.find(broken.never), std::string::npos) << result;
  }
}

// A station directory named with letters above ASCII ("Station Åsæ ü") is entered by the name
// it is given and shown by it. On Windows the name goes through the platform layer's code page
// 437, as the programs take it; to a pipe each such letter shows as one "?" there, and each
// byte of the host's UTF-8 name as one on Linux.
TEST(Stationcheck, AStationDirectoryNamedWithLettersAboveAsciiIsEnteredAndShown) {
  Station station;
  // Three letters of two bytes each: six question marks in the Linux heading, three in the Windows
  // one.
  const std::string name = "Station \xC3\x85s\xC3\xA6 \xC3\xBC";
  const std::string dir = station.path(name);
  fs::create_directory(dir);
  fs::copy(STATIONCHECK_EXAMPLE_STATION, dir, fs::copy_options::recursive);
  const std::string given = testkit::windows_programs() ? testkit::wine_directory(dir) : dir;
  std::vector<std::string> args = as_root_by_choice();
  args.push_back(given);
  const testkit::RunResult result = station.check(station.options(), args);
  EXPECT_EQ(result.out.find("not a directory that can be entered"), std::string::npos) << result;
  const std::string shown = testkit::windows_programs() ? "\\Station ?s? ?, checked as user " : "/Station ??s?? ??, checked as user ";
  EXPECT_TRUE(result.out.starts_with("Station ")) << result;
  EXPECT_NE(result.out.substr(0, result.out.find('\n')).find(shown), std::string::npos) << result;
  EXPECT_NE(result.out.find("ok       INIT.SRV:3: settings line 1, the BBS call: LA1B"), std::string::npos) << result;

  // On a UTF-8 terminal the letters show as they are: the name's own on Windows, the host's
  // bytes read as code page 437 on Linux, as every program shows a station's names there.
  tnc2sim::PseudoTerminal screen(tnc2sim::Start::cooked);
  testkit::RunOptions on_screen = station.options();
  on_screen.env.emplace_back("LC_ALL", "C.UTF-8");
  on_screen.stdout_device = screen.device();
  testkit::Child run("stationcheck", args, on_screen);
  EXPECT_EQ(run.wait().status, 0);
  // On Linux each byte of the name is taken as a code page 437 character, so the two bytes of one
  // letter show as two characters on the screen, and the expected text is converted in the same
  // way.
  const std::string shown_right = testkit::windows_programs() ? name : dos::cp437_to_utf8(name);
  const std::string screen_text = screen.receive_all(300ms);
  EXPECT_NE(screen_text.find(shown_right + ", checked as user "), std::string::npos) << testkit::visible(screen_text);
}

TEST(Stationcheck, BrokenStationsGiveTheirFindingAndChangeNothing) {
  for (const BrokenStation& broken : kBrokenStations) {
    SCOPED_TRACE(broken.name);
    if (broken.posix_only && testkit::windows_programs()) continue;
    Station station;
    // This comes before the fault: directory_left_to_root and others take a file or the directory
    // back for root, and giving all to the station user afterwards would undo the damage.
    if (broken.as_station_user) station.give_to_station_user();
    broken.fault(station);
    // Taken after the fault, so that the comparison at the end sees what the check did and not
    // what the fault did. Where a row is checked twice, both runs lie between the two snapshots.
    auto before = snapshot(station.dir());
    if (broken.as_station_user) {
      // Two ways to one judgement: the station user runs the check, then root runs it with --user.
      // Both must give the finding, and the reports must agree byte for byte, heading included, so
      // root's own rights may not show through anywhere.
      testkit::RunResult as_user = station.run_as_station_user("stationcheck");
      expect_finding(broken, station, as_user);
      EXPECT_TRUE(as_user.out.starts_with(in_station("Station DIR, checked as user " + kStationUser + " (", station)))
          << as_user;
      testkit::RunResult named = station.check(station.options(), {station.dir(), "--user", kStationUser});
      expect_finding(broken, station, named);
      EXPECT_EQ(named.out, as_user.out) << "root naming the user judges as that user does";
    } else {
      expect_finding(broken, station, station.check());
    }
    EXPECT_TRUE(snapshot(station.dir()) == before) << "the check changed the station";
  }
}

TEST(Stationcheck, ExampleStationPassesWithTheDefaultKeyAsItsOnlyWarning) {
  TESTKIT_POSIX_ONLY("pseudo-terminals as COM1 and COM2");
  // Held open by the test, so that both ports stand for real character devices while the check
  // looks; missing devices would add warnings of their own.
  tnc2sim::PseudoTerminal com1, com2;
  Station station;
  station.ports(com1.device(), com2.device());
  auto before = snapshot(station.dir());
  testkit::RunResult result = station.check(station.options(), as_root_by_choice());
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_TRUE(lines_at(result.out, "error").empty()) << result;
  // Allows the key's warning without demanding it: a build with its own key gives none, and the
  // loop then has nothing to look at. A warning of another kind fails the test.
  for (const std::string& warning : lines_at(result.out, "warning")) {
    EXPECT_TRUE(warning.starts_with("warning  reltak, update: built with the public default key")) << result;
  }
  EXPECT_NE(result.out.find("ok       COM1: stands for " + com1.device() + ", a character device this user may read and write"),
            std::string::npos)
      << result;
  // The list ends at its word *END. The six words after it (LA6G WAS A MEMBER UNTIL 2002) are no
  // members, though the table's row without the end word counts them and gets 12.
  EXPECT_NE(result.out.find("ok       DXNEWS.DAT: 6 members: LA1AB LA2C LA9XYZ LA3D LA4E LA5F\n"), std::string::npos)
      << result;
  EXPECT_TRUE(snapshot(station.dir()) == before);
}

// The programs' own results pass the check: the mail-in file a run appended to, and the
// day's destination that update wrote.
TEST(Stationcheck, StationAfterRealRunsChecksClean) {
  Station station;
  // distserver makes MAIL.IN here and update the day's password file, so what is checked comes
  // from the programs and not from text the test wrote.
  ASSERT_EQ(testkit::run("distserver", {"REQUEST.MSG"}, station.options()).status, 0);
  testkit::RunResult updated = testkit::run("update", {}, station.options());
  ASSERT_EQ(updated.status, 0) << updated;
  testkit::RunResult result = station.check();
  EXPECT_EQ(result.status, 0) << result;
  std::string mail_in_size = std::to_string(fs::file_size(station.path("MAIL.IN")));
  EXPECT_NE(result.out.find("\nok       MAIL.IN: " + mail_in_size + " bytes\n"), std::string::npos) << result;
  EXPECT_NE(result.out.find("\nok       MOTDEPASSEDUJOUR.TXT: holds today's shifted line of MOTPAS.TXT\n"),
            std::string::npos)
      << result;
  EXPECT_EQ(result.out.find("readable by users other than its owner"), std::string::npos) << result;
  EXPECT_EQ(result.out.find("MAIL.IN: its last line"), std::string::npos) << result;
}

// The station user's rights as distserver and update meet them: where the check finds a fault,
// the real runs as that user fail, and once it is mended both the check and the runs pass.
TEST(Stationcheck, StationUsersRightsAreJudgedAsTheProgramsMeetThem) {
  TESTKIT_POSIX_ONLY("file modes and another user");
  Station station;
  station.give_to_station_user();
  directory_left_to_root(station);
  const std::vector<std::string> update_args = {"MOTPAS.TXT", "MOTDEPASSEDUJOUR.TXT"};
  testkit::RunResult refused = station.run_as_station_user("stationcheck");
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_NE(refused.out.find("\nerror    file.tem: not there, and the station directory may not be written by this "
                             "user: every distserver run ends with status 1"),
            std::string::npos)
      << refused;
  // The mend follows from the directory's state: root:root 0755 lets the station user enter and
  // list it but make no name in it, and one chown cures both errors.
  EXPECT_NE(refused.out.find("\nwarning  " + station.dir() + ": the station directory is root:root 0755; to give it "
                             "to this user: chown nobody:nogroup " + station.dir() + "\n"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.out.find("\nerror    MOTDEPASSEDUJOUR.TXT: not there, and the station directory may not be "
                             "written by this user: update answers"),
            std::string::npos)
      << refused;
  // The real programs must agree with the report: both fail with status 1, and the empty MAIL.IN
  // shows that the failed distserver run appended nothing.
  EXPECT_EQ(station.run_as_station_user("distserver", {"REQUEST.MSG"}).status, 1);
  EXPECT_EQ(station.run_as_station_user("update", update_args).status, 1);
  EXPECT_EQ(station.read("MAIL.IN"), "");
  EXPECT_EQ(station.run_as_station_user("stationcheck", {"--user", kStationUser}).out, refused.out)
      << "naming oneself changes nothing";
  // Refused with status 2, as a wrong command line is, and not with 1, which would read as a
  // faulty station.
  testkit::RunResult not_root = station.run_as_station_user("stationcheck", {"--user", "root"});
  EXPECT_EQ(not_root.status, 2) << not_root;
  EXPECT_NE(not_root.err.find("stationcheck: only root can check as another user\n"), std::string::npos) << not_root;

  // The one change made is the chown that the warning named. The same check and the same runs then
  // pass, which shows the directory's owner to be the whole cause.
  station.own(station.dir(), kStationUser);
  testkit::RunResult mended = station.run_as_station_user("stationcheck");
  EXPECT_EQ(mended.status, 0) << mended;
  EXPECT_TRUE(lines_at(mended.out, "error").empty()) << mended;
  testkit::RunResult delivered = station.run_as_station_user("distserver", {"REQUEST.MSG"});
  EXPECT_EQ(delivered.status, 0) << delivered;
  testkit::RunResult updated = station.run_as_station_user("update", update_args);
  EXPECT_EQ(updated.status, 0) << updated;
  EXPECT_NE(station.read("MAIL.IN"), "");
}

// A user's rights come with its supplementary groups too. No user of the test machines has
// one, so the station user gets one for this test alone: a copy of /etc/group that names it,
// bound over the machine's in this test process's own mount namespace.
TEST(Stationcheck, CheckAsAnotherUserTakesThatUsersGroups) {
  TESTKIT_POSIX_ONLY("groups, another user and mounts");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  testkit::TempDir etc;
  // The added line has the fields name, password, number and members: group orvikpass, number
  // 4242, with the station user as its one member. MOTPAS.TXT is given that number as its group
  // below.
  testkit::write_file(etc / "group", testkit::read_file("/etc/group") + "orvikpass:x:4242:" + kStationUser + "\n");
  // From here to its end this process has its own table of mounts, which the programs it starts
  // share; nothing goes back to the old one.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  // Making the mounts private stops the bind mount below from spreading to the machine's own
  // namespace, which a shared root would let it do. MS_REC takes in the mounts beneath the root as
  // well.
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  ASSERT_EQ(::mount((etc / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr), 0);
  Station station;
  station.give_to_station_user();
  // The password source readable by its group alone, root's.
  ASSERT_EQ(::chown(station.path("MOTPAS.TXT").c_str(), 0, 4242), 0);
  // Owner root, group 4242, mode 0640: the station user is not the owner and others have no bits,
  // so the group is the single way in. A check that took on the user's number but not its
  // supplementary groups would report that the user may not read the file.
  fs::permissions(station.path("MOTPAS.TXT"), fs::perms(0640));
  testkit::RunResult result = station.check(station.options(), {"--user", kStationUser});
  EXPECT_NE(result.out.find(", checked as user " + kStationUser + " (uid 65534; groups " + kStationGroup +
                            ", orvikpass)\n"),
            std::string::npos)
      << result;
  EXPECT_NE(result.out.find("\nok       MOTPAS.TXT: its first line has"), std::string::npos) << result;
  EXPECT_EQ(result.out.find("MOTPAS.TXT: this user may not"), std::string::npos) << result;
}

// Run by root without --user, the report says whom it judged, and that root is no judge.
TEST(Stationcheck, CheckAsRootSaysSoAndOffersTheStationUser) {
  TESTKIT_POSIX_ONLY("root's rights");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Station station;
  testkit::RunResult result = station.check();
  EXPECT_TRUE(result.out.starts_with("Station " + fs::canonical(station.dir()).string() +
                                     ", checked as user root (uid 0; groups root"))
      << result;
  EXPECT_NE(result.out.find("\nwarning  stationcheck: checked as root, whom no file mode refuses: what the station's "
                            "own user may read and write is not judged; name that user with --user NAME\n"),
            std::string::npos)
      << result;
  EXPECT_EQ(station.check(station.options(), {"--user", "root"}).out.find("whom no file mode refuses"),
            std::string::npos);
}

TEST(Stationcheck, DestinationFromAnotherDayIsSeenAsStale) {
  Station station;
  testkit::RunOptions yesterday = station.options();
  // update runs as if on this date, and the check under the station's usual options. The shift of
  // the password line goes by the day, so the file holds another day's line than the one the check
  // works out.
  yesterday.fake_time = "2024-03-01 08:30:00";
  ASSERT_EQ(testkit::run("update", {}, yesterday).status, 0);
  testkit::RunResult result = station.check();
  EXPECT_NE(result.out.find("\nwarning  MOTDEPASSEDUJOUR.TXT: does not hold today's shifted line of MOTPAS.TXT: update "
                            "has not run today"),
            std::string::npos)
      << result;
}

TEST(Stationcheck, RunHoldingTheLockIsReportedAndItsSpoolFileIsNoLeftover) {
  TESTKIT_POSIX_ONLY("flock, which Windows' locks do not see");
  Station station;
  station.write("file.tem", "Hello all,\r\n");
  // flock locks the directory itself through this descriptor, and a process that opens the
  // directory anew meets the lock. O_CLOEXEC keeps the descriptor out of the programs started
  // next, so that the close below gives the lock back.
  int held = ::open(station.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  testkit::RunResult result = station.check();
  ::close(held);
  // The file.tem here is like the leftover in the table; the held lock is what turns its warning
  // into an ok line. The process named is this test, since it holds the lock, and a holder within
  // the runs' waiting time is a warning, so the status stays 0.
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_NE(result.out.find("\nwarning  INIT.SRV: a distserver run holds the station's lock now (process " +
                            std::to_string(::getpid()) + " ("),
            std::string::npos)
      << result;
  EXPECT_NE(result.out.find("\nok       file.tem: the spool file of the run in progress (12 bytes"), std::string::npos)
      << result;
}

// A holder that has run longer than distserver waits for the lock stops every run: an error
// that names it, read against the same bound the runs take from DISTSERVER_LOCK_WAIT.
TEST(Stationcheck, LockHeldLongerThanTheRunsWaitIsAnErrorNamingItsHolder) {
  TESTKIT_POSIX_ONLY("flock, which Windows' locks do not see, and /proc/locks");
  Station station;
  int held = ::open(station.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // This process is the holder: it has run for a second or more once the check looks.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  testkit::RunOptions options = station.options();
  // A wait of 0 puts a holder that has run for a second over the bound, without a long sleep. The
  // test before leaves the wait as it is and gets a warning for the same lock.
  options.env.push_back({"DISTSERVER_LOCK_WAIT", "0"});
  testkit::RunResult result = station.check(options);
  ::close(held);
  EXPECT_NE(result.status, 0) << result;
  EXPECT_NE(result.out.find("INIT.SRV: the station's lock is held by process " + std::to_string(::getpid()) + " ("),
            std::string::npos)
      << result;
  EXPECT_NE(result.out.find("longer than the 0 seconds a distserver run waits for it (DISTSERVER_LOCK_WAIT)"),
            std::string::npos)
      << result;
}

// Little room or few new files left where the copies go: a warning, while runs still fit (a
// mail-in file that stands there takes no new file).
TEST(Stationcheck, LittleRoomLeftIsAWarning) {
  TESTKIT_POSIX_ONLY("mounts");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a file system of the test's own";
  // A small tmpfs in this test process's own mount namespace.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  // Without this the tmpfs mounted below could appear outside this process's namespace too.
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  struct Case {
    const char* options;
    bool mail_in_there;
  };
  // Each case runs short in its own way. The first has 1 MiB of space; the second has 64 MiB but
  // 16 inodes, so few new files; the third has 2 inodes, of which the file system's root takes one
  // and MAIL.IN the other. None is left there, yet the copies go into a file that exists, so it
  // stays a warning.
  for (const Case& c : {Case{"size=1m", false}, Case{"size=64m,nr_inodes=16", false}, Case{"size=64m,nr_inodes=2", true}}) {
    SCOPED_TRACE(c.options);
    Station station;
    fs::create_directory(station.path("disk"));
    ASSERT_EQ(::mount("tmpfs", station.path("disk").c_str(), "tmpfs", 0, c.options), 0);
    station.replace("INIT.SRV", "MAIL.IN ", "disk/MAIL.IN ");
    // Written after the mount: a file made before it would be hidden beneath.
    if (c.mail_in_there) station.write("disk/MAIL.IN", "");
    testkit::RunResult result = station.check();
    ::umount2(station.path("disk").c_str(), MNT_DETACH);
    const std::vector<std::string> warnings = lines_at(result.out, "warning");
    const bool told = std::ranges::any_of(warnings, [](const std::string& line) {
      return line.starts_with("warning  disk/MAIL.IN: ") && line.ends_with(": little room for its copies");
    });
    EXPECT_TRUE(told) << result;
    EXPECT_TRUE(lines_at(result.out, "error").empty()) << result;
  }
}

// A lock that cannot be tried (no lock left on the host, a file system without them) says
// nothing of a run in progress: no clean bill for it.
TEST(Stationcheck, LockThatCannotBeTriedIsAWarning) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  Station station;
  // flock is made to fail with ENOLCK. The test lets no run hold the lock, and still the report
  // may not say that none does: it must give a warning, with status 0, that this cannot be told.
  testkit::RunResult result =
      testkit::run_with_faults("stationcheck", {}, station.options(), ".", {{"flock", true, 1, "ENOLCK"}}, [] {});
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_NE(result.out.find("\nwarning  INIT.SRV: whether a run holds the station's lock cannot be told ("),
            std::string::npos)
      << result;
  EXPECT_EQ(result.out.find("no distserver run holds the station's lock"), std::string::npos) << result;
}

// A station moved from DOS on its FAT stick: update's runs end 0 there, but cannot hide the
// day's password, and the check says so before the first night.
TEST(Stationcheck, StationOnAVolumeWithoutMarksIsWarnedOf) {
  TESTKIT_POSIX_ONLY("Wine keeps the hidden mark as an extended attribute, which the volume lacks");
  testkit::FuseVolume volume(testkit::VolumeKind::fat);
  TESTKIT_NEEDS_VOLUME(volume);
  Station station;
  // File by file: the volume has no modes for a copy to give its files.
  for (const auto& entry : fs::directory_iterator(station.dir())) {
    if (entry.is_regular_file()) testkit::write_file(volume / entry.path().filename(), station.read(entry.path().filename()));
  }
  testkit::RunOptions options = station.options();
  options.cwd = volume.path();
  const testkit::RunResult result = station.check(options);
  EXPECT_NE(result.out.find("\nwarning  MOTDEPASSEDUJOUR.TXT: its file system keeps no marks or extended attributes"),
            std::string::npos)
      << result;
  // Where the volume keeps them, nothing is said.
  EXPECT_EQ(station.check().out.find("keeps no marks"), std::string::npos);
}

TEST(Stationcheck, DirectoryArgumentIsTheStation) {
  Station station;
  station.replace("INIT.SRV", "MAIL.IN ", "\r\nMAIL.IN ");
  testkit::TempDir elsewhere;
  testkit::RunOptions options = station.options();
  options.cwd = elsewhere.path();
  testkit::RunResult result = station.check(options, {station.dir()});
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_NE(result.out.find("\nerror    INIT.SRV:18: settings line 14"), std::string::npos) << result;

  // A directory that cannot be entered is a finding in the report, with status 1, and not a wrong
  // command line with status 2.
  testkit::RunResult missing = station.check(options, {"no-such-station"});
  EXPECT_EQ(missing.status, 1) << missing;
  EXPECT_NE(missing.out.find("error    no-such-station: not a directory that can be entered"), std::string::npos)
      << missing;
}

TEST(Stationcheck, CommandLine) {
  Station station;
  testkit::RunResult help = station.check(station.options(), {"--help"});
  EXPECT_EQ(help.status, 0) << help;
  const std::string usage = "Usage: stationcheck [--quiet] [--user NAME] [DIRECTORY [REQUEST.MSG...]]\n";
  EXPECT_TRUE(help.out.starts_with(usage)) << help;
  // An unknown option, an option without its value, a user that does not exist, and a good option
  // followed by an unknown one. Each ends with status 2 and leaves standard output empty, so a
  // script that reads the report gets nothing it could take for one.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--verbose"}, {"--user"}, {"--user", "no-such-station-user"}, {"-q", "-x"}}) {
    testkit::RunResult result = station.check(station.options(), wrong);
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_NE(result.err.find(usage.substr(0, usage.size() - 1)), std::string::npos) << result;
  }
}

// A report that never reached its reader is no clean bill of health for a script that runs the check.
TEST(Stationcheck, AReportThatCannotBeWrittenEndsWithStatus1) {
  TESTKIT_POSIX_ONLY("/dev/full as standard output");
  Station station;
  testkit::RunOptions options = station.options();
  // The same arguments pass with an output that works, so the status 1 below comes from the failed
  // writing and not from the station.
  ASSERT_EQ(station.check(options, as_root_by_choice()).status, 0);
  options.stdout_device = "/dev/full";
  // /dev/full refuses what is written to it for want of room. --help is tried too: it checks no
  // station, but its text can be lost in the same way.
  for (const std::vector<std::string>& args : {as_root_by_choice(), std::vector<std::string>{"--help"}}) {
    testkit::RunResult result = station.check(options, args);
    EXPECT_EQ(result.status, 1) << result;
  }
}

// A member written in code page 437: shown converted on a UTF-8 terminal, as "?" in a pipe;
// no byte of a station file reaches the terminal as a control code.
TEST(Stationcheck, StationTextIsUtf8OnAUtf8TerminalAndAsciiElsewhere) {
  TESTKIT_POSIX_ONLY("a pseudo-terminal as standard output");
  Station station;
  // The text is split after \x8E because a hex escape takes in the hex digits that follow, and "1"
  // is one. Byte 8E is Ä in code page 437, which is C3 84 in UTF-8; \x1b[2J is the sequence that
  // clears a terminal's screen, so its first byte must come out as "?" in both reports.
  station.write("DXNEWS.DAT", "LA\x8E" "1\x1b[2J\r\n*END\r\n");
  testkit::RunResult piped = station.check();
  EXPECT_NE(piped.out.find("DXNEWS.DAT: 1 member: LA?1?[2J\n"), std::string::npos) << piped;

  tnc2sim::PseudoTerminal terminal;
  testkit::RunOptions options = station.options();
  options.stdout_device = terminal.device();
  options.env.push_back({"LC_ALL", "C.UTF-8"});
  testkit::RunResult shown = station.check(options);
  ASSERT_EQ(shown.status, 0) << shown;
  std::string screen = terminal.receive_all(300ms);
  EXPECT_NE(screen.find("DXNEWS.DAT: 1 member: LA\xC3\x84" "1?[2J\n"), std::string::npos) << testkit::visible(screen);
}

TEST(Stationcheck, LogsOneSummaryLine) {
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  // Root is named here because a check by root without --user would add a warning and put the
  // count below out by one.
  testkit::RunResult result = station.check(options, as_root_by_choice());
  ASSERT_EQ(result.status, 0) << result;
  auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1u) << result;
  EXPECT_EQ(messages[0].ident, "stationcheck");
  EXPECT_EQ(messages[0].facility, 1);  // user
  EXPECT_EQ(messages[0].severity, 4);  // warning: the missing ports, the default key if the build has it
  // COM1 and COM2 give one warning each, as this test sets up no devices; a build with the public
  // key adds the third.
  const std::string warnings = daily_shift::uses_public_key() ? "3 warnings" : "2 warnings";
  EXPECT_EQ(messages[0].text, "checked " + fs::canonical(station.dir()).string() + ": 0 errors, " + warnings);
}

// Run as the station's unprivileged user: root may read any file.
TEST(Stationcheck, MailInFileThatMayBeWrittenButNotReadIsAnError) {
  TESTKIT_POSIX_ONLY("file modes and an unprivileged user");
  Station station;
  station.write("MAIL.IN", "/EX\r\n");
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // The iterator gives what is in the directory but not the directory itself, so that one is
  // handed over after the loop.
  for (const auto& entry : fs::recursive_directory_iterator(station.dir())) {
    ASSERT_EQ(::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  ASSERT_EQ(::chown(station.dir().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  // Comes after the loop, which has just handed MAIL.IN to nobody: as its owner, nobody would be
  // judged by the owner's bits. With root as owner, mode 0602 leaves nobody the bits of the
  // others, which allow writing but not reading.
  ASSERT_EQ(::chown(station.path("MAIL.IN").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(station.path("MAIL.IN").c_str(), 0602), 0);
  std::vector<std::string> command = testkit::program_command_as_nobody("stationcheck");
  testkit::RunResult result = testkit::run_command(command, station.options());
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_NE(result.out.find("\nerror    MAIL.IN: this user may write it but not read it, and its end is read before "
                            "anything is appended: distserver cannot append to it and ends every run with status 1"),
            std::string::npos)
      << result;
}

// A file that fails as it is read is named with the call that failed and the host's words,
// as the programs' own log lines name it.
TEST(Stationcheck, AFileThatFailsAsItIsReadNamesTheCallAndTheHostsWords) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  Station station;
  station.write("MAIL.IN", "/EX\r\n");
  // It is the read of MAIL.IN that fails, with EIO, and not its opening, so the report has to name
  // that call and give the system's text for the error.
  testkit::RunResult result = testkit::run_with_faults("stationcheck", {}, station.options(), "MAIL.IN",
                                                       {{"read", true, 1, "EIO"}}, [] {});
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_NE(result.out.find("\nerror    MAIL.IN: cannot be read (read: Input/output error)\n"), std::string::npos)
      << result;
}

// A Ctrl-Z that opens the file's last 128 bytes: the byte before it, a line end, is read too.
TEST(Stationcheck, EndMarkOpeningTheLast128BytesAfterALineEndIsNoOpenLine) {
  Station station;
  // The three lines take 25 bytes, 0 to 24. The Ctrl-Z is byte 25, and 127 more bytes make 153, so
  // the last 128 start at 153 - 128 = 25, on the mark itself. The line feed that closes the text
  // is byte 24, just outside them; a check that read the last 128 alone could not see that the
  // line is closed.
  station.write("MAIL.IN", "SP LA2C < LA1B\r\nhi\r\n/EX\r\n\x1a" + std::string(127, 'y'));
  testkit::RunResult result = station.check();
  EXPECT_NE(result.out.find("ok       MAIL.IN: 153 bytes; an end-of-file mark (Ctrl-Z) at byte 25, near its end"),
            std::string::npos)
      << result;
  EXPECT_EQ(result.out.find("MAIL.IN: its last line has no line end"), std::string::npos) << result;
}

// With --quiet, the report's warnings and errors alone, and the same status.
TEST(Stationcheck, QuietGivesOnlyTheWarningsAndErrors) {
  for (bool broken : {false, true}) {
    Station station;
    if (broken) station.replace("INIT.SRV", "MAIL.IN ", "\r\nMAIL.IN ");
    testkit::RunResult full = station.check(station.options(), as_root_by_choice());
    std::vector<std::string> quiet_args = as_root_by_choice();
    quiet_args.insert(quiet_args.begin(), "-q");
    testkit::RunResult quiet = station.check(station.options(), quiet_args);
    std::string expected;
    // Both sides are gathered warnings first and then errors, so the comparison holds for the
    // lines and their order within a level; how the levels mix in the report is not compared.
    for (const char* level : {"warning", "error"}) {
      for (const std::string& line : lines_at(full.out, level)) expected += line + "\n";
    }
    std::string got;
    for (const char* level : {"warning", "error"}) {
      for (const std::string& line : lines_at(quiet.out, level)) got += line + "\n";
    }
    EXPECT_EQ(quiet.status, full.status) << quiet;
    EXPECT_EQ(quiet.status, broken ? 1 : 0) << quiet;
    EXPECT_EQ(got, expected) << quiet;
    // Equal sizes mean that the quiet report holds nothing besides the gathered lines, not even
    // the heading.
    EXPECT_EQ(quiet.out.size(), got.size()) << "nothing but those lines:\n" << quiet;
    EXPECT_TRUE(lines_at(quiet.out, "ok").empty()) << quiet;
  }
}

// A request message read as distserver would read it: the list it addresses, whether another
// list file stands beside it or not. A fault of its list is one error, said once.
TEST(Stationcheck, RequestMessagesAreReadAsDistserverReadsThem) {
  struct Case {
    std::string message;
    int status;
    std::vector<std::string> lines;
    // How many errors the whole report must hold. `lines` alone would not notice one fault told
    // twice: the missing NOLIST.DAT has to count once, while the request's own line stays "ok".
    std::size_t errors = 0;
  };
  // In the addressing line the second word is the list and the fourth the sender; the next line is
  // the subject. In the first message the line that begins "R:" counts as a route line, which
  // leaves "Hello" as the one body line. The last message's addressing line has two words, so
  // there is no fourth to take as the sender.
  const Case cases[] = {
      {"SP DXNEWS < LA9XYZ\r\nDX news\r\nR:030105/0704Z @:LA1B\r\nHello\r\n", 0,
       {"ok       NEWS.MSG: to the list \"DXNEWS\" from \"LA9XYZ\", subject \"DX news\"; 1 body line, 1 route line "
        "left out of the copies",
        "ok       DXNEWS.DAT: 6 members: LA1AB LA2C LA9XYZ LA3D LA4E LA5F"}},
      {"SP NOLIST < LA9XYZ\r\nDX news\r\nHello\r\n", 1,
       {"error    NOLIST.DAT: missing: a request to this list ends with status 1",
        "ok       NEWS.MSG: addressed to the list \"NOLIST\", which no run can read: distserver ends with status 1 "
        "on this request"},
       1},
      {"SP DXNEWS\r\nDX news\r\n", 0,
       {"warning  NEWS.MSG: its addressing line names no sender (the fourth word): the acknowledgement is sent to "
        "no one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Station station;
    station.write("NEWS.MSG", c.message);
    testkit::RunResult result = station.check(station.options(), {".", "NEWS.MSG"});
    EXPECT_EQ(result.status, c.status) << result;
    // Framed by line feeds on both sides, so a whole line has to match here, unlike in the table
    // of broken stations.
    for (const std::string& line : c.lines) EXPECT_NE(result.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << result;
    EXPECT_EQ(lines_at(result.out, "error").size(), c.errors) << result;
  }
  Station station;
  testkit::RunResult missing = station.check(station.options(), {".", "GONE.MSG"});
  EXPECT_EQ(missing.status, 1) << missing;
  EXPECT_NE(missing.out.find("\nerror    GONE.MSG: missing: distserver ends with status 1 on this request\n"),
            std::string::npos)
      << missing;
}

// A check reads the station's files without moving their access times, which a backup or a
// cleaner may go by.
TEST(Stationcheck, ReadingMovesNoAccessTime) {
  TESTKIT_POSIX_ONLY("access times as Linux keeps them");
  Station station;
  station.write("MAIL.IN", "SP LA2C < LA1B\r\nold\r\n/EX\r\n");
  station.write("MOTDEPASSEDUJOUR.TXT", "x\r\n");
  const std::vector<std::string> names = {"INIT.SRV", "DXNEWS.DAT", "MOTPAS.TXT", "MAIL.IN", "MOTDEPASSEDUJOUR.TXT"};
  // Older than the file's own time: any reading on a relatime mount would move it.
  const timespec old_times[2] = {{978307200, 0}, {0, UTIME_OMIT}};
  // Set after the files are written, so the check is the next to read them. UTIME_OMIT leaves the
  // modification time as it was; the access time alone goes back, to the start of 2001.
  for (const std::string& name : names) ASSERT_EQ(::utimensat(AT_FDCWD, station.path(name).c_str(), old_times, 0), 0);
  testkit::RunResult result = station.check(station.options(), as_root_by_choice());
  // Shows that the list was read at all; without this, unmoved times would prove nothing.
  EXPECT_NE(result.out.find("\nok       DXNEWS.DAT: 6 members"), std::string::npos) << result;
  for (const std::string& name : names) {
    struct stat info {};
    ASSERT_EQ(::stat(station.path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, old_times[0].tv_sec) << name;
  }
}

}  // namespace
