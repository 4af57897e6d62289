// The daily update's settings file, update-USER.conf, as the station's files library reads it.
#pragma once

#include "station/timer_settings.h"

namespace stationcheck {

using station::kTimerSettingsDirectory;
using station::kTimerSettingsVariable;
using station::parse_timer_settings;
using station::timer_settings_path;
using station::TimerSettings;

}  // namespace stationcheck
