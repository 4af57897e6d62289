// A station checked as its programs will find it, changing nothing: the settings, the mail-in
// file, the lists, the traces of runs, the password files, the serial ports.
#pragma once

#include <string>
#include <vector>

#include "dos/host_user.h"
#include "finding.h"

namespace stationcheck {

// The report's first line: the station, and the user whose rights it was judged by.
std::string station_heading(const std::string& directory, const dos::HostUser& user);

// Checks the station in the current directory by the rights of `user`, who runs the check;
// `user_named` when the operator chose that user. `requests`: request messages to read as
// distserver would, their paths as it would be given them.
Findings check_station(const dos::HostUser& user, bool user_named, const std::vector<std::string>& requests = {});

}  // namespace stationcheck
