/*
 * Passes on what dos::directory_names gives for the station directory, errors included.
 */
#include "station_names.h"

#include "distserver/station.h"
#include "dos/directory.h"

namespace stationcheck {

StationNames read_station_names() { return dos::directory_names(distserver::kStationDirectory); }

}  // namespace stationcheck
