#include "spool_check.h"

#include <chrono>

#include "distserver/station.h"
#include "dos/directory_lock.h"
#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "station_file.h"

namespace stationcheck {
namespace {

const std::string kSpool(distserver::kSpoolFile);

std::int64_t seconds_since(const dos::FileTime& time) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return now.count() - time.seconds;
}

}  // namespace

std::string age_text(std::int64_t seconds) {
  struct Unit {
    std::int64_t seconds;
    std::string_view one, many;
  };
  constexpr Unit kUnits[] = {{86400, "day", "days"}, {3600, "hour", "hours"}, {60, "minute", "minutes"}};
  if (seconds < 0) seconds = 0;
  for (const Unit& unit : kUnits) {
    if (seconds >= unit.seconds) return counted(static_cast<std::size_t>(seconds / unit.seconds), unit.one, unit.many);
  }
  return counted(static_cast<std::size_t>(seconds), "second", "seconds");
}

bool check_station_lock(Findings& findings) {
  const std::string settings(distserver::kSettingsFile);
  dos::DirectoryLock lock;
  dos::Status error = lock.try_lock(distserver::kStationDirectory, distserver::kStationLockFile);
  if (error == dos::kLockViolation) {
    findings.warning(settings, "a distserver run holds the station's lock now: file.tem and the mail-in file may "
                               "change while this check reads them");
    return true;
  }
  if (error) {
    findings.warning(settings, "whether a run holds the station's lock cannot be told (" + error_words(error) + ")");
    return false;
  }
  findings.ok(settings, "no distserver run holds the station's lock");
  return false;
}

void check_spool_file(bool run_in_progress, Findings& findings) {
  dos::FileStatus status;
  // distserver makes file.tem in the station directory and removes it after each run.
  const std::string refused = cannot_create_in(".");
  if (dos::file_status(kSpool, status) != dos::kOk) {
    if (refused.empty()) {
      findings.ok(kSpool, "none left behind");
    } else {
      findings.error(kSpool, "this user cannot make it in the station directory (" + refused +
                                 "): every distserver run ends with status 1");
    }
    return;
  }
  const std::string found = dos::find_name(kSpool);
  std::uint8_t attributes = 0;
  if (status.kind == dos::FileKind::fifo) {
    findings.error(found, not_a_file_text(status.kind, "every distserver run", true));
    return;
  }
  if (status.kind != dos::FileKind::regular || status.may_write == dos::Answer::no ||
      (dos::get_attributes(found, attributes) == dos::kOk && (attributes & dos::kReadOnly))) {
    findings.error(found, std::string(status.kind == dos::FileKind::directory ? "a directory" : "not a writable file") +
                              ": distserver cannot make its spool file there and ends every run with status 1");
    return;
  }
  if (!refused.empty()) {
    findings.warning(found, "this user cannot remove it from the station directory (" + refused +
                                "): every distserver run leaves its message there");
  }
  dos::File file;
  std::uint64_t size = 0;
  dos::FileTime modified;
  dos::Status error = file.open(found, dos::OpenMode::read);
  if (error.ok()) error = file.size(size);
  if (error.ok()) error = file.get_time(modified);
  if (error) {
    findings.error(found, "cannot be read (" + error_words(error) + ")");
    return;
  }
  const std::string what = counted(size, "byte", "bytes") + ", written " + age_text(seconds_since(modified)) + " ago";
  if (run_in_progress) {
    findings.ok(found, "the spool file of the run in progress (" + what + ")");
  } else {
    findings.warning(found, "left behind by a distserver run that failed or was killed (" + what +
                                "); the next run empties it");
  }
}

}  // namespace stationcheck
