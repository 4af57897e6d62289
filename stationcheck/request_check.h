// Request messages checked as distserver would read them, before the BBS hands them over: the
// list each addresses, its sender, its route lines, and the room its copies take.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "finding.h"
#include "settings_check.h"

namespace stationcheck {

// The list files that the requests at `paths` name, as found in the station directory; none
// when no request is at hand.
std::optional<std::vector<std::string>> requested_list_files(const std::vector<std::string>& paths);

// `paths` as distserver is given them; `settings` from INIT.SRV, none when it gives no mail-in path.
void check_requests(const std::vector<std::string>& paths, const std::optional<MailInSetting>& settings,
                    Findings& findings);

}  // namespace stationcheck
