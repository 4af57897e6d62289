// Every two roles of the station made one file, in every way a station can come to it: a
// symbolic link, a hard link, another spelling of a name the programs look up without regard to
// case, a settings line (or the timer's settings) naming a file the station already uses. Each
// time distserver, update (as its timer starts it) and stationcheck run: every run ends, no file
// of another role changes, a run that refuses says both roles in its log line, and the check
// errs exactly where a run refuses or would write into a file of another role.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "station/roles.h"
#include "stationcheck/test_station.h"
#include "testkit/log_socket.h"
#include "testkit/visible.h"

namespace one_file_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using station::Role;
using stationcheck_test::Station;

// The names each role goes by in the example station.
const std::map<Role, std::string> kNames = {
    {Role::settings, "INIT.SRV"},      {Role::mail_in, "MAIL.IN"},         {Role::list, "DXNEWS.DAT"},
    {Role::request, "REQUEST.MSG"},    {Role::spool, "file.tem"},          {Role::password_source, "MOTPAS.TXT"},
    {Role::day_password, "MOTDEPASSEDUJOUR.TXT"},
};

enum class Way { symbolic_link, hard_link, another_spelling, named_in_settings };

std::string way_name(Way way) {
  switch (way) {
    case Way::symbolic_link: return "a symbolic link to";
    case Way::hard_link: return "a second name of";
    case Way::another_spelling: return "under another spelling, a second name of";
    case Way::named_in_settings: return "named, in another letter case, as";
  }
  return "";
}

std::string lower(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name;
}

// Another spelling to DOS: the first letter's case turned.
std::string respelled(std::string name) {
  name[0] = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0] + 32);
  return name;
}

// The names the runs are given; a role named in the settings takes its target's name instead.
struct Names {
  std::string mail_in = "MAIL.IN";
  std::string request = "REQUEST.MSG";
  std::string source = "MOTPAS.TXT";
  std::string day = "MOTDEPASSEDUJOUR.TXT";
};

// Makes the name of `slot` lead to the file of `target`, in `way`; false where the way does not
// apply to the role (INIT.SRV, file.tem and the list have fixed names).
bool make_one_file(Station& s, Role slot, Role target, Way way, Names& names) {
  const std::string from = kNames.at(slot), to = kNames.at(target);
  switch (way) {
    case Way::symbolic_link:
      fs::remove(s.path(from));
      fs::create_symlink(to, s.path(from));
      return true;
    case Way::hard_link:
      fs::remove(s.path(from));
      fs::create_hard_link(s.path(to), s.path(from));
      return true;
    case Way::another_spelling:
      fs::remove(s.path(from));
      fs::create_hard_link(s.path(to), s.path(respelled(from)));
      return true;
    case Way::named_in_settings:
      switch (slot) {
        case Role::mail_in:
          s.replace("INIT.SRV", "MAIL.IN ", lower(to) + " ");
          names.mail_in = lower(to);
          return true;
        case Role::request: names.request = lower(to); return true;
        case Role::password_source: names.source = lower(to); return true;
        case Role::day_password: names.day = lower(to); return true;
        default: return false;
      }
  }
  return false;
}

struct Runs {
  testkit::RunResult check, distserver, update;
  std::string distserver_line, update_line;
};

testkit::RunResult run_logged(const Station& s, const std::string& program, const std::vector<std::string>& args,
                              std::string& line) {
  testkit::LogSocket log;
  testkit::RunOptions options = s.options();
  options.timeout = 10s;
  options.log = &log;
  testkit::RunResult result = testkit::run(program, args, options);
  for (const testkit::LogMessage& message : log.messages()) line += message.text;
  return result;
}

Runs run_all(const Station& s, const Names& names) {
  s.timer_settings("root", "STATION_DIRECTORY=" + s.dir() + "\nPASSWORD_FILE=" + names.source +
                               "\nDAY_PASSWORD_FILE=" + names.day + "\n");
  Runs runs;
  testkit::RunOptions options = s.options();
  options.timeout = 10s;
  runs.check = s.check(options, {".", names.request});
  runs.distserver = run_logged(s, "distserver", {names.request}, runs.distserver_line);
  runs.update = run_logged(s, "update", {names.source, names.day}, runs.update_line);
  return runs;
}

// What stands in the station before the runs, each role in its own file.
void fill(Station& s) {
  s.write("MAIL.IN", "SP LA5X < LA1B\r\nan earlier message\r\n/EX\r\n");
  s.write("file.tem", "LEFTOVER\r\n");
  s.write("MOTDEPASSEDUJOUR.TXT", "yesterday's line\r\n");
}

bool names_both(const std::string& line) {
  return line.find("is another name of") != std::string::npos || line.find("run's own") != std::string::npos ||
         line.find("another spelling") != std::string::npos;
}

TEST(OneFile, EveryTwoRolesMadeOneFileAreRefusedOrHarmless) {
  TESTKIT_POSIX_ONLY("hard and symbolic links, and the log socket");
  TESTKIT_NEEDS_LOG_SOCKET();
  const Role slots[] = {Role::mail_in, Role::list, Role::request, Role::spool, Role::password_source,
                        Role::day_password};
  for (Role slot : slots) {
    for (const auto& [target, target_name] : kNames) {
      if (target == slot) continue;
      for (Way way : {Way::symbolic_link, Way::hard_link, Way::another_spelling, Way::named_in_settings}) {
        Station s;
        fill(s);
        Names names;
        if (!make_one_file(s, slot, target, way, names)) continue;
        const std::string before = s.read(target_name);
        SCOPED_TRACE(kNames.at(slot) + " " + way_name(way) + " " + target_name);
        const Runs runs = run_all(s, names);
        for (const testkit::RunResult* run : {&runs.check, &runs.distserver, &runs.update}) {
          EXPECT_FALSE(run->timed_out) << *run;
        }
        const bool distserver_failed = runs.distserver.status != 0, update_failed = runs.update.status != 0;
        // The file of the other role keeps its bytes; the mail-in file may have been delivered
        // to, the day's password file written, each by its own program.
        const std::string after = testkit::exists(s.path(target_name)) ? s.read(target_name) : "(gone)";
        // file.tem is the run's own: what a run left there is nobody's.
        const bool own_write = (target == Role::mail_in && !distserver_failed && after.starts_with(before)) ||
                               (target == Role::day_password && !update_failed) || target == Role::spool;
        // A hard link makes file.tem one of two names too.
        const bool spool_shared = slot == Role::spool || way == Way::hard_link || way == Way::another_spelling;
        const station::SpoolName spool_name = spool_shared ? station::SpoolName::other_name : station::SpoolName::own_file;
        const station::Refusal refusal = station::refusal_of(slot, target, spool_name);
        if (refusal != station::Refusal::harm && !own_write) {
          EXPECT_EQ(testkit::visible(after), testkit::visible(before)) << target_name << " changed";
        }
        // A request that is a list file names its list from the list's words: the run fails on
        // that list, not on the request.
        const bool request_as_list = (slot == Role::request && target == Role::list);
        if (refusal == station::Refusal::distserver) {
          EXPECT_TRUE(distserver_failed && (request_as_list || names_both(runs.distserver_line)))
              << runs.distserver << runs.distserver_line;
        }
        if (refusal == station::Refusal::update) {
          EXPECT_TRUE(update_failed && names_both(runs.update_line)) << runs.update << runs.update_line;
        }
        const bool errs = distserver_failed || update_failed || refusal == station::Refusal::harm;
        EXPECT_EQ(runs.check.status, errs ? 1 : 0)
            << "--- stationcheck\n" << runs.check << "--- distserver\n" << runs.distserver << runs.distserver_line
            << "\n--- update\n" << runs.update << runs.update_line;
      }
    }
  }
}

// The timer's settings of another station name that station's password files: a file of this
// station under one of those names is no password file here, and the run delivers to it.
TEST(OneFile, AnotherStationsTimerNamesNoFileOfThisOne) {
  TESTKIT_POSIX_ONLY("the log socket");
  TESTKIT_NEEDS_LOG_SOCKET();
  Station s;
  fill(s);
  fs::create_directory(s.path("other"));
  s.timer_settings("root", "STATION_DIRECTORY=" + s.path("other") + "\nPASSWORD_FILE=mail.in\nDAY_PASSWORD_FILE=JOUR.TXT\n");
  std::string line;
  const testkit::RunResult run = run_logged(s, "distserver", {"REQUEST.MSG"}, line);
  EXPECT_EQ(run.status, 0) << run << line;
  EXPECT_FALSE(names_both(line)) << line;
}

}  // namespace
}  // namespace one_file_test
