/*
 * Decides which two file names the check should take as update's own, and records in the findings
 * what the timer's settings would do to the nightly run. The settings are tried in stages: the
 * file must exist, be readable, name a directory that exists, and that directory must be this
 * station. Failing any stage gives update's built-in names; only after the last do the words from
 * the file count. A caller therefore gets names back even when an error has been recorded.
 */
#include "update_names.h"

#include <array>

#include "dos/file_status.h"
#include "dos/files.h"
#include "passtools/common/bounded_text.h"
#include "passtools/update/default_names.h"
#include "station_file.h"
#include "timer_settings.h"

namespace stationcheck {
namespace {

// A settings file of a few lines: what lies beyond this is not one.
constexpr std::size_t kTimerSettingsMax = 65536;

UpdateNames default_names() { return {update::default_source_name(), update::default_destination_name()}; }

// Reads block by block until end of file or the limit; a failed open or read returns its status
// instead of partial text.
dos::Result<std::string> read_timer_settings(const std::string& path) {
  dos::Result<dos::File> file = open_station_file(path);
  if (!file.ok()) return file.status();
  std::string text;
  std::array<char, 4096> block{};
  // The limit is tested before each read, so short reads can carry the text past it by less than
  // one block. Anything beyond is left unread without an error.
  while (text.size() < kTimerSettingsMax) {
    dos::Result<std::size_t> got = file->read(block);
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    text.append(block.data(), *got);
  }
  return text;
}

// The unit starts update through env --chdir=${STATION_DIRECTORY}: a directory that cannot be
// entered, or none at all (an empty or missing value), fails the run before update starts.
bool check_timer_directory(const std::string& path, const std::string& directory, Findings& findings) {
  const std::string fails = ": every night the timer's run fails (status 125) before update starts";
  if (directory.empty()) {
    findings.error(path, "gives no STATION_DIRECTORY" + fails);
    return false;
  }
  const dos::Result<dos::FileStatus> status = dos::file_status(directory);
  const bool found = status.ok();
  if (found && status->kind == dos::FileKind::directory) return true;
  const std::string what = found ? " is not a directory" : " does not exist";
  findings.error(path, "STATION_DIRECTORY " + in_quotes(directory) + what + fails);
  return false;
}

// Expects the words already split at blanks, so their number shows how the settings will be
// understood. For example, 'MOT PAS.TXT' followed by JOUR.TXT arrives as three words: the names
// become MOT and PAS.TXT, with a warning that the rest is ignored.
UpdateNames names_given(const std::string& path, const std::vector<std::string>& words, Findings& findings) {
  if (words.empty()) {
    findings.warning(path, "gives update no file names: every day it prints its usage line and works on its "
                           "built-in names");
    return default_names();
  }
  if (words.size() == 1) {
    findings.error(path, "gives update one file name only, " + words[0] + ": it writes no day's password file");
    // The empty destination stands for a day's password file that is never written; the built-in
    // name is not put in its place.
    return {passtools::cut(words[0], passtools::kFileNameMax), {}};
  }
  UpdateNames names{passtools::cut(words[0], passtools::kFileNameMax), passtools::cut(words[1], passtools::kFileNameMax)};
  if (words.size() > 2) {
    findings.warning(path, counted(words.size(), "word", "words") + " for update's two file names (a name with a "
                           "blank?): update takes " + names.source + " and " + names.destination + " and ignores the rest");
  } else {
    findings.ok(path, "the timer runs update on " + names.source + " and " + names.destination);
  }
  return names;
}

}  // namespace

UpdateNames update_names(const std::string& user, Findings& findings) {
  const std::string path = timer_settings_path(user);
  // No settings file is not a finding: the built-in names are used silently.
  if (!dos::file_status(path).ok()) return default_names();
  const dos::Result<std::string> text = read_timer_settings(path);
  if (!text.ok()) {
    const dos::Result<dos::FileStatus> now = dos::file_status(path);
    // The status is asked again only to word the warning. If it can no longer be had, the kind
    // falls back to regular, so that the read error itself is reported.
    const dos::FileKind kind = now.ok() ? now->kind : dos::FileKind::regular;
    findings.warning(path, (kind != dos::FileKind::regular ? not_a_file_text(kind, "the timer")
                                                           : "cannot be read (" + error_words(text.status()) + ")") +
                               ": update's built-in names are checked instead of the timer's");
    return default_names();
  }
  const TimerSettings settings = parse_timer_settings(*text);
  // This comes before the comparison with the present station, so a missing or unusable directory
  // is reported as an error rather than as another station's.
  if (!check_timer_directory(path, settings.station_directory, findings)) return default_names();
  if (!is_station_directory(settings.station_directory)) {
    findings.ok(path, "the timer runs update in " + in_quotes(settings.station_directory) +
                          ", not in this station directory: update's built-in names are checked");
    return default_names();
  }
  return names_given(path, settings.update_arguments, findings);
}

}  // namespace stationcheck
