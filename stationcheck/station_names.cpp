#include "station_names.h"

#include <filesystem>

namespace stationcheck {

StationNames read_station_names() {
  StationNames station;
  for (const auto& entry : std::filesystem::directory_iterator(".", station.error)) {
    std::error_code kind_unknown;  // a link that leads nowhere is a file that fails when read
    station.entries.push_back({entry.path().filename().string(), entry.is_directory(kind_unknown)});
  }
  if (station.error) station.entries.clear();
  return station;
}

}  // namespace stationcheck
