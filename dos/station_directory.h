// The station a run belongs to, as its line in the system log names it: the directory the
// program runs in. The BBS starts distserver there, the daily timer starts update there, and
// every relative file name a run is given is read from there, so with the names it shows
// exactly which files were meant, and it tells two stations on one host apart.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The current directory as the host names it ("/srv/orvik", "C:\ORVIK"). One the host
// cannot name (removed while the run is in it) is shown as such, with the host's words.
std::string station_directory_for_log();

// The start of a log line that names what the run works on and its station directory, in
// the one form the programs share: "MOTPAS.TXT to JOUR.TXT in /srv/orvik", or
// "in /srv/orvik" when there is nothing to name yet.
std::string in_station_directory(std::string_view subject, std::string_view station);

}  // namespace dos
