#include "spool_check.h"

#include <chrono>

#include "distserver/lock_wait_bound.h"
#include "distserver/needs.h"
#include "distserver/station.h"
#include "dos/directory_lock.h"
#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "dos/system_log.h"
#include "need_check.h"
#include "station_file.h"

namespace stationcheck {
namespace {

const std::string kSpool(distserver::kSpoolFile);
constexpr std::string_view kEveryRunFails = "every distserver run ends with status 1";

}  // namespace

std::int64_t seconds_since(const dos::FileTime& time) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return now.count() - time.seconds;
}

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

// A holder that has run longer than a run waits for the lock holds it longer too: every run
// that comes meanwhile gives up, and the BBS hears status 1 from each.
void report_lock_holder(const std::optional<dos::LockHolder>& holder, Findings& findings) {
  const std::string settings(distserver::kSettingsFile);
  const std::string held = "a distserver run holds the station's lock now";
  if (!holder) {
    findings.warning(settings, held + ": file.tem and the mail-in file may change while this check reads them");
    return;
  }
  const std::chrono::seconds bound = distserver::lock_wait_bound();
  const std::string who = dos::holder_text(*holder);
  if (holder->running && *holder->running > bound) {
    findings.error(settings, "the station's lock is held by " + who + ", which has run for " +
                                 age_text(holder->running->count()) + ", longer than the " +
                                 counted(static_cast<std::size_t>(bound.count()), "second", "seconds") +
                                 " a distserver run waits for it (" + std::string(distserver::kLockWaitVariable) +
                                 "): every run gives up while it holds it");
    return;
  }
  findings.warning(settings, held + " (" + who + "): file.tem and the mail-in file may change while this check "
                                           "reads them");
}

bool check_station_lock(Findings& findings) {
  const std::string settings(distserver::kSettingsFile);
  dos::DirectoryLock lock;
  dos::Status error = lock.try_lock(distserver::kStationDirectory, distserver::kStationLockFile);
  if (error == dos::kLockViolation) {
    report_lock_holder(lock.holder(), findings);
    return true;
  }
  if (error) {
    findings.warning(settings, "whether a run holds the station's lock cannot be told (" + error_words(error) + ")");
    return false;
  }
  findings.ok(settings, "no distserver run holds the station's lock");
  return false;
}

void check_copies_read_back(const std::string& request, std::size_t copies, Findings& findings) {
  if (copies == 0) return;
  const Verdict back = judge(distserver::kCopyStep, kSpool, "distserver");
  if (!back.exists || back.met != dos::Answer::no) return;
  findings.error(request, "its " + counted(copies, "copy is", "copies are") + " read back from " + kSpool +
                              ", which " + back.why + ": distserver ends with status 1 on this request");
}

bool check_spool_file(bool run_in_progress, bool requests_at_hand, Findings& findings) {
  const Verdict spool = judge(distserver::kSpoolStep, kSpool, "every distserver run");
  const std::string found = dos::find_name(kSpool);
  if (!report(spool, found, kEveryRunFails, findings)) return spool.exists;
  // A directory that keeps every name keeps file.tem after every run, which cannot remove it.
  const bool kept = dos::keeps_every_name(found);
  if (!spool.exists) {
    if (kept) {
      findings.warning(kSpool, "the station directory is append-only (chattr +a): every distserver run leaves "
                               "file.tem behind, holding its request's body, as no run can remove it");
    } else {
      findings.ok(kSpool, "none left behind");
    }
    return true;
  }
  if (std::string refused = cannot_create_in(distserver::kStationDirectory.data()); !refused.empty()) {
    findings.warning(found, "this user cannot remove it: the station directory " + refused +
                                "; every distserver run leaves its message there");
  }
  // The run empties it and writes it where it stands, then reads each copy back from it.
  const Verdict back = judge(distserver::kCopyStep, kSpool, "distserver");
  if (back.met == dos::Answer::no) {
    const std::string fails = back.why + ": every run that sends a copy ends with status 1, as it reads each copy "
                                         "back from it";
    if (requests_at_hand) {
      findings.warning(found, fails);
    } else {
      findings.error(found, fails);
    }
  }
  dos::File file;
  dos::Status error = file.open(found, dos::OpenMode::inspect);
  dos::Result<std::uint64_t> size = error ? dos::Result<std::uint64_t>(error) : file.size();
  dos::Result<dos::FileTime> modified = size.ok() ? file.get_time() : dos::Result<dos::FileTime>(size.status());
  const std::string what =
      modified.ok() ? counted(*size, "byte", "bytes") + ", written " + age_text(seconds_since(*modified)) + " ago"
                    : "not readable by this user: " + error_words(modified.status());
  if (run_in_progress) {
    findings.ok(found, "the spool file of the run in progress (" + what + ")");
  } else if (kept) {
    findings.warning(found, "left behind (" + what + "), as by every run: the station directory is append-only "
                            "(chattr +a), so no run can remove it; the next run empties it");
  } else {
    findings.warning(found, "left behind by a distserver run that failed or was killed (" + what +
                                "); the next run empties it; " +
                                dos::failure_whereabouts("distserver", distserver::kLogFacility) +
                                (dos::system_log_present() ? "" : ", as on this host now"));
  }
  return true;
}

}  // namespace stationcheck
