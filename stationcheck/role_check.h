// The station's files in their roles, as the programs will find them: no file plays two roles,
// under whatever names (a link, a second name, another spelling, a settings line that names a
// file the station already uses).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "finding.h"
#include "settings_check.h"
#include "station_names.h"
#include "update_names.h"

namespace stationcheck {

// `mail_in` from INIT.SRV, `requests` as distserver is given them, `station` the station
// directory's names, `update` as the timer gives them: an error for every two roles that are
// one file, saying which run refuses it, or what a run would write into it.
void check_roles(const std::optional<MailInSetting>& mail_in, const std::vector<std::string>& requests,
                 const StationNames& station, const UpdateNames& update, Findings& findings);

}  // namespace stationcheck
