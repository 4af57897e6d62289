// stationcheck against the programs themselves: each row is a station in one state, judged
// both ways, by the real runs of distserver, update (started as its timer starts it) and
// tncclock as the station's user, and by stationcheck --user that user. The check says error
// exactly when a run fails; a new rule in a program shows here as a failing row.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stationcheck/test_station.h"
#include "tncclock/messages.h"
#include "tools/tnc2sim/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using stationcheck_test::kStationGroup;
using stationcheck_test::kStationUser;
using stationcheck_test::Station;

enum class Program { distserver, update, tncclock };

const std::string kRequest = "REQUEST.MSG";

std::string program_name(Program program) {
  switch (program) {
    case Program::distserver: return "distserver";
    case Program::update: return "update";
    case Program::tncclock: return "tncclock";
  }
  return "";
}

constexpr Program kPrograms[] = {Program::distserver, Program::update, Program::tncclock};

// The programs as the station's user runs them: copied out of the build, which may lie in a
// directory closed to that user (a clone under /root), into one every user may enter.
class Programs {
 public:
  std::vector<std::string> command(const std::string& name) {
    std::vector<std::string> command = testkit::program_command(name);
    if (testkit::windows_programs()) return command;
    for (std::string& word : command) {
      if (fs::path(word).filename() != name) continue;
      const std::string copy = scratch_ / name;
      if (!fs::exists(copy)) fs::copy_file(word, copy);
      word = copy;
    }
    return command;
  }
  // The same command run as the station's user, with that user's group alone.
  std::vector<std::string> as_station_user(const std::string& name) {
    std::vector<std::string> unprivileged;
    if (!testkit::windows_programs()) {
      unprivileged = {"setpriv", "--reuid=" + kStationUser, "--regid=" + kStationGroup, "--clear-groups"};
    }
    for (std::string& word : command(name)) unprivileged.push_back(word);
    return unprivileged;
  }

 private:
  struct Scratch {
    Scratch() { fs::permissions(dir.path(), fs::perms(0755)); }
    testkit::TempDir dir;
    std::string operator/(const std::string& name) const { return dir / name; }
  } scratch_;
};

// A station given to its user, with the timer's settings for that user and a TNC2 on COM1.
struct Scene {
  Scene() {
    station.give_to_station_user();
    station.ports(com1.device(), station.path("no-com2"));
    ::chmod(com1.device().c_str(), 0666);
    station_directory = station.dir();
  }
  ~Scene() {
    for (const std::string& mount : mounts) ::umount2(mount.c_str(), MNT_DETACH);
  }

  // A file system of its own at `name` in the station, `options` as tmpfs takes them: a full
  // disk that costs nothing. The mount lives in this test's own mount namespace.
  bool mount_small_disk(const std::string& name, const std::string& options) {
    static const bool private_mounts = ::unshare(CLONE_NEWNS) == 0 &&
                                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const std::string path = station.path(name);
    fs::create_directory(path);
    if (!private_mounts || ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts.push_back(path);
    station.own(path, kStationUser);
    return true;
  }

  Station station;
  tnc2sim::PseudoTerminal com1;
  // What the timer's settings file gives update: its unit runs
  // env --chdir=${STATION_DIRECTORY} update ${PASSWORD_FILE} ${DAY_PASSWORD_FILE}.
  std::string station_directory;
  std::string password_file = "MOTPAS.TXT";
  std::string day_password_file = "MOTDEPASSEDUJOUR.TXT";
  std::vector<std::string> mounts;
  bool runs_into_nowhere = false;
  // A run writes into a file of another role without failing: no program can know both.
  bool harms_a_file = false;
};

struct Runs {
  testkit::RunResult check;
  std::map<Program, testkit::RunResult> program;
};

testkit::RunResult run_tncclock(Programs& programs, Scene& scene) {
  std::vector<std::string> command = programs.as_station_user("tncclock");
  command.push_back("1,9600");
  testkit::Child child(command, scene.station.options());
  // The TNC2 answers the run's carriage return with its prompt.
  if (scene.com1.receive(1, 5s) == "\r") scene.com1.send("\r\ncmd:");
  return child.wait();
}

Runs run_both_ways(Programs& programs, Scene& scene) {
  scene.station.timer_settings(kStationUser, "STATION_DIRECTORY=" + scene.station_directory + "\nPASSWORD_FILE=" +
                                                 scene.password_file + "\nDAY_PASSWORD_FILE=" +
                                                 scene.day_password_file + "\n");
  Runs runs;
  // First the check, which changes nothing, given the request that distserver is given; then
  // the runs, which do.
  std::vector<std::string> check = programs.command("stationcheck");
  if (!testkit::windows_programs()) check.insert(check.end(), {"--user", kStationUser});
  check.insert(check.end(), {".", kRequest});
  runs.check = testkit::run_command(check, scene.station.options());

  std::vector<std::string> distserver = programs.as_station_user("distserver");
  distserver.push_back(kRequest);
  runs.program[Program::distserver] = testkit::run_command(distserver, scene.station.options());

  std::vector<std::string> update = programs.as_station_user("update");
  const std::size_t unprivileged = update.size() - programs.command("update").size();
  update.insert(update.begin() + static_cast<std::ptrdiff_t>(unprivileged), {"env", "--chdir=" + scene.station_directory});
  update.insert(update.end(), {scene.password_file, scene.day_password_file});
  runs.program[Program::update] = testkit::run_command(update, scene.station.options());

  if (!testkit::windows_programs()) runs.program[Program::tncclock] = run_tncclock(programs, scene);
  return runs;
}

// tncclock ends with status 0 on every path: a refused port shows in its message alone.
bool failed(Program program, const testkit::RunResult& result) {
  if (program == Program::tncclock) return result.out.find(tncclock::kPortMessage) != std::string::npos;
  return result.status != 0;
}

void make_symlink(Station& s, const std::string& target, const std::string& name) {
  fs::remove(s.path(name));
  fs::create_symlink(target, s.path(name));
}

void make_hard_link(Station& s, const std::string& target, const std::string& name) {
  fs::remove(s.path(name));
  fs::create_hard_link(s.path(target), s.path(name));
}

// Settings line 14 naming `name` in place of MAIL.IN.
void mail_in_named(Station& s, const std::string& name) { s.replace("INIT.SRV", "MAIL.IN ", name + " "); }

void write_root_file(Station& s, const std::string& name, const std::string& bytes, fs::perms mode) {
  s.write(name, bytes);
  s.own(s.path(name), "root");
  fs::permissions(s.path(name), mode);
}

// Fills a small disk of the station to its last block.
void fill(Station& s, const std::string& name) {
  std::string block(4096, 'x');
  std::FILE* file = std::fopen(s.path(name).c_str(), "w");
  ASSERT_NE(file, nullptr) << name;
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  std::fclose(file);
}

// The day's password file, the station user's, alone on a small disk.
void day_file_on_small_disk(Scene& c, const std::string& options) {
  ASSERT_TRUE(c.mount_small_disk("disk", options)) << "a tmpfs of this test's own";
  c.day_password_file = "disk/JOUR.TXT";
  c.station.write(c.day_password_file, "x\r\n");
  c.station.own(c.station.path(c.day_password_file), kStationUser);
}

// The day's password file, read-only and `owner`'s, a second name of JOUR.TXT.
void read_only_hard_link(Scene& c, const std::string& owner) {
  c.station.write("JOUR.TXT", "x\r\n");
  c.station.own(c.station.path("JOUR.TXT"), owner);
  fs::permissions(c.station.path("JOUR.TXT"), fs::perms(0444));
  fs::remove(c.station.path("MOTDEPASSEDUJOUR.TXT"));
  fs::create_hard_link(c.station.path("JOUR.TXT"), c.station.path("MOTDEPASSEDUJOUR.TXT"));
}

struct Row {
  std::string name;
  std::function<void(Scene&)> state;
  std::set<Program> failing;  // the runs that fail in that state
  bool posix_only = true;     // another user, file modes, links, mounts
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
       c.station.write("MAIL.IN", "SP LA5X < LA1B\r\nan earlier message\r\n/EX\r\n");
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
    EXPECT_EQ(runs.check.status, any_failed || scene.runs_into_nowhere || scene.harms_a_file ? 1 : 0) << shown(runs);
  }
}

}  // namespace
