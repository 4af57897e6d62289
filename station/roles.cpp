#include "roles.h"

#include <algorithm>
#include <utility>

#include "dos/file_status.h"
#include "names.h"

namespace station {

std::string_view role_words(Role role) {
  switch (role) {
    case Role::settings: return kSettingsFile;
    case Role::mail_in: return "the mail-in file";
    case Role::list: return "a list file";
    case Role::request: return "the request";
    case Role::spool: return kSpoolFile;
    case Role::password_source: return "the password source";
    case Role::day_password: return "the day's password file";
  }
  return "a station file";
}

std::string_view harm_words(Role a, Role b) {
  auto either = [&](Role role) { return a == role || b == role; };
  if (either(Role::day_password)) return "update would write the day's password into it every night";
  return "a run would write into it";
}

namespace {

bool distserver_touches(Role role) {
  return role == Role::settings || role == Role::mail_in || role == Role::list || role == Role::request ||
         role == Role::spool;
}

bool update_touches(Role role) { return role == Role::password_source || role == Role::day_password; }

// update finds INIT.SRV and the mail-in file it names, beside its own two; distserver finds
// the password files, beside its own.
bool update_knows(Role role) { return update_touches(role) || role == Role::settings || role == Role::mail_in; }

Refusal with_spool(Role other, SpoolName spool) {
  // Known before anything is made: a name of file.tem that leads there is refused.
  if (other != Role::list) return Refusal::distserver;
  // A name that a run removes leaves the list as it was; a list that is the file the run spools
  // into is refused as its own.
  return spool == SpoolName::other_name ? Refusal::none : Refusal::distserver;
}

}  // namespace

Refusal refusal_of(Role a, Role b, SpoolName spool) {
  if (a == b) return Refusal::none;
  if (a == Role::spool) return with_spool(b, spool);
  if (b == Role::spool) return with_spool(a, spool);
  // distserver refuses, but update, which knows no list and no request, writes the day's
  // password into it every night.
  auto list_or_request = [](Role role) { return role == Role::list || role == Role::request; };
  if ((a == Role::day_password && list_or_request(b)) || (b == Role::day_password && list_or_request(a))) {
    return Refusal::harm;
  }
  if ((update_touches(a) && update_knows(b)) || (update_touches(b) && update_knows(a))) return Refusal::update;
  return distserver_touches(a) || distserver_touches(b) ? Refusal::distserver : Refusal::none;
}

namespace {

// A fixed name is its own role's words; any other name says its role after it.
std::string shown(const RoleFile& file) {
  const std::string_view words = role_words(file.role);
  if (dos::same_file_name(file.name, words)) return file.name;
  return file.name + " (" + std::string(words) + ")";
}

}  // namespace

std::string one_file_text(const RoleFile& file, const RoleFile& other) {
  return shown(file) + " is another name of " + shown(other);
}

dos::Result<dos::FileIdentity> identify_led_to(std::string_view name) {
  dos::Result<dos::FileIdentity> identity = dos::identify(name);
  std::string target;
  if (identity.ok() || dos::link_end(name, target) != dos::LinkEnd::dangling || target == name) return identity;
  return dos::identify(target);
}

namespace {

constexpr int kHopsMax = 40;

std::string from_here(std::string name) {
  std::string_view rest = name;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return std::string(rest);
}

}  // namespace

std::vector<std::string> names_on_the_way(std::string_view name) {
  std::vector<std::string> names = {from_here(std::string(name))};
  std::string target;
  for (int hop = 0; hop < kHopsMax && dos::link_hop(names.back(), target); ++hop) {
    target = from_here(target);
    if (std::ranges::any_of(names, [&](const std::string& met) { return dos::same_file_name(met, target); })) break;
    names.push_back(target);
  }
  return names;
}

namespace {

// Whether `name` stands for something under that very spelling.
bool there_as_written(const std::string& name) {
  std::string target;
  return from_here(dos::find_name(name)) == name && (dos::link_hop(name, target) || dos::identify(name).ok());
}

// The names a file written through `name` goes by as the host follows links, as written; the
// last stands for nothing where `ends_in_nothing` is set (the host makes the file so).
std::vector<std::string> host_way(const std::string& name, bool& ends_in_nothing) {
  std::vector<std::string> way = {name};
  std::string target;
  for (int hop = 0; hop < kHopsMax; ++hop) {
    ends_in_nothing = !there_as_written(way.back());
    if (ends_in_nothing || !dos::link_hop(way.back(), target)) return way;
    way.push_back(from_here(target));
  }
  return way;
}

// Where a file written through `path` is made: its name found as DOS finds it, then each link
// followed as the host follows it, to the first name that stands for nothing.
std::string made_at(std::string_view path) {
  bool made = false;
  std::vector<std::string> way = host_way(from_here(dos::find_name(path)), made);
  return way.back();
}

// Whether a run that writes through `path`, once the file `made` is made, reaches it: it finds
// `path` as DOS finds names and the host follows its links as written; a link to nothing it
// takes, as DOS would, for the file that a name differing in case alone stands for.
bool reaches(std::string_view path, const std::string& made) {
  bool ends_in_nothing = false;
  std::vector<std::string> way = host_way(from_here(dos::find_name(path)), ends_in_nothing);
  if (std::ranges::find(way, made) != way.end()) return true;
  if (!ends_in_nothing) return false;
  if (dos::same_file_name(way.back(), made)) return true;
  const std::string found = from_here(dos::find_name(way.back()));
  if (found == way.back()) return false;
  way = host_way(found, ends_in_nothing);
  return std::ranges::find(way, made) != way.end();
}

}  // namespace

bool made_as_one(std::string_view a, std::string_view b) {
  return reaches(b, made_at(a)) || reaches(a, made_at(b));
}

bool leads_through(std::string_view path, std::string_view name) {
  return std::ranges::any_of(names_on_the_way(path),
                             [&](const std::string& met) { return dos::same_file_name(met, name); });
}

std::optional<RoleFile> RunFiles::take(RoleFile file) {
  std::optional<RoleFile> other = other_than(file.role, file.identity);
  add(std::move(file));
  return other;
}

std::optional<RoleFile> RunFiles::other_than(Role role, const dos::FileIdentity& identity) const {
  for (const RoleFile& taken : taken_) {
    if (taken.role != role && taken.identity == identity) return taken;
  }
  return std::nullopt;
}

std::optional<RoleFile> RunFiles::made_as_one_with(Role role, std::string_view name, bool through_link) const {
  for (const auto& [unmade, is_link] : unmade_) {
    if (unmade.role == role) continue;
    if (dos::same_file_name(from_here(std::string(name)), from_here(unmade.name))) return unmade;
    if ((through_link || is_link) && made_as_one(name, unmade.name)) return unmade;
  }
  return std::nullopt;
}

}  // namespace station
