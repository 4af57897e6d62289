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

// False when the station directory refuses distserver's spool file. With `requests_at_hand`,
// a spool file that the copies cannot be read back from fails only a request's run that sends
// one (check_copies_read_back).
bool check_spool_file(bool run_in_progress, bool requests_at_hand, Findings& findings);

// Whether the copies of a run that sends `copies` can be read back from the spool file left
// behind, which the run empties and writes but does not make anew: an error naming `request`
// when they cannot.
void check_copies_read_back(const std::string& request, std::size_t copies, Findings& findings);

}  // namespace stationcheck
