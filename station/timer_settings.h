// The daily update's settings file, update-USER.conf, as the systemd timer hands it to update:
// the station directory, and the two file names that become update's arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace station {

// Where the timer's settings are kept; STATIONCHECK_TIMER_SETTINGS (a directory) stands in
// for it, for a check of a copy of the machine's settings.
inline constexpr std::string_view kTimerSettingsDirectory = "/etc/orvik-station";
inline constexpr std::string_view kTimerSettingsVariable = "STATIONCHECK_TIMER_SETTINGS";

struct TimerSettings {
  std::string station_directory;
  // The words that the unit's ${PASSWORD_FILE} ${DAY_PASSWORD_FILE} give update, in order:
  // a value is split at blanks, and an empty or missing one gives none.
  std::vector<std::string> update_arguments;
};

// Reads the text of the file as systemd reads an environment file: KEY=VALUE lines, blanks
// around both trimmed, one pair of quotes around a value taken off, "#" and ";" lines ignored.
TimerSettings parse_timer_settings(std::string_view text);

// The directory of the timers' settings files, and the settings file of the timer that runs
// update as `user`.
std::string timer_settings_directory();
std::string timer_settings_path(std::string_view user);

}  // namespace station
