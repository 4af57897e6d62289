/*
 * Finds out whether a distserver run is at work, by trying the station's lock, and what the state
 * of file.tem means for the next run. The answer of check_station_lock has the sense of
 * check_spool_file's `run_in_progress`, which decides whether a file.tem that is there counts as
 * in use or as left behind. Both report through Findings and share the age helpers, which word how
 * long a lock holder has run and how long ago the spool file was written.
 */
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

// Negative when the file's time lies ahead of this host's clock; age_text shows that as 0 seconds.
std::int64_t seconds_since(const dos::FileTime& time) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return now.count() - time.seconds;
}

std::string age_text(std::int64_t seconds) {
  struct Unit {
    std::int64_t seconds;
    std::string_view one, many;
  };
  // Largest unit first, as the loop takes the first that fits and drops the remainder: 7199
  // seconds is 7199 / 3600 = 1 hour, and 59 fits none and stays in seconds. With minutes first, a
  // whole day would read as 1440 minutes.
  constexpr Unit kUnits[] = {{86400, "day", "days"}, {3600, "hour", "hours"}, {60, "minute", "minutes"}};
  // Must come before the casts below, where a negative number would turn into a huge unsigned one.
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
  // How long the holder has run may be unknown, and then the milder warning below is given. So it
  // is for a holder at exactly the bound: with a bound of 30 seconds, 30 is a warning and 31 an
  // error.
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

// True when the lock is found held, however long its holder has run. False covers both a free lock
// and one whose state cannot be told, so the finding, not the return value, tells those two apart.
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

bool check_spool_file(bool run_in_progress, Findings& findings) {
  const dos::EntryKind kind = dos::entry_kind(kSpool);
  // Held by reference on purpose: the branches below tell the steps apart by address, and a copy
  // would match neither of them.
  const dos::Step& step = distserver::spool_step(kind);
  const Verdict spool = judge(step, kSpool, "every distserver run");
  const std::string found = dos::find_name(kSpool);
  // A step that fails has had its finding from report, and what follows describes a file.tem that
  // runs can get past.
  if (!report(spool, found, kEveryRunFails, findings)) return spool.exists;
  // A directory that keeps every name keeps file.tem after every run, which cannot remove it.
  const bool kept = dos::keeps_every_name(found);
  if (!spool.exists && &step == &distserver::kSpoolStep) {
    if (kept) {
      findings.warning(kSpool, "the station directory is append-only (chattr +a): every distserver run leaves "
                               "file.tem behind, holding its request's body, as no run can remove it");
    } else {
      findings.ok(kSpool, "none left behind");
    }
    return true;
  }
  if (&step == &distserver::kSpoolAnewStep) {
    if (kept) {
      findings.error(found, "is no file of its own (a link, a second name, a FIFO or a device), and the station "
                            "directory is append-only (chattr +a): no run can remove the name to make its own " +
                            kSpool + ": " + std::string(kEveryRunFails));
      return true;
    }
    // No run leaves such a thing: someone made it.
    findings.warning(found, "is no file of its own (a link, a second name, a FIFO or a device), and no run leaves "
                            "one: the next distserver run removes the name and makes its own " + kSpool +
                            ", and whatever the name led to keeps its bytes (a name that leads to INIT.SRV, "
                            "a request or the mail-in file it refuses instead)");
    return true;
  }
  // This does not end the check: the file is still described below, so one file.tem can bring two
  // findings.
  if (std::string refused = cannot_create_in(distserver::kStationDirectory.data()); !refused.empty()) {
    findings.warning(found, "this user cannot remove it: the station directory " + refused +
                                "; every distserver run leaves its message there");
  }
  dos::File file;
  dos::Status error = file.open(found, dos::OpenMode::inspect);
  // The first failure is handed down the chain from open to size to time, so `modified` alone
  // tells whether all three worked, and `*size` is read only then. A file of 2048 bytes written
  // 7200 seconds ago gives "2048 bytes, written 2 hours ago".
  dos::Result<std::uint64_t> size = error ? dos::Result<std::uint64_t>(error) : file.size();
  dos::Result<dos::FileTime> modified = size.ok() ? file.get_time() : dos::Result<dos::FileTime>(size.status());
  const std::string what =
      modified.ok() ? counted(*size, "byte", "bytes") + ", written " + age_text(seconds_since(*modified)) + " ago"
                    : "not readable by this user: " + error_words(modified.status());
  // The order matters: a file in use is no leftover, and in an append-only directory a leftover is
  // no sign of trouble, since successful runs leave one too. Only when neither holds does the file
  // point to a run that failed or was killed, and the finding then adds where to look for its
  // failure.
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
