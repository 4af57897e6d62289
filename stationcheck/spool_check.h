// Traces of distserver runs: whether one holds the station's lock now, and a spool file
// file.tem that a failed or killed run left behind.
#pragma once

#include <cstdint>
#include <string>

#include "dos/files.h"
#include "finding.h"

namespace stationcheck {

// "42 seconds", "3 hours", "2 days": how long ago, roughly.
std::string age_text(std::int64_t seconds);

// The seconds from a file's time to now.
std::int64_t seconds_since(const dos::FileTime& time);

// True when a distserver run holds the station's lock now. The lock is taken only to see
// whether it is free, and given back at once.
bool check_station_lock(Findings& findings);

// False when the station directory refuses distserver's spool file.
bool check_spool_file(bool run_in_progress, Findings& findings);

}  // namespace stationcheck
