#include "station_check.h"

#include "list_check.h"
#include "mail_in_check.h"
#include "password_check.h"
#include "port_check.h"
#include "settings_check.h"
#include "spool_check.h"

namespace stationcheck {

Findings check_station() {
  Findings findings;
  if (auto mail_in = check_settings(findings)) check_mail_in(*mail_in, findings);
  bool run_in_progress = check_station_lock(findings);
  check_lists(findings);
  check_spool_file(run_in_progress, findings);
  check_password_files(findings);
  check_ports(findings);
  return findings;
}

}  // namespace stationcheck
