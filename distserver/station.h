// The fixed names and bounds that a distribution run shares with the BBS.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/system_log.h"
#include "station/names.h"

namespace distserver {

inline constexpr std::size_t kChunkMax = station::kChunkMax;

inline constexpr std::string_view kSettingsFile = station::kSettingsFile;
// The station directory, where the run starts; the station's lock is held on it.
inline constexpr std::string_view kStationDirectory = ".";
// Where the host cannot lock a directory (Windows), the file that holds the station's lock.
inline constexpr std::string_view kStationLockFile = "DISTSERV.LCK";
inline constexpr std::string_view kSpoolFile = station::kSpoolFile;
inline constexpr std::string_view kListSuffix = station::kListSuffix;

// Where a run's line goes in the system log: distserver delivers mail.
inline constexpr dos::LogFacility kLogFacility = dos::LogFacility::mail;

// The exit statuses the BBS reads.
inline constexpr int kDelivered = 0;
inline constexpr int kFailed = 1;

}  // namespace distserver
