/*
 * Reads the settings through the station reader and turns its two failures, an error or no result,
 * into one logged reason.
 */
#include "settings.h"

#include "station.h"

namespace distserver {

bool read_settings(dos::File& file, Settings& settings, Failure& failure) {
  dos::Status error;
  std::optional<Settings> read = station::read_settings_lines(file, error);
  // Tested first, so a failed read is not reported as a short file.
  if (error) return failed(failure, kSettingsFile, "read", error);
  if (!read) return failed(failure, kSettingsFile, "read", "no mail-in path: fewer than 14 settings lines");
  // Reached only on success; a failure leaves the caller's settings unchanged.
  settings = *read;
  return true;
}

}  // namespace distserver
