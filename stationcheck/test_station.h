// A station for the process tests of stationcheck: a fresh copy of the example station, with
// the helpers that put it in a given state, and the station's own user.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace stationcheck_test {

namespace fs = std::filesystem;

// A station's own user: no file mode gives way to it as it gives way to root.
inline const std::string kStationUser = "nobody";
inline const std::string kStationGroup = "nogroup";

// A fresh copy of the example station, its serial ports named so that no run reaches the
// machine's own.
class Station {
 public:
  Station() {
    fs::copy(STATIONCHECK_EXAMPLE_STATION, dir_.path(), fs::copy_options::recursive);
    // As a station keeps its password source: its owner's alone.
    fs::permissions(path("MOTPAS.TXT"), fs::perms::owner_read | fs::perms::owner_write);
    com1_ = dir_ / "no-com1";
    com2_ = dir_ / "no-com2";
    fs::create_directory(timer_settings_dir());
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  const std::string& dir() const { return dir_.path(); }
  std::string read(const std::string& name) const { return testkit::read_file(path(name)); }
  void write(const std::string& name, const std::string& bytes) const { testkit::write_file(path(name), bytes); }
  void replace(const std::string& name, const std::string& from, const std::string& to) const {
    std::string bytes = read(name);
    auto at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write(name, bytes.replace(at, from.size(), to));
  }
  // Where the check looks for the timer's settings instead of /etc/orvik-station.
  std::string timer_settings_dir() const { return dir_ / "etc"; }
  void timer_settings(const std::string& user, const std::string& text) const {
    testkit::write_file(timer_settings_dir() + "/update-" + user + ".conf", text);
  }
  // The station's files, and its directory, become the station user's, as on a station.
  void give_to_station_user() const {
    fs::permissions(dir_.path(), fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) own(entry.path(), kStationUser);
    own(dir_.path(), kStationUser);
  }
  void own(const std::string& path, const std::string& user) const {
    const passwd* account = ::getpwnam(user.c_str());
    ASSERT_NE(account, nullptr) << user;
    ASSERT_EQ(::lchown(path.c_str(), account->pw_uid, account->pw_gid), 0) << path;
  }
  void ports(const std::string& com1, const std::string& com2) {
    com1_ = com1;
    com2_ = com2;
  }

  testkit::RunOptions options() const {
    testkit::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"TNCCLOCK_COM1", com1_}, {"TNCCLOCK_COM2", com2_},
                   {"STATIONCHECK_TIMER_SETTINGS", timer_settings_dir()}};
    return options;
  }
  testkit::RunResult check(testkit::RunOptions options, const std::vector<std::string>& args = {}) const {
    return testkit::run("stationcheck", args, options);
  }
  testkit::RunResult check() const { return check(options()); }
  // The check, or another program, run as the station's user with that user's group alone.
  testkit::RunResult run_as_station_user(const std::string& program, const std::vector<std::string>& args = {}) const {
    std::vector<std::string> command = testkit::program_command_as(program, kStationUser, kStationGroup);
    command.insert(command.end(), args.begin(), args.end());
    return testkit::run_command(command, options());
  }

 private:
  testkit::TempDir dir_;
  std::string com1_, com2_;
};

}  // namespace stationcheck_test
