// Request messages checked as distserver would read them, before the BBS hands them over: the
// list each addresses, its sender, its route lines, and the room its copies take.
#pragma once

#include <string>
#include <vector>

#include "finding.h"

namespace stationcheck {

// `paths` as distserver is given them; `mail_in_path` from INIT.SRV, empty when it has none.
void check_requests(const std::vector<std::string>& paths, const std::string& mail_in_path, Findings& findings);

}  // namespace stationcheck
