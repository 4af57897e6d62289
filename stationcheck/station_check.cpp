#include "station_check.h"

#include "list_check.h"
#include "mail_in_check.h"
#include "password_check.h"
#include "port_check.h"
#include "settings_check.h"
#include "spool_check.h"

namespace stationcheck {
namespace {

// Root may read and write every file, so a check as root says nothing of the station's user.
void check_judged_user(const dos::HostUser& user, bool user_named, Findings& findings) {
  if (!user.refused_nothing || user_named) return;
  findings.warning("stationcheck", "checked as " + user.name + ", whom no file mode refuses: what the station's "
                                   "own user may read and write is not judged; name that user with --user NAME");
}

}  // namespace

std::string station_heading(const std::string& directory, const dos::HostUser& user) {
  return "Station " + directory + ", checked as user " + user.name + (user.ids.empty() ? "" : " (" + user.ids + ")");
}

Findings check_station(const dos::HostUser& user, bool user_named) {
  Findings findings;
  check_judged_user(user, user_named, findings);
  if (auto mail_in = check_settings(findings)) check_mail_in(*mail_in, findings);
  bool run_in_progress = check_station_lock(findings);
  check_lists(findings);
  check_spool_file(run_in_progress, findings);
  check_password_files(user.name, findings);
  check_ports(findings);
  return findings;
}

}  // namespace stationcheck
