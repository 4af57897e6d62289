// stationcheck against the programs themselves: each row is a station in one state, judged
// both ways, by the real runs of distserver, update (started as its timer starts it) and
// tncclock as the station's user, and by stationcheck --user that user. The check says error
// exactly when a run fails; a new rule in a program shows here as a failing row.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stationcheck/agreement_scene.h"

namespace {

namespace fs = std::filesystem;
using namespace stationcheck_test;

constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// Two settings lines put in before settings line 14, or its first word made `length` long.
void add_two_settings_lines(Scene& c) { c.station.replace("INIT.SRV", "Sysop: LA1B\r\n", "5\r\n6\r\nSysop: LA1B\r\n"); }
void long_mail_in_word(Scene& c, const std::string& word) {
  c.station.replace("INIT.SRV", "MAIL.IN          imported", word + " imported");
  c.runs_into_nowhere = true;
}

// A message that the BBS has not imported yet.
const std::string kEarlierMessage = "SP LA5X < LA1B\r\nan earlier message\r\n/EX\r\n";

// The day's password file on a file system of its own, so that update takes no room of the
// station's while distserver's room is measured.
void day_file_apart(Scene& c) {
  ASSERT_TRUE(c.mount_small_disk("day", "size=1m")) << "a tmpfs of this test's own";
  c.day_password_file = "day/JOUR.TXT";
}

// The station on a small disk of its own, the mail-in file and file.tem yet to be made (or
// standing, the station user's, where `standing` names them with their bytes), with `blocks`
// blocks and every new file left, or (blocks < 0) room and `files` new files left.
void station_nearly_full(Scene& c, int blocks, std::uint64_t files,
                         const std::map<std::string, std::string>& standing = {}) {
  ASSERT_TRUE(c.station_on_small_disk(blocks >= 0 ? "size=256k" : "size=1m,nr_inodes=64"))
      << "a tmpfs of this test's own";
  day_file_apart(c);
  for (const auto& [name, bytes] : standing) {
    c.station.write(name, bytes);
    c.station.own(c.station.path(name), kStationUser);
  }
  // The timer's settings take their block and file before the room is measured out.
  c.station.timer_settings(kStationUser, "STATION_DIRECTORY=\n");
  if (blocks >= 0) {
    fill(c.station, "filler");
    leave_room(c.station, "filler", static_cast<std::uintmax_t>(blocks));
  } else {
    leave_files(c.station, ".", files);
  }
}

// Every update run's new file is gone, or in the destination's place.
void no_new_file_left(Scene& c) {
  for (const auto& entry : fs::directory_iterator(c.station.dir())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("~")) << entry.path();
  }
}

bool marked(Scene& c, const std::string& name, int flag) {
  const bool set = c.mark(name, flag);
  EXPECT_TRUE(set) << name << ": chattr needs a file system that keeps such marks (ext4)";
  return set;
}

struct Row {
  std::string name;
  std::function<void(Scene&)> state;
  std::set<Program> failing;  // the runs that fail in that state
  bool posix_only = true;     // another user, file modes, links, mounts
  std::string said = "";      // what the check says of it, where its words are the finding
  std::size_t errors = kAnyNumber;  // the error lines it prints, where a fault must be said once
  std::function<void(Scene&)> afterwards = nullptr;  // what the runs must have left
  std::set<Program> failing_next = {};  // where none fails: the distserver and update runs after them that do
};

const Row kRows[] = {
    {"a clean station", [](Scene&) {}, {}, false},
    // distserver
    {"station directory of root's, mode 0733",
     [](Scene& c) {
       c.station.own(c.station.dir(), "root");
       fs::permissions(c.station.dir(), fs::perms(0733));
     },
     {Program::distserver}},
    {"station directory of root's, the files the station user's",
     [](Scene& c) { c.station.own(c.station.dir(), "root"); }, {Program::distserver, Program::update}},
    {"MAIL.IN a symbolic link that loops", [](Scene& c) { make_symlink(c.station, "MAIL.IN", "MAIL.IN"); },
     {Program::distserver}},
    {"MAIL.IN a symbolic link into a missing directory",
     [](Scene& c) { make_symlink(c.station, "gone/MAIL.IN", "MAIL.IN"); }, {Program::distserver}},
    {"MAIL.IN a symbolic link to a file not made yet", [](Scene& c) { make_symlink(c.station, "BBS.IN", "MAIL.IN"); },
     {}},
    {"MAIL.IN a second name of INIT.SRV (a hard link)",
     [](Scene& c) { fs::create_hard_link(c.station.path("INIT.SRV"), c.station.path("MAIL.IN")); },
     {Program::distserver}},
    // A name of file.tem that is no file of its own is removed, and the run makes its own.
    {"file.tem a symbolic link that loops", [](Scene& c) { make_symlink(c.station, "file.tem", "file.tem"); }, {}},
    // ... unless the directory is sticky and the link another's: the run cannot remove it.
    {"file.tem a symbolic link of root's that loops, in a sticky station directory of root's",
     [](Scene& c) {
       make_symlink(c.station, "file.tem", "file.tem");
       c.station.own(c.station.dir(), "root");
       fs::permissions(c.station.dir(), fs::perms(01777));
     },
     {Program::distserver}},
    {"file.tem a symbolic link that loops, in an append-only station directory",
     [](Scene& c) {
       make_symlink(c.station, "file.tem", "file.tem");
       marked(c, ".", FS_APPEND_FL);
     },
     {Program::distserver}},
    {"file.tem a directory", [](Scene& c) { fs::create_directory(c.station.path("file.tem")); },
     {Program::distserver}, false},
    {"INIT.SRV the station user may not read",
     [](Scene& c) { write_root_file(c.station, "INIT.SRV", c.station.read("INIT.SRV"), fs::perms(0600)); },
     {Program::distserver}},
    {"no INIT.SRV", [](Scene& c) { fs::remove(c.station.path("INIT.SRV")); }, {Program::distserver}, false},
    {"mail-in file of root's", [](Scene& c) { write_root_file(c.station, "MAIL.IN", "", fs::perms(0644)); },
     {Program::distserver}},
    {"mail-in file the station user may write but not read",
     [](Scene& c) { write_root_file(c.station, "MAIL.IN", "", fs::perms(0602)); }, {Program::distserver}},
    {"mail-in directory missing", [](Scene& c) { c.station.replace("INIT.SRV", "MAIL.IN ", "BBS/MAIL.IN "); },
     {Program::distserver}, false},
    {"list file the station user may not read",
     [](Scene& c) { write_root_file(c.station, "DXNEWS.DAT", "LA2C\r\n", fs::perms(0600)); }, {Program::distserver}},
    {"list file missing", [](Scene& c) { fs::remove(c.station.path("DXNEWS.DAT")); }, {Program::distserver}, false},
    {"a settings line lost before line 14: the copies go to a file the BBS never imports",
     [](Scene& c) {
       c.station.replace("INIT.SRV", "JO59JW\r\n\r\n", "JO59JW\r\n");
       c.runs_into_nowhere = true;
     },
     {}},
    {"mail-in file's disk full",
     [](Scene& c) {
       ASSERT_TRUE(c.mount_small_disk("disk", "size=64k")) << "a tmpfs of this test's own";
       c.station.replace("INIT.SRV", "MAIL.IN ", "disk/MAIL.IN ");
       fill(c.station, "disk/filler");
     },
     {Program::distserver}},
    {"mail-in file's disk without a free inode",
     [](Scene& c) {
       ASSERT_TRUE(c.mount_small_disk("disk", "size=1m,nr_inodes=2")) << "a tmpfs of this test's own";
       c.station.replace("INIT.SRV", "MAIL.IN ", "disk/MAIL.IN ");
       c.station.write("disk/filler", "");
     },
     {Program::distserver}},
    {"mail-in file's disk with room for less than the request's copies",
     [](Scene& c) {
       ASSERT_TRUE(c.mount_small_disk("disk", "size=64k")) << "a tmpfs of this test's own";
       c.station.replace("INIT.SRV", "MAIL.IN ", "disk/MAIL.IN ");
       c.station.write(kRequest, "SP DXNEWS < LA9XYZ\r\nA long one\r\n" + std::string(30000, 'x') + "\r\n");
     },
     {Program::distserver}},
    // update, started as its timer starts it
    {"day's password file of root's, mode 0644, in the station user's directory",
     [](Scene& c) { write_root_file(c.station, "MOTDEPASSEDUJOUR.TXT", "x\r\n", fs::perms(0644)); }, {}},
    {"day's password file a symbolic link that loops",
     [](Scene& c) { make_symlink(c.station, "MOTDEPASSEDUJOUR.TXT", "MOTDEPASSEDUJOUR.TXT"); }, {Program::update}},
    {"day's password file a symbolic link to a file not made yet",
     [](Scene& c) { make_symlink(c.station, "JOUR.TXT", "MOTDEPASSEDUJOUR.TXT"); }, {}},
    {"day's password file a symbolic link into a loop of two",
     [](Scene& c) {
       make_symlink(c.station, "JOUR.TXT", "MOTDEPASSEDUJOUR.TXT");
       make_symlink(c.station, "MOTDEPASSEDUJOUR.TXT", "JOUR.TXT");
     },
     {Program::update}},
    // A file that another name shares is written where it stands, its read-only mark taken
    // off first: which only its owner may do.
    {"day's password file a hard link, read-only and root's",
     [](Scene& c) { read_only_hard_link(c, "root"); }, {Program::update}},
    {"day's password file a hard link, read-only and the station user's",
     [](Scene& c) { read_only_hard_link(c, kStationUser); }, {}},
    {"station directory of root's, every file made beforehand the station user's",
     [](Scene& c) {
       for (const std::string name : {"MAIL.IN", "file.tem", "MOTDEPASSEDUJOUR.TXT"}) {
         c.station.write(name, "");
         c.station.own(c.station.path(name), kStationUser);
       }
       c.station.own(c.station.dir(), "root");
     },
     {}},
    {"sticky station directory of root's, the day's password file root's and closed to the station user",
     [](Scene& c) {
       write_root_file(c.station, "MOTDEPASSEDUJOUR.TXT", "x\r\n", fs::perms(0644));
       c.station.own(c.station.dir(), "root");
       fs::permissions(c.station.dir(), fs::perms(01777));
     },
     {Program::update}},
    {"sticky station directory of root's, the day's password file root's and open to all: written where it stands",
     [](Scene& c) {
       write_root_file(c.station, "MOTDEPASSEDUJOUR.TXT", "x\r\n", fs::perms(0666));
       c.station.own(c.station.dir(), "root");
       fs::permissions(c.station.dir(), fs::perms(01777));
     },
     {}},
    {"day's password file a FIFO",
     [](Scene& c) { ASSERT_EQ(::mkfifo(c.station.path("MOTDEPASSEDUJOUR.TXT").c_str(), 0600), 0); },
     {Program::update}},
    {"day's password file on a full disk",
     [](Scene& c) {
       day_file_on_small_disk(c, "size=64k");
       fill(c.station, "disk/filler");
     },
     {Program::update}},
    {"day's password file on a disk without a free inode: no new file beside it, and none written in its place",
     [](Scene& c) { day_file_on_small_disk(c, "size=1m,nr_inodes=2"); },
     {Program::update}},
    {"password source missing", [](Scene& c) { fs::remove(c.station.path("MOTPAS.TXT")); }, {Program::update}, false},
    {"timer's STATION_DIRECTORY missing", [](Scene& c) { c.station_directory = c.station.path("no-such-station"); },
     {Program::update}},
    {"timer's STATION_DIRECTORY empty", [](Scene& c) { c.station_directory.clear(); }, {Program::update}},
    {"timer's STATION_DIRECTORY a file",
     [](Scene& c) { c.station_directory = c.station.path("INIT.SRV"); }, {Program::update}},
    // The file system's own marks, which refuse root too.
    {"day's password file immutable (chattr +i)",
     [](Scene& c) {
       c.station.write("MOTDEPASSEDUJOUR.TXT", "x\r\n");
       c.station.own(c.station.path("MOTDEPASSEDUJOUR.TXT"), kStationUser);
       marked(c, "MOTDEPASSEDUJOUR.TXT", FS_IMMUTABLE_FL);
     },
     {Program::update}},
    {"day's password file append-only (chattr +a)",
     [](Scene& c) {
       c.station.write("MOTDEPASSEDUJOUR.TXT", "x\r\n");
       c.station.own(c.station.path("MOTDEPASSEDUJOUR.TXT"), kStationUser);
       marked(c, "MOTDEPASSEDUJOUR.TXT", FS_APPEND_FL);
     },
     {Program::update}},
    {"file.tem append-only (chattr +a)",
     [](Scene& c) {
       c.station.write("file.tem", "");
       c.station.own(c.station.path("file.tem"), kStationUser);
       marked(c, "file.tem", FS_APPEND_FL);
     },
     {Program::distserver}},
    {"mail-in file append-only, an end-of-file mark in its last 128 bytes: the cut back to it is refused",
     [](Scene& c) {
       c.station.write("MAIL.IN", "SP LA1AB < LA1B\r\nOld\r\nOld body\r\n\x1a");
       c.station.own(c.station.path("MAIL.IN"), kStationUser);
       marked(c, "MAIL.IN", FS_APPEND_FL);
     },
     {Program::distserver}},
    {"mail-in file append-only, without an end-of-file mark",
     [](Scene& c) {
       c.station.write("MAIL.IN", "SP LA1AB < LA1B\r\nOld\r\nOld body\r\n");
       c.station.own(c.station.path("MAIL.IN"), kStationUser);
       marked(c, "MAIL.IN", FS_APPEND_FL);
     },
     {}},
    {"station directory append-only (chattr +a): file.tem stays, and update leaves no new file",
     [](Scene& c) {
       c.station.write("MOTDEPASSEDUJOUR.TXT", "x\r\n");
       c.station.own(c.station.path("MOTDEPASSEDUJOUR.TXT"), kStationUser);
       marked(c, ".", FS_APPEND_FL);
     },
     {}, true, "every distserver run leaves file.tem behind", kAnyNumber, no_new_file_left},
    {"station directory append-only, no day's password file yet",
     [](Scene& c) { marked(c, ".", FS_APPEND_FL); }, {}, true, "", kAnyNumber, no_new_file_left},
    // Room, measured where the runs write.
    {"mail-in file a symbolic link into a full file system",
     [](Scene& c) {
       ASSERT_TRUE(c.mount_small_disk("disk", "size=64k")) << "a tmpfs of this test's own";
       fill(c.station, "disk/filler");
       make_symlink(c.station, "disk/MAIL.IN", "MAIL.IN");
     },
     {Program::distserver}},
    {"file.tem and the mail-in file to be made on one file system with one block left",
     [](Scene& c) { station_nearly_full(c, 1, 0); }, {Program::distserver}},
    {"file.tem and the mail-in file to be made on one file system with two blocks left",
     [](Scene& c) { station_nearly_full(c, 2, 0); }, {}},
    {"file.tem and the mail-in file to be made on one file system with one new file left",
     [](Scene& c) { station_nearly_full(c, -1, 1); }, {Program::distserver}},
    {"file.tem and the mail-in file to be made on one file system with two new files left",
     [](Scene& c) { station_nearly_full(c, -1, 2); }, {}},
    // A file.tem left behind is emptied first, which gives its blocks back; an existing file
    // takes no new one.
    {"file.tem of 64 KiB left behind and the mail-in file there on a full file system",
     [](Scene& c) {
       station_nearly_full(c, 0, 0, {{"file.tem", std::string(65536, 'x')}, {"MAIL.IN", kEarlierMessage}});
     },
     {}},
    {"file.tem and the mail-in file there on a file system with no new file left",
     [](Scene& c) { station_nearly_full(c, -1, 0, {{"file.tem", "LEFTOVER\r\n"}, {"MAIL.IN", kEarlierMessage}}); },
     {}},
    {"a full disk, the copies fitting in the mail-in file's last block",
     [](Scene& c) {
       ASSERT_TRUE(c.mount_small_disk("disk", "size=64k")) << "a tmpfs of this test's own";
       c.station.replace("INIT.SRV", "MAIL.IN ", "disk/MAIL.IN ");
       c.station.write("disk/MAIL.IN", "x\r\n");
       c.station.own(c.station.path("disk/MAIL.IN"), kStationUser);
       fill(c.station, "disk/filler");
     },
     {}},
    {"day's password file on a disk with one new file left: none for the new file's hidden mark",
     [](Scene& c) { day_file_on_small_disk(c, "size=1m,nr_inodes=3"); }, {Program::update}},
    {"day's password file write-only (0200) in a directory that refuses a new file",
     [](Scene& c) {
       fs::create_directory(c.station.path("day"));
       c.day_password_file = "day/JOUR.TXT";
       c.station.write(c.day_password_file, "x\r\n");
       c.station.own(c.station.path(c.day_password_file), kStationUser);
       fs::permissions(c.station.path(c.day_password_file), fs::perms(0200));
     },
     {Program::update}},
    // Settings lines.
    {"two settings lines added before line 14, lines 13 and 15 both plain settings",
     add_two_settings_lines, {}, false, "two lines have probably been added before settings line 14"},
    {"settings line 14 of 100 characters, its first word with it",
     [](Scene& c) { long_mail_in_word(c, std::string(90, 'X') + "MAIL.IN"); }, {}, false,
     "is longer than 78 characters, its first word with it"},
    {"settings line 14 of 300 characters, its first word with it",
     [](Scene& c) { long_mail_in_word(c, "MAIL.IN" + std::string(300, 'Y')); }, {}, false,
     "is longer than 78 characters, its first word with it"},
    // What fails no run.
    {"a list file that no request names a FIFO",
     [](Scene& c) { ASSERT_EQ(::mkfifo(c.station.path("OTHER.DAT").c_str(), 0644), 0); }, {}, true,
     "OTHER.DAT: a FIFO"},
    {"the list file a symbolic link to the null device", [](Scene& c) { make_symlink(c.station, "/dev/null", "DXNEWS.DAT"); },
     {}},
    {"the password source a symbolic link to the null device",
     [](Scene& c) { make_symlink(c.station, "/dev/null", "MOTPAS.TXT"); }, {}},
    // file.tem left behind is emptied where it stands and opened to be read back as well as
    // written: a run that may write it but not read it fails, whatever its list.
    {"file.tem left behind, root's and write-only (0602): the copies cannot be read back",
     [](Scene& c) { write_root_file(c.station, "file.tem", "left\r\n", fs::perms(0602)); }, {Program::distserver}},
    {"file.tem left behind, root's and write-only (0602), the list empty",
     [](Scene& c) {
       write_root_file(c.station, "file.tem", "left\r\n", fs::perms(0602));
       c.station.write("DXNEWS.DAT", "");
     },
     {Program::distserver}},
    // A fault said once.
    {"the list file a symbolic link that loops, said once", [](Scene& c) { make_symlink(c.station, "DXNEWS.DAT", "DXNEWS.DAT"); },
     {Program::distserver}, true, "DXNEWS.DAT: a symbolic link that loops", 1},
    // One file in two roles, under a second name. file.tem is made anew by every run: a name
    // of it that leads to a file the run holds is refused, any other is removed.
    {"file.tem a symbolic link to INIT.SRV", [](Scene& c) { make_symlink(c.station, "INIT.SRV", "file.tem"); },
     {Program::distserver}},
    {"file.tem a second name of INIT.SRV (a hard link)",
     [](Scene& c) { make_hard_link(c.station, "INIT.SRV", "file.tem"); }, {Program::distserver}},
    {"File.Tem, another spelling of file.tem, a second name of INIT.SRV",
     [](Scene& c) { make_hard_link(c.station, "INIT.SRV", "File.Tem"); }, {Program::distserver}},
    {"file.tem a symbolic link to the request", [](Scene& c) { make_symlink(c.station, kRequest, "file.tem"); },
     {Program::distserver}},
    {"file.tem a second name of the password source",
     [](Scene& c) { make_hard_link(c.station, "MOTPAS.TXT", "file.tem"); }, {Program::distserver}},
    {"file.tem a symbolic link to the list: removed, the list keeps its bytes",
     [](Scene& c) { make_symlink(c.station, "DXNEWS.DAT", "file.tem"); }, {}},
    {"MAIL.IN a symbolic link to the list", [](Scene& c) { make_symlink(c.station, "DXNEWS.DAT", "MAIL.IN"); },
     {Program::distserver}},
    {"MAIL.IN a second name of the request", [](Scene& c) { make_hard_link(c.station, kRequest, "MAIL.IN"); },
     {Program::distserver}},
    {"settings line 14 naming the list", [](Scene& c) { mail_in_named(c.station, "DXNEWS.DAT"); },
     {Program::distserver}},
    // distserver finds the password files by the timer's names, update the mail-in file by INIT.SRV.
    {"MAIL.IN a symbolic link to the password source", [](Scene& c) { make_symlink(c.station, "MOTPAS.TXT", "MAIL.IN"); },
     {Program::distserver, Program::update}},
    {"settings line 14 naming a link to file.tem, a File.Tem left over",
     [](Scene& c) {
       mail_in_named(c.station, "TEMLINK.IN");
       make_symlink(c.station, "file.tem", "TEMLINK.IN");
       c.station.write("File.Tem", "LEFTOVER\r\n");
       c.station.own(c.station.path("File.Tem"), kStationUser);
     },
     {Program::distserver}},
    {"settings line 14 naming a link to FILE.TEM", [](Scene& c) {
       mail_in_named(c.station, "TEMLINK.IN");
       make_symlink(c.station, "FILE.TEM", "TEMLINK.IN");
     },
     {Program::distserver}},
    {"INIT.SRV spelled init.srv, settings line 14 naming a link to INIT.SRV",
     [](Scene& c) {
       mail_in_named(c.station, "LINK.IN");
       fs::rename(c.station.path("INIT.SRV"), c.station.path("init.srv"));
       make_symlink(c.station, "INIT.SRV", "LINK.IN");
     },
     {Program::distserver}},
    {"day's password file a symbolic link to the mail-in file",
     [](Scene& c) {
       c.station.write("MAIL.IN", kEarlierMessage);
       c.station.own(c.station.path("MAIL.IN"), kStationUser);
       make_symlink(c.station, "MAIL.IN", "MOTDEPASSEDUJOUR.TXT");
     },
     {Program::distserver, Program::update}},
    // Known by its name alone: a password source that is not there hides no day's file.
    {"day's password file a symbolic link to the mail-in file, no password source",
     [](Scene& c) {
       fs::remove(c.station.path("MOTPAS.TXT"));
       c.station.write("MAIL.IN", kEarlierMessage);
       c.station.own(c.station.path("MAIL.IN"), kStationUser);
       make_symlink(c.station, "MAIL.IN", "MOTDEPASSEDUJOUR.TXT");
     },
     {Program::distserver, Program::update}},
    {"day's password file a second name of INIT.SRV",
     [](Scene& c) { make_hard_link(c.station, "INIT.SRV", "MOTDEPASSEDUJOUR.TXT"); }, {Program::update}},
    {"day's password file a symbolic link to the password source",
     [](Scene& c) { make_symlink(c.station, "MOTPAS.TXT", "MOTDEPASSEDUJOUR.TXT"); }, {Program::update}},
    {"day's password file a symbolic link to init.srv, not there: another spelling of INIT.SRV",
     [](Scene& c) { make_symlink(c.station, "init.srv", "MOTDEPASSEDUJOUR.TXT"); }, {Program::update}},
    {"timer's day's password file INIT.SRV", [](Scene& c) { c.day_password_file = "INIT.SRV"; }, {Program::update}},
    {"timer's day's password file init.srv, another spelling of INIT.SRV",
     [](Scene& c) { c.day_password_file = "init.srv"; }, {Program::update}},
    {"timer's day's password file the password source", [](Scene& c) { c.day_password_file = "MOTPAS.TXT"; },
     {Program::update}},
    // distserver refuses the list, but update cannot know the lists: it writes the day's
    // password into it.
    {"day's password file a symbolic link to the list",
     [](Scene& c) {
       make_symlink(c.station, "DXNEWS.DAT", "MOTDEPASSEDUJOUR.TXT");
       c.harms_a_file = true;
     },
     {Program::distserver}},
    // Names that stand for no file yet, but will be one file once a run makes it.
    {"day's password file a symbolic link to MAIL.IN, not made yet",
     [](Scene& c) { make_symlink(c.station, "MAIL.IN", "MOTDEPASSEDUJOUR.TXT"); }, {Program::distserver, Program::update},
     true, "is another name of MAIL.IN"},
    {"MAIL.IN a symbolic link to rEQUEST.MSG, not there: another spelling of the request",
     [](Scene& c) { make_symlink(c.station, "rEQUEST.MSG", "MAIL.IN"); }, {Program::distserver}, true,
     "(the request) is another name of MAIL.IN"},
    {"REQUEST.MSG and MAIL.IN symbolic links to each other's other spellings",
     [](Scene& c) {
       make_symlink(c.station, "mAIL.IN", kRequest);
       make_symlink(c.station, "rEQUEST.MSG", "MAIL.IN");
     },
     {Program::distserver}},
    {"day's password file a symbolic link to file.tem, not there",
     [](Scene& c) { make_symlink(c.station, "file.tem", "MOTDEPASSEDUJOUR.TXT"); }, {}, true,
     "is another name of file.tem", kAnyNumber, nullptr, {Program::distserver}},
    {"MAIL.IN a symbolic link to file.tem, itself a symbolic link to mAIL.IN",
     [](Scene& c) {
       make_symlink(c.station, "mAIL.IN", "file.tem");
       make_symlink(c.station, "file.tem", "MAIL.IN");
     },
     {Program::distserver}},
    {"day's password file a symbolic link to File.tem, file.tem a symbolic link to mOTDEPASSEDUJOUR.TXT",
     [](Scene& c) {
       make_symlink(c.station, "mOTDEPASSEDUJOUR.TXT", "file.tem");
       make_symlink(c.station, "File.tem", "MOTDEPASSEDUJOUR.TXT");
     },
     {}, true, "is another name of file.tem", kAnyNumber, nullptr, {Program::distserver}},
    {"file.tem a second name of the list, File.tem beside it a second name of the day's password file",
     [](Scene& c) {
       c.station.write("MOTDEPASSEDUJOUR.TXT", "yesterday\r\n");
       c.station.own(c.station.path("MOTDEPASSEDUJOUR.TXT"), kStationUser);
       make_hard_link(c.station, "MOTDEPASSEDUJOUR.TXT", "File.tem");
       make_hard_link(c.station, "DXNEWS.DAT", "file.tem");
     },
     {}, true, "is another name of File.tem: once the next distserver run has taken file.tem away", kAnyNumber,
     nullptr, {Program::distserver}},
    // update cannot know the lists: through a link to another spelling of one it makes a
    // second file that DOS takes for the list, holding the day's password.
    {"day's password file a symbolic link to dXNEWS.DAT, not there: another spelling of the list",
     [](Scene& c) {
       make_symlink(c.station, "dXNEWS.DAT", "MOTDEPASSEDUJOUR.TXT");
       c.harms_a_file = true;
     },
     {}},
    // A name file.tem that no run can take away for its own.
    {"station directory root's and sticky, file.tem a symbolic link of root's to the list",
     [](Scene& c) {
       make_symlink(c.station, "DXNEWS.DAT", "file.tem");
       c.station.own(c.station.dir(), "root");
       fs::permissions(c.station.dir(), fs::perms(01777));
     },
     {Program::distserver}, true, "sticky"},
    {"station directory append-only (chattr +a), file.tem a second name of the list",
     [](Scene& c) {
       make_hard_link(c.station, "DXNEWS.DAT", "file.tem");
       marked(c, ".", FS_APPEND_FL);
     },
     {Program::distserver}, true, "append-only"},
    // tncclock
    {"COM1's device closed to the station user", [](Scene& c) { ::chmod(c.com1.device().c_str(), 0600); },
     {Program::tncclock}},
};

std::string shown(const Runs& runs) {
  std::ostringstream text;
  text << "--- stationcheck\n" << runs.check;
  for (const auto& [program, result] : runs.program) text << "--- " << program_name(program) << "\n" << result;
  return text.str();
}

TEST(Agreement, TheCheckSaysErrorExactlyWhenARunFails) {
  Programs programs;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    if (row.posix_only && testkit::windows_programs()) continue;
    Scene scene;
    row.state(scene);
    if (testing::Test::HasFatalFailure()) return;
    const Runs runs = run_both_ways(programs, scene);
    bool any_failed = false;
    for (const auto& [program, result] : runs.program) {
      const bool fails = failed(program, result);
      any_failed = any_failed || fails;
      EXPECT_EQ(fails, row.failing.contains(program)) << program_name(program) << "\n" << shown(runs);
    }
    // The next message and the next night find what runs that went well left.
    const bool went_well = !any_failed;
    for (Program program : {Program::distserver, Program::update}) {
      if (!went_well) break;
      const testkit::RunResult next =
          program == Program::distserver ? run_distserver(programs, scene) : run_update(programs, scene);
      const bool fails = failed(program, next);
      any_failed = any_failed || fails;
      EXPECT_EQ(fails, row.failing_next.contains(program)) << program_name(program) << ", next run\n" << next;
    }
    EXPECT_EQ(runs.check.status, any_failed || scene.runs_into_nowhere || scene.harms_a_file ? 1 : 0) << shown(runs);
    if (!row.said.empty()) {
      EXPECT_NE(runs.check.out.find(row.said), std::string::npos) << shown(runs);
    }
    if (row.errors != kAnyNumber) {
      std::size_t errors = 0;
      for (std::size_t at = runs.check.out.find("\nerror "); at != std::string::npos; at = runs.check.out.find("\nerror ", at + 1)) {
        ++errors;
      }
      EXPECT_EQ(errors, row.errors) << shown(runs);
    }
    if (row.afterwards) row.afterwards(scene);
  }
}

}  // namespace
