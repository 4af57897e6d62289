// A station checked as its programs will find it, changing nothing: the settings, the mail-in
// file, the lists, the traces of runs, the password files, the serial ports.
#pragma once

#include "finding.h"

namespace stationcheck {

// Checks the station in the current directory.
Findings check_station();

}  // namespace stationcheck
