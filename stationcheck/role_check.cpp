#include "role_check.h"

#include <system_error>

#include "dos/files.h"
#include "list_check.h"
#include "station/names.h"
#include "station/roles.h"

namespace stationcheck {
namespace {

using station::Refusal;
using station::Role;

std::vector<station::RoleFile> station_files(const std::optional<MailInSetting>& mail_in,
                                             const std::vector<std::string>& requests, const StationNames& station,
                                             const UpdateNames& update) {
  std::vector<station::RoleFile> files;
  auto add = [&](Role role, const std::string& name) {
    if (name.empty()) return;
    // update and distserver write through a link to nothing, as the programs look names up;
    // file.tem's is removed.
    dos::Result<dos::FileIdentity> identity =
        role == Role::day_password || role == Role::mail_in ? station::identify_led_to(name) : dos::identify(name);
    if (identity.ok()) {
      files.push_back({role, dos::find_name(name), *identity});
    }
  };
  add(Role::settings, std::string(station::kSettingsFile));
  if (mail_in) add(Role::mail_in, mail_in->path);
  for (const std::string& list : list_files(station)) add(Role::list, list);  // an unreadable directory: the list check says so
  for (const std::string& request : requests) add(Role::request, request);
  add(Role::spool, std::string(station::kSpoolFile));
  // Another spelling of file.tem beside it is the spool file of every run after the next,
  // which takes the name found away.
  const std::string found_spool = dos::find_name(station::kSpoolFile);
  if (station.ok()) {
    for (const std::string& name : *station) {
      if (name != found_spool && dos::same_file_name(name, station::kSpoolFile)) add(Role::spool, name);
    }
  }
  add(Role::password_source, update.source);
  add(Role::day_password, update.destination);
  return files;
}

std::string consequence(Role a, Role b, station::SpoolName spool) {
  switch (station::refusal_of(a, b, spool)) {
    case Refusal::distserver: return "every distserver run refuses it and ends with status 1, writing nothing";
    case Refusal::update: return "every update run refuses it (\"sourcename non trouve\", status 1), writing nothing";
    case Refusal::harm: return std::string(station::harm_words(a, b));
    case Refusal::none: break;
  }
  return {};
}

// The mail-in check names a mail-in path that leads to INIT.SRV or file.tem.
bool said_by_mail_in_check(Role a, Role b) {
  return (a == Role::mail_in || b == Role::mail_in) &&
         (a == Role::settings || b == Role::settings || a == Role::spool || b == Role::spool);
}

// The day's password file, not there yet, and the mail-in file not there yet or file.tem
// (which every distserver run makes anew), that the first run to make one makes one file.
void check_unmade(const std::optional<MailInSetting>& mail_in, const UpdateNames& update, Findings& findings) {
  if (update.destination.empty() || station::identify_led_to(update.destination).ok()) return;
  const station::RoleFile day{Role::day_password, update.destination, {}};
  if (mail_in && !mail_in->path.empty() && !dos::identify(mail_in->path).ok() &&
      station::made_as_one(update.destination, mail_in->path)) {
    findings.error(day.name, station::one_file_text(day, {Role::mail_in, mail_in->path, {}}) +
                                 ": whichever comes first would make the other's file, so every distserver and "
                                 "update run refuses it and ends with status 1, writing nothing");
  }
  const std::string spool(station::kSpoolFile);
  if (station::leads_through(update.destination, spool)) {
    findings.error(day.name, station::one_file_text(day, {Role::spool, spool, {}}) +
                                 ": once update has written the day's password there, every distserver run refuses "
                                 "it and ends with status 1, writing nothing");
  }
}

}  // namespace

void check_roles(const std::optional<MailInSetting>& mail_in, const std::vector<std::string>& requests,
                 const StationNames& station, const UpdateNames& update, Findings& findings) {
  check_unmade(mail_in, update, findings);
  const std::vector<station::RoleFile> files = station_files(mail_in, requests, station, update);
  const station::SpoolName spool = dos::entry_kind(station::kSpoolFile) == dos::EntryKind::lone_file
                                       ? station::SpoolName::own_file
                                       : station::SpoolName::other_name;
  for (std::size_t later = 1; later < files.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      const station::RoleFile& file = files[later];
      const station::RoleFile& other = files[earlier];
      if (file.identity != other.identity || said_by_mail_in_check(file.role, other.role)) continue;
      // The spelling of file.tem that the next run leaves is the spool file of the runs after it.
      auto left_for_later = [&](const station::RoleFile& f) {
        return f.role == Role::spool && f.name != dos::find_name(station::kSpoolFile);
      };
      const bool later_runs = left_for_later(file) || left_for_later(other);
      std::string then = consequence(file.role, other.role, later_runs ? station::SpoolName::own_file : spool);
      if (then.empty()) continue;
      if (later_runs) {
        then = "once the next distserver run has taken " + std::string(station::kSpoolFile) + " away, " + then;
      }
      findings.error(file.name, station::one_file_text(file, other) + ": " + then);
    }
  }
}

}  // namespace stationcheck
