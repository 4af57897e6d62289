// A station for the tests that judge stationcheck against the programs' own runs: the
// programs as the station's user runs them, a station in a chosen state, and the two ways of
// judging it (the check, then the runs).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "stationcheck/test_station.h"
#include "tncclock/messages.h"
#include "tools/tnc2sim/pseudo_terminal.h"

namespace stationcheck_test {


namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Program { distserver, update, tncclock };

inline const std::string kRequest = "REQUEST.MSG";

inline std::string program_name(Program program) {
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
    // The marks first: a file the file system keeps for good cannot be removed with the station.
    for (const std::string& path : marked) set_marks(path, 0);
    for (auto mount = mounts.rbegin(); mount != mounts.rend(); ++mount) ::umount2(mount->c_str(), MNT_DETACH);
  }

  // A file system of its own at `name` in the station, `options` as tmpfs takes them: a full
  // disk that costs nothing. The mount lives in this test's own mount namespace.
  bool mount_small_disk(const std::string& name, const std::string& options) {
    const std::string path = station.path(name);
    fs::create_directory(path);
    if (!mount_tmpfs(path, options)) return false;
    station.own(path, kStationUser);
    return true;
  }

  // The whole station on a file system of its own, its files as they were.
  bool station_on_small_disk(const std::string& options) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(station.dir())) {
      if (entry.is_regular_file()) files[entry.path().filename().string()] = station.read(entry.path().filename());
    }
    if (!mount_tmpfs(station.dir(), options)) return false;
    fs::create_directory(station.timer_settings_dir());
    for (const auto& [name, bytes] : files) station.write(name, bytes);
    fs::permissions(station.path("MOTPAS.TXT"), fs::perms(0600));
    station.give_to_station_user();
    return true;
  }

  // Linux's chattr +a or +i (FS_APPEND_FL, FS_IMMUTABLE_FL) on a file or directory of the
  // station; false where its file system keeps no such marks.
  bool mark(const std::string& name, int flag) {
    if (!set_marks(station.path(name), flag)) return false;
    marked.push_back(station.path(name));
    return true;
  }

  Station station;
  tnc2sim::PseudoTerminal com1;
  // What the timer's settings file gives update: its unit runs
  // env --chdir=${STATION_DIRECTORY} update ${PASSWORD_FILE} ${DAY_PASSWORD_FILE}.
  std::string station_directory;
  std::string password_file = "MOTPAS.TXT";
  std::string day_password_file = "MOTDEPASSEDUJOUR.TXT";
  // The request the BBS gives distserver, and the check with it.
  std::string request = kRequest;
  std::vector<std::string> mounts;
  std::vector<std::string> marked;
  bool runs_into_nowhere = false;
  // A run writes into a file of another role without failing: no program can know both.
  bool harms_a_file = false;

 private:
  bool mount_tmpfs(const std::string& path, const std::string& options) {
    static const bool private_mounts = ::unshare(CLONE_NEWNS) == 0 &&
                                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!private_mounts || ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts.push_back(path);
    return true;
  }
  static bool set_marks(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int now = 0;
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    now = (now & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | flags;
    set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    ::close(fd);
    return set;
  }
};


struct Runs {
  testkit::RunResult check;
  std::map<Program, testkit::RunResult> program;
};

inline testkit::RunResult run_tncclock(Programs& programs, Scene& scene) {
  std::vector<std::string> command = programs.as_station_user("tncclock");
  command.push_back("1,9600");
  testkit::Child child(command, scene.station.options());
  // The TNC2 answers the run's carriage return with its prompt.
  if (scene.com1.receive(1, 5s) == "\r") scene.com1.send("\r\ncmd:");
  return child.wait();
}

inline testkit::RunResult run_distserver(Programs& programs, Scene& scene) {
  std::vector<std::string> distserver = programs.as_station_user("distserver");
  distserver.push_back(scene.request);
  return testkit::run_command(distserver, scene.station.options());
}

// update as its timer starts it.
inline testkit::RunResult run_update(Programs& programs, Scene& scene) {
  std::vector<std::string> update = programs.as_station_user("update");
  const std::size_t unprivileged = update.size() - programs.command("update").size();
  update.insert(update.begin() + static_cast<std::ptrdiff_t>(unprivileged), {"env", "--chdir=" + scene.station_directory});
  update.insert(update.end(), {scene.password_file, scene.day_password_file});
  return testkit::run_command(update, scene.station.options());
}

inline Runs run_both_ways(Programs& programs, Scene& scene) {
  scene.station.timer_settings(kStationUser, "STATION_DIRECTORY=" + scene.station_directory + "\nPASSWORD_FILE=" +
                                                 scene.password_file + "\nDAY_PASSWORD_FILE=" +
                                                 scene.day_password_file + "\n");
  Runs runs;
  // First the check, which changes nothing, given the request that distserver is given; then
  // the runs, which do.
  std::vector<std::string> check = programs.command("stationcheck");
  if (!testkit::windows_programs()) check.insert(check.end(), {"--user", kStationUser});
  check.insert(check.end(), {".", scene.request});
  runs.check = testkit::run_command(check, scene.station.options());
  runs.program[Program::distserver] = run_distserver(programs, scene);
  runs.program[Program::update] = run_update(programs, scene);
  if (!testkit::windows_programs()) runs.program[Program::tncclock] = run_tncclock(programs, scene);
  return runs;
}

// tncclock ends with status 0 on every path: a refused port shows in its message alone.
inline bool failed(Program program, const testkit::RunResult& result) {
  if (program == Program::tncclock) return result.out.find(tncclock::kPortMessage) != std::string::npos;
  return result.status != 0;
}

inline void make_symlink(Station& s, const std::string& target, const std::string& name) {
  fs::remove(s.path(name));
  fs::create_symlink(target, s.path(name));
}

inline void make_hard_link(Station& s, const std::string& target, const std::string& name) {
  fs::remove(s.path(name));
  fs::create_hard_link(s.path(target), s.path(name));
}

// Settings line 14 naming `name` in place of MAIL.IN.
inline void mail_in_named(Station& s, const std::string& name) { s.replace("INIT.SRV", "MAIL.IN ", name + " "); }

inline void write_root_file(Station& s, const std::string& name, const std::string& bytes, fs::perms mode) {
  s.write(name, bytes);
  s.own(s.path(name), "root");
  fs::permissions(s.path(name), mode);
}

// Fills a small disk of the station to its last block.
inline void fill(Station& s, const std::string& name) {
  std::string block(4096, 'x');
  std::FILE* file = std::fopen(s.path(name).c_str(), "w");
  ASSERT_NE(file, nullptr) << name;
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  std::fclose(file);
}

// Leaves `blocks` blocks free on the full disk that `filler` (fill) filled, and `files` new files.
inline void leave_room(Station& s, const std::string& filler, std::uintmax_t blocks) {
  const std::uintmax_t size = fs::file_size(s.path(filler)) / 4096 * 4096;
  ASSERT_GE(size, blocks * 4096) << filler;
  fs::resize_file(s.path(filler), size - blocks * 4096);
}
inline void leave_files(Station& s, const std::string& directory, std::uint64_t files) {
  struct statvfs disk {};
  for (int i = 0; ::statvfs(s.path(directory).c_str(), &disk) == 0 && disk.f_favail > files; ++i) {
    s.write(directory + "/i" + std::to_string(i), "");
  }
  ASSERT_EQ(disk.f_favail, files) << directory;
}

// The day's password file, the station user's, alone on a small disk.
inline void day_file_on_small_disk(Scene& c, const std::string& options) {
  ASSERT_TRUE(c.mount_small_disk("disk", options)) << "a tmpfs of this test's own";
  c.day_password_file = "disk/JOUR.TXT";
  c.station.write(c.day_password_file, "x\r\n");
  c.station.own(c.station.path(c.day_password_file), kStationUser);
}

// The day's password file, read-only and `owner`'s, a second name of JOUR.TXT.
inline void read_only_hard_link(Scene& c, const std::string& owner) {
  c.station.write("JOUR.TXT", "x\r\n");
  c.station.own(c.station.path("JOUR.TXT"), owner);
  fs::permissions(c.station.path("JOUR.TXT"), fs::perms(0444));
  fs::remove(c.station.path("MOTDEPASSEDUJOUR.TXT"));
  fs::create_hard_link(c.station.path("JOUR.TXT"), c.station.path("MOTDEPASSEDUJOUR.TXT"));
}

}  // namespace stationcheck_test
