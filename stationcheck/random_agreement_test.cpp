// stationcheck against the programs on stations drawn at random: each station is a copy of
// the example in a few states drawn from a seed (owners, modes, links, FIFOs, the file
// system's marks, small disks, settings, lists, requests, two roles made one file), judged by
// stationcheck --user and then run for real by distserver, update and tncclock as the
// station's user, and once more by distserver and update where those runs went well. The check
// must say error exactly where a run fails. Every disagreement prints its seed.
//
// By hand: STATIONCHECK_AGREEMENT_STATIONS=5000 runs that many stations (default: as many as
// STATIONCHECK_AGREEMENT_SECONDS allow, 60 by default); STATIONCHECK_AGREEMENT_SEED=N replays
// station N alone.
#include <linux/fs.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "station/roles.h"
#include "stationcheck/agreement_scene.h"

namespace {

namespace fs = std::filesystem;
using namespace stationcheck_test;

using Random = std::mt19937_64;

// When in the making of a station a kind is applied: disks first (a mount hides what was
// there), marks last (a marked file takes no later change).
enum class Phase { disk, content, marks, directory_marks };

struct Kind {
  std::string name;
  Phase phase;
  std::vector<std::string> targets;  // what it changes: a station draws one kind for each
  std::function<void(Scene&)> make;
};

void own_file(Scene& c, const std::string& name, const std::string& bytes, const std::string& owner, unsigned mode) {
  fs::remove(c.station.path(name));
  c.station.write(name, bytes);
  c.station.own(c.station.path(name), owner);
  fs::permissions(c.station.path(name), fs::perms(mode));
}

void user_file(Scene& c, const std::string& name, const std::string& bytes) {
  own_file(c, name, bytes, kStationUser, 0644);
}

// Where the check errs by design although every run ends 0: the runs' messages go where the
// BBS never looks. Named here, not hidden.
void departure(Scene& c) { c.runs_into_nowhere = true; }

// A mark on a file of the station, made for it if missing; a link or a FIFO keeps no marks of
// its own, and stays as it is.
void mark(Scene& c, const std::string& name, int flag) {
  const fs::file_status status = fs::symlink_status(c.station.path(name));
  if (!fs::exists(status)) user_file(c, name, "");
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) return;
  EXPECT_TRUE(c.mark(name, flag)) << name << ": chattr needs a file system that keeps such marks (ext4)";
}

const std::string kMail = "SP LA1AB < LA1B\r\nOld\r\nOld body\r\n";

std::string octal(unsigned mode) {
  std::ostringstream text;
  text << "0" << std::oct << mode;
  return text.str();
}

// Two roles of the station made one file: the name of `slot` leads to the file of `target`.
using station::Role;

const std::vector<std::pair<Role, std::string>> kRoleNames = {
    {Role::settings, "INIT.SRV"},      {Role::mail_in, "MAIL.IN"},   {Role::list, "DXNEWS.DAT"},
    {Role::request, kRequest},         {Role::spool, "file.tem"},    {Role::password_source, "MOTPAS.TXT"},
    {Role::day_password, "MOTDEPASSEDUJOUR.TXT"},
};

enum class Way { symbolic_link, link_to_another_spelling, hard_link, hard_link_respelled, named };

// Another spelling to DOS: the first letter's case turned.
std::string respelled(std::string name) {
  const char first = name[0];
  name[0] = static_cast<char>(first >= 'a' && first <= 'z' ? first - ('a' - 'A') : first + ('a' - 'A'));
  return name;
}

// What else a kind on `slot` in `way` changes: the settings text, or the day's file's place,
// which the kinds of those targets would change under it.
std::vector<std::string> one_file_targets(Role slot, const std::string& name, Way way) {
  std::vector<std::string> targets = {name};
  if (slot == Role::settings) targets.insert(targets.end(), {"line 14", "line 1", "disk"});
  if (slot == Role::mail_in && way == Way::named) targets.insert(targets.end(), {"line 14", "disk"});
  if (slot == Role::day_password) targets.push_back("disk");
  return targets;
}

// Files a run makes: a hard link to one needs it there first.
void make_if_missing(Scene& c, const std::string& name) {
  if (fs::exists(fs::symlink_status(c.station.path(name)))) return;
  if (name == "MAIL.IN") user_file(c, name, kMail);
  if (name == "file.tem") user_file(c, name, "LEFTOVER\r\n");
  if (name == "MOTDEPASSEDUJOUR.TXT") user_file(c, name, "yesterday\r\n");
}

void hard_link(Scene& c, const std::string& to, const std::string& from, const std::string& as) {
  make_if_missing(c, to);
  // A target another kind removed, or made a directory (which takes no second name), leaves
  // nothing to share.
  const fs::file_status there = fs::symlink_status(c.station.path(to));
  if (!fs::exists(there) || fs::is_directory(there)) return;
  fs::remove(c.station.path(from));
  fs::remove(c.station.path(as));
  fs::create_hard_link(c.station.path(to), c.station.path(as));
}

// Makes the name of `slot` lead to `to` in `way`; false where the way has no name to give.
bool one_file(Scene& c, Role slot, const std::string& from, const std::string& to, Way way) {
  switch (way) {
    case Way::symbolic_link: make_symlink(c.station, to, from); return true;
    case Way::link_to_another_spelling: make_symlink(c.station, respelled(to), from); return true;
    case Way::hard_link: hard_link(c, to, from, from); return true;
    case Way::hard_link_respelled: hard_link(c, to, from, respelled(from)); return true;
    case Way::named:
      switch (slot) {
        case Role::mail_in: mail_in_named(c.station, respelled(to)); return true;
        case Role::request: c.request = respelled(to); return true;
        case Role::password_source: c.password_file = respelled(to); return true;
        case Role::day_password: c.day_password_file = respelled(to); return true;
        default: return false;
      }
  }
  return false;
}

std::string way_words(Way way) {
  switch (way) {
    case Way::symbolic_link: return " a symbolic link to ";
    case Way::link_to_another_spelling: return " a symbolic link to another spelling of ";
    case Way::hard_link: return " a second name of ";
    case Way::hard_link_respelled: return " respelled, a second name of ";
    case Way::named: return " named as another spelling of ";
  }
  return "";
}

// Every pair of roles one file, in every way.
void add_one_file_kinds(std::vector<Kind>& all) {
  for (const auto& [slot, from] : kRoleNames) {
    for (const auto& [target, to] : kRoleNames) {
      if (slot == target) continue;
      for (Way way : {Way::symbolic_link, Way::link_to_another_spelling, Way::hard_link, Way::hard_link_respelled,
                      Way::named}) {
        const bool named = way == Way::named;
        if (named && slot != Role::mail_in && slot != Role::request && slot != Role::password_source &&
            slot != Role::day_password) {
          continue;
        }
        all.push_back({from + way_words(way) + to, Phase::content, one_file_targets(slot, from, way),
                       [slot, from, to, way](Scene& c) { one_file(c, slot, from, to, way); }});
      }
    }
  }
}

std::vector<Kind> kinds() {
  std::vector<Kind> all;
  // `target`: what the kind changes, one kind for each in a station.
  auto add = [&](std::string target, std::string name, Phase phase, std::function<void(Scene&)> make) {
    all.push_back({std::move(name), phase, {std::move(target)}, std::move(make)});
  };
  // Owners and modes.
  for (unsigned mode : {0755u, 01777u, 0733u}) {
    add(".", "station directory root's, mode " + octal(mode), Phase::content, [mode](Scene& c) {
      c.station.own(c.station.dir(), "root");
      fs::permissions(c.station.dir(), fs::perms(mode));
    });
  }
  for (const std::string name : {"INIT.SRV", "DXNEWS.DAT", "REQUEST.MSG", "MOTPAS.TXT"}) {
    for (unsigned mode : {0600u, 0644u}) {
      add(name, name + " root's, mode " + octal(mode), Phase::content,
          [name, mode](Scene& c) { own_file(c, name, c.station.read(name), "root", mode); });
    }
  }
  for (const std::string& owner : {std::string("root"), kStationUser}) {
    for (unsigned mode : {0644u, 0602u, 0666u, 0200u, 0444u}) {
      add("MAIL.IN", "MAIL.IN " + owner + "'s, mode " + octal(mode), Phase::content,
          [owner, mode](Scene& c) { own_file(c, "MAIL.IN", kMail, owner, mode); });
      add("MOTDEPASSEDUJOUR.TXT", "day's password file " + owner + "'s, mode " + octal(mode), Phase::content,
          [owner, mode](Scene& c) { own_file(c, "MOTDEPASSEDUJOUR.TXT", "x\r\n", owner, mode); });
      add("file.tem", "file.tem left over, " + owner + "'s, mode " + octal(mode), Phase::content,
          [owner, mode](Scene& c) { own_file(c, "file.tem", "left\r\n", owner, mode); });
    }
  }
  // The mail-in file's end.
  add("MAIL.IN", "MAIL.IN ending without a line end", Phase::content, [](Scene& c) { user_file(c, "MAIL.IN", "SP X < Y\r\nA\r\nno end"); });
  add("MAIL.IN", "MAIL.IN with an end-of-file mark at its end", Phase::content,
      [](Scene& c) { user_file(c, "MAIL.IN", kMail + "\x1a"); });
  add("MAIL.IN", "MAIL.IN with an end-of-file mark far from its end", Phase::content,
      [](Scene& c) { user_file(c, "MAIL.IN", kMail + "\x1a" + std::string(300, 'z') + "\r\n"); });
  // Links and FIFOs, of the kinds no two roles share.
  add("MAIL.IN", "MAIL.IN a symbolic link that loops", Phase::content, [](Scene& c) { make_symlink(c.station, "MAIL.IN", "MAIL.IN"); });
  add("MAIL.IN", "MAIL.IN a symbolic link to a file not made yet", Phase::content,
      [](Scene& c) { make_symlink(c.station, "BBS.IN", "MAIL.IN"); });
  add("MAIL.IN", "MAIL.IN a symbolic link into a missing directory", Phase::content,
      [](Scene& c) { make_symlink(c.station, "gone/MAIL.IN", "MAIL.IN"); });
  add("file.tem", "file.tem a symbolic link that loops", Phase::content, [](Scene& c) { make_symlink(c.station, "file.tem", "file.tem"); });
  add("file.tem", "file.tem a directory", Phase::content, [](Scene& c) {
    fs::remove(c.station.path("file.tem"));  // what a link to it made for itself
    fs::create_directory(c.station.path("file.tem"));
  });
  add("MOTDEPASSEDUJOUR.TXT", "day's password file a symbolic link that loops", Phase::content,
      [](Scene& c) { make_symlink(c.station, "MOTDEPASSEDUJOUR.TXT", "MOTDEPASSEDUJOUR.TXT"); });
  add("MOTDEPASSEDUJOUR.TXT", "day's password file a symbolic link to a file not made yet", Phase::content,
      [](Scene& c) { make_symlink(c.station, "JOUR.TXT", "MOTDEPASSEDUJOUR.TXT"); });
  add("MOTDEPASSEDUJOUR.TXT", "day's password file a FIFO", Phase::content, [](Scene& c) {
    fs::remove(c.station.path("MOTDEPASSEDUJOUR.TXT"));
    ASSERT_EQ(::mkfifo(c.station.path("MOTDEPASSEDUJOUR.TXT").c_str(), 0600), 0);
  });
  add("OTHER.DAT", "a list no request names a FIFO", Phase::content,
      [](Scene& c) { ASSERT_EQ(::mkfifo(c.station.path("OTHER.DAT").c_str(), 0644), 0); });
  add("OTHER.DAT", "a list no request names a symbolic link that loops", Phase::content,
      [](Scene& c) { make_symlink(c.station, "OTHER.DAT", "OTHER.DAT"); });
  add("DXNEWS.DAT", "the list a symbolic link to the null device", Phase::content,
      [](Scene& c) { make_symlink(c.station, "/dev/null", "DXNEWS.DAT"); });
  add("MOTPAS.TXT", "the password source a symbolic link to the null device", Phase::content,
      [](Scene& c) { make_symlink(c.station, "/dev/null", "MOTPAS.TXT"); });
  add("DXNEWS.DAT", "the list a symbolic link that loops", Phase::content, [](Scene& c) { make_symlink(c.station, "DXNEWS.DAT", "DXNEWS.DAT"); });
  // The file system's marks.
  for (const std::string name : {"file.tem", "MAIL.IN", "MOTDEPASSEDUJOUR.TXT", "."}) {
    const Phase phase = name == "." ? Phase::directory_marks : Phase::marks;
    add(name + " mark", name + " append-only (chattr +a)", phase, [name](Scene& c) { mark(c, name, FS_APPEND_FL); });
    add(name + " mark", name + " immutable (chattr +i)", phase, [name](Scene& c) { mark(c, name, FS_IMMUTABLE_FL); });
  }
  // Room.
  for (int blocks : {0, 1, 4}) {
    add("disk", "MAIL.IN on a disk of its own with " + std::to_string(blocks) + " blocks left", Phase::disk, [blocks](Scene& c) {
      ASSERT_TRUE(c.mount_small_disk("disk", "size=128k")) << "a tmpfs of this test's own";
      c.station.replace("INIT.SRV", "MAIL.IN ", "disk/MAIL.IN ");
      fill(c.station, "disk/filler");
      leave_room(c.station, "disk/filler", static_cast<std::uintmax_t>(blocks));
    });
  }
  add("disk", "MAIL.IN a symbolic link into a full disk", Phase::disk, [](Scene& c) {
    ASSERT_TRUE(c.mount_small_disk("disk", "size=64k")) << "a tmpfs of this test's own";
    fill(c.station, "disk/filler");
    make_symlink(c.station, "disk/MAIL.IN", "MAIL.IN");
  });
  add("disk", "the day's password file on a full disk", Phase::disk, [](Scene& c) {
    day_file_on_small_disk(c, "size=64k");
    fill(c.station, "disk/filler");
  });
  for (int inodes : {2, 3, 4}) {
    add("disk", "the day's password file on a disk of " + std::to_string(inodes) + " inodes", Phase::disk,
        [inodes](Scene& c) { day_file_on_small_disk(c, "size=1m,nr_inodes=" + std::to_string(inodes)); });
  }
  // Settings.
  add("line 14", "a settings line lost before line 14 (departure: a mail-in path of another host)", Phase::content, [](Scene& c) {
    c.station.replace("INIT.SRV", "JO59JW\r\n\r\n", "JO59JW\r\n");
    departure(c);
  });
  add("line 14", "two settings lines added before line 14", Phase::content,
      [](Scene& c) { c.station.replace("INIT.SRV", "Sysop: LA1B\r\n", "5\r\n6\r\nSysop: LA1B\r\n"); });
  add("line 14", "settings line 14's word cut at 79 characters", Phase::content, [](Scene& c) {
    c.station.replace("INIT.SRV", "MAIL.IN          imported", "MAIL.IN" + std::string(100, 'Y'));
    departure(c);
  });
  add("line 14", "a long remark after settings line 14's word", Phase::content,
      [](Scene& c) { c.station.replace("INIT.SRV", "imported", "imported" + std::string(200, '-')); });
  add("line 1", "an empty BBS call (departure: every copy without a sender)", Phase::content, [](Scene& c) {
    c.station.replace("INIT.SRV", "LA1B.#SOR.NOR.EU", ".#SOR.NOR.EU");
    departure(c);
  });
  // Lists and requests.
  add("DXNEWS.DAT", "the list missing", Phase::content, [](Scene& c) { fs::remove(c.station.path("DXNEWS.DAT")); });
  add("DXNEWS.DAT", "the list empty", Phase::content, [](Scene& c) { user_file(c, "DXNEWS.DAT", ""); });
  add("REQUEST.MSG", "the request to a list that is missing", Phase::content,
      [](Scene& c) { user_file(c, kRequest, "SP NOLIST < LA9XYZ\r\nNews\r\nHello\r\n"); });
  add("REQUEST.MSG", "the request with a body of 100 000 bytes", Phase::content, [](Scene& c) {
    user_file(c, kRequest, "SP DXNEWS < LA9XYZ\r\nNews\r\n" + std::string(100000, 'b') + "\r\n");
  });
  add("MOTPAS.TXT", "the password source missing", Phase::content, [](Scene& c) { fs::remove(c.station.path("MOTPAS.TXT")); });
  add("COM1", "COM1 closed to the station user", Phase::content, [](Scene& c) { ::chmod(c.com1.device().c_str(), 0600); });
  add_one_file_kinds(all);
  return all;
}

std::optional<std::uint64_t> number_from(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

// One station from `seed`: one to three kinds, each at most once.
std::vector<const Kind*> draw(const std::vector<Kind>& all, std::uint64_t seed) {
  Random random(seed);
  std::vector<const Kind*> chosen;
  const int count = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < count; ++i) {
    const Kind* kind = &all[random() % all.size()];
    auto shares_a_target = [&](const Kind* other) {
      return std::ranges::any_of(other->targets, [&](const std::string& target) {
        return std::ranges::find(kind->targets, target) != kind->targets.end();
      });
    };
    if (std::ranges::none_of(chosen, shares_a_target)) {
      chosen.push_back(kind);
    }
  }
  std::ranges::stable_sort(chosen, {}, [](const Kind* kind) { return kind->phase; });
  return chosen;
}

std::string shown(const std::vector<const Kind*>& chosen, const Runs& runs, const std::optional<Runs>& next) {
  std::ostringstream text;
  for (const Kind* kind : chosen) text << "  - " << kind->name << "\n";
  text << "--- stationcheck\n" << runs.check;
  for (const auto& [program, result] : runs.program) text << "--- " << program_name(program) << "\n" << result;
  if (next) {
    for (const auto& [program, result] : next->program) text << "--- " << program_name(program) << ", next run\n" << result;
  }
  return text.str();
}

// Where update writes the day's password into a list or the request, neither of which it can
// know, it harms a file without failing: the check errs although no run does. A departure,
// named in the disagreement's words, not hidden.
bool day_file_is_list_or_request(const Scene& c) {
  auto same_to_dos = [](std::string a, std::string b) {
    for (std::string* name : {&a, &b}) {
      for (char& letter : *name) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    return a == b;
  };
  // Names as DOS finds them in the station directory, without regard to case.
  auto found = [&](const std::string& name) {
    for (const auto& entry : fs::directory_iterator(c.station.dir())) {
      if (same_to_dos(entry.path().filename().string(), name)) return entry.path().string();
    }
    return c.station.path(name);
  };
  const std::vector<std::string> others = {"DXNEWS.DAT", c.request};
  const std::string day_path = found(c.day_password_file);
  struct stat day {};
  if (::stat(day_path.c_str(), &day) != 0) {
    // A link to nothing that update writes through makes the file under another spelling of
    // the list's or the request's name.
    std::error_code error;
    const fs::path target = fs::read_symlink(day_path, error);
    return !error && std::ranges::any_of(others, [&](const std::string& name) {
      return same_to_dos(target.string(), name);
    });
  }
  return std::ranges::any_of(others, [&](const std::string& name) {
    struct stat other {};
    return ::stat(found(name).c_str(), &other) == 0 && other.st_dev == day.st_dev && other.st_ino == day.st_ino;
  });
}

// Whether the station from `seed` is judged as its runs go; says why not.
bool agrees(Programs& programs, const std::vector<Kind>& all, std::uint64_t seed) {
  const std::vector<const Kind*> chosen = draw(all, seed);
  Scene scene;
  const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
  for (const Kind* kind : chosen) {
    const int failures = result.total_part_count();
    try {
      kind->make(scene);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    if (result.total_part_count() > failures) {
      ADD_FAILURE() << "seed " << seed << ": the station could not be made\n" << kind->name;
      return false;
    }
  }
  if (day_file_is_list_or_request(scene)) scene.harms_a_file = true;
  const Runs runs = run_both_ways(programs, scene);
  bool any_failed = false;
  for (const auto& [program, result] : runs.program) any_failed = any_failed || failed(program, result);
  // The station's next message and next night find what these runs left: a station whose
  // first runs go well may still be one on which every later run fails.
  std::optional<Runs> next;
  if (!any_failed) {
    next.emplace();
    next->program[Program::distserver] = run_distserver(programs, scene);
    next->program[Program::update] = run_update(programs, scene);
    for (const auto& [program, result] : next->program) any_failed = any_failed || failed(program, result);
  }
  const int expected = any_failed || scene.runs_into_nowhere || scene.harms_a_file ? 1 : 0;
  if (runs.check.status == expected) return true;
  ADD_FAILURE() << "seed " << seed << " (replay: STATIONCHECK_AGREEMENT_SEED=" << seed << "): the check ends "
                << runs.check.status << ", the runs " << (any_failed ? "fail" : "succeed")
                << (scene.harms_a_file ? " (departure: update writes the day's password into a list or the request)"
                                       : "")
                << "\n"
                << shown(chosen, runs, next);
  return false;
}

TEST(RandomAgreement, TheCheckSaysErrorExactlyWhenARunFails) {
  if (testkit::windows_programs()) GTEST_SKIP() << "another user, file modes, marks and mounts: POSIX only";
  const std::vector<Kind> all = kinds();
  Programs programs;
  if (auto seed = number_from("STATIONCHECK_AGREEMENT_SEED")) {
    EXPECT_TRUE(agrees(programs, all, *seed));
    return;
  }
  const std::uint64_t first = std::random_device{}();
  const auto stations = number_from("STATIONCHECK_AGREEMENT_STATIONS");
  const auto seconds = std::chrono::seconds(number_from("STATIONCHECK_AGREEMENT_SECONDS").value_or(60));
  const auto end = std::chrono::steady_clock::now() + seconds;
  std::uint64_t judged = 0;
  int disagreements = 0;
  for (std::uint64_t seed = first; stations ? judged < *stations : std::chrono::steady_clock::now() < end; ++seed) {
    if (!agrees(programs, all, seed) && ++disagreements >= 10) break;  // enough to go on with
    ++judged;
  }
  std::printf("%llu stations judged, seeds from %llu\n", static_cast<unsigned long long>(judged),
              static_cast<unsigned long long>(first));
}

}  // namespace
