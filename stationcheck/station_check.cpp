/*
 * Runs the station's checks one after another and gathers what they say in one Findings, which
 * check_station returns. The order carries data: the settings give the mail-in path that the later
 * checks of mail, room, requests and roles take, one reading of the directory's names serves the
 * lists, the password files and the roles, and the password check hands on the names update uses.
 * Whether the station directory passes its own check decides if the lock and the lists are looked
 * at.
 */
#include "station_check.h"


#include "distserver/needs.h"
#include "dos/directory.h"
#include "list_check.h"
#include "mail_in_check.h"
#include "need_check.h"
#include "password_check.h"
#include "port_check.h"
#include "request_check.h"
#include "role_check.h"
#include "room_check.h"
#include "settings_check.h"
#include "spool_check.h"
#include "station_names.h"

namespace stationcheck {
namespace {

// Root may read and write every file, so a check as root says nothing of the station's user.
void check_judged_user(const dos::HostUser& user, bool user_named, Findings& findings) {
  if (!user.refused_nothing || user_named) return;
  findings.warning("stationcheck", "checked as " + user.name + ", whom no file mode refuses: what the station's "
                                   "own user may read and write is not judged; name that user with --user NAME");
}

std::string here() {
  dos::Result<std::string> path = dos::current_directory();
  return path.ok() ? *path : std::string(".");
}

// Who has the station directory, and the one line that gives it to the judged user.
void name_the_mend(const std::string& directory, Findings& findings) {
  std::string access = dos::access_text(".");
  std::string mend = dos::access_mend(directory);
  // Without a line that would help, nothing is said here: the caller has reported the fault
  // itself.
  if (mend.empty()) return;
  findings.warning(directory, "the station directory is " + (access.empty() ? std::string("not this user's") : access) +
                                  "; to give it to this user: " + mend);
}

// The station directory as every distserver run takes it first: it locks the directory, then
// makes file.tem in it.
bool check_station_directory(const std::string& directory, Findings& findings) {
  const Verdict lock = judge(distserver::kLockStep, distserver::kStationDirectory, "distserver");
  if (report(lock, directory, "every distserver run ends with status 1, as it cannot lock the station directory",
             findings)) {
    return true;
  }
  name_the_mend(directory, findings);
  return false;
}

}  // namespace

std::string station_heading(const std::string& directory, const dos::HostUser& user) {
  return "Station " + directory + ", checked as user " + user.name + (user.ids.empty() ? "" : " (" + user.ids + ")");
}

Findings check_station(const dos::HostUser& user, bool user_named, const std::vector<std::string>& requests) {
  Findings findings;
  const std::string directory = here();
  check_judged_user(user, user_named, findings);
  const bool usable = check_station_directory(directory, findings);
  auto mail_in = check_settings(findings);
  if (mail_in) check_mail_in(*mail_in, findings);
  // With an unusable directory the lock is not tried, and check_spool_file is told of no run.
  bool run_in_progress = usable && check_station_lock(findings);
  const StationNames station = read_station_names();
  if (usable) check_lists(station, findings, requested_list_files(requests));
  // The spool file is checked whether or not the directory is usable, as the call stands left of
  // the &&. The mend is named here for a usable directory alone: for another one
  // check_station_directory has named it, and it would be said twice.
  if (!check_spool_file(run_in_progress, findings) && usable) name_the_mend(directory, findings);
  check_room(mail_in ? mail_in->path : std::string(), !requests.empty(), findings);
  check_requests(requests, mail_in, findings);
  const UpdateNames update = check_password_files(user.name, station, findings);
  check_roles(mail_in, requests, station, update, findings);
  check_ports(findings);
  return findings;
}

}  // namespace stationcheck
