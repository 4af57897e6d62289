/*
 * Judges the files of the daily password run and adds each result to the caller's Findings. The
 * source comes first, because its first line, put through today's shift, is what the destination
 * is compared with. A source that cannot be read leaves an empty optional, and the destination is
 * then still checked for rights, privacy and left-over files, only without the comparison. Source
 * and destination are read by the same function, so both lines are cut by the same rule. The key
 * of the build is judged last and depends on none of the files.
 */
#include "password_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "dos/directory.h"
#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "passtools/daily_shift/daily_shift.h"
#include "passtools/update/needs.h"
#include "need_check.h"
#include "room_check.h"
#include "spool_check.h"
#include "station_file.h"
#include "update_names.h"

namespace stationcheck {
namespace {

// Shared by the source and destination reports, which each add what follows from the failure.
constexpr std::string_view kNotFound = "update answers \"sourcename non trouve\"";
// One byte past the 255 that the tools take tells whether the line goes on.
dos::Result<PasswordLine> read_password_line(const std::string& name) {
  // Such a name is never opened: it gives an empty line with an ok status, so callers take it for
  // an empty first line and not for a failed read.
  if (reads_as_empty(name)) return PasswordLine{};
  dos::Result<dos::File> file = open_station_file(name);
  if (!file.ok()) return file.status();
  dos::Result<std::string> line = dos::read_first_line(*file);
  if (!line.ok()) return line.status();
  PasswordLine password;
  password.line = *line;
  // A shorter line ended by itself, so 254 characters return here. At 255 the line may have ended
  // or been cut, and only the next byte tells which.
  if (password.line.size() < dos::kLineMax) return password;
  std::array<char, 1> next{};
  dos::Result<std::size_t> got = file->read(next);
  if (!got.ok()) return got.status();
  // No byte read means that the file ends exactly at the limit; a carriage return or end-of-file
  // mark there ends the line too. Anything else, a line feed included, means that the line goes
  // on. This needs read_first_line to leave the file just after the last character it took.
  password.longer = *got == 1 && next[0] != '\r' && next[0] != dos::kEndOfFile;
  return password;
}

// A password file that others may read gives them every day's password.
void check_privacy(const std::string& name, const dos::FileStatus& status, std::string_view given, Findings& findings) {
  // An answer of no adds no finding. `given` ends the sentence "they can read ...", so callers
  // pass a noun phrase.
  if (status.others_may_read == dos::Answer::yes) {
    findings.warning(name, "readable by users other than its owner: they can read " + std::string(given) +
                               " (chmod 600 it)");
  } else if (status.others_may_read == dos::Answer::cannot_tell) {
    findings.ok(name, "who besides its owner may read it cannot be told on this host");
  }
}

// Gives no value where there is no line to compare with. An empty first line is still a value, and
// the destination is compared with it like any other.
std::optional<PasswordLine> check_source(const std::string& name, Findings& findings) {
  const Verdict verdict = judge(update::kSourceStep, name, "reltak and update");
  if (!report(verdict, name, std::string(kNotFound) + ", and reltak answers \"" + name + " inconnu\"", findings)) {
    return std::nullopt;
  }
  // The read can still fail after a good verdict, so its failure is reported as an error of its
  // own.
  dos::Result<PasswordLine> read = read_password_line(name);
  if (!read.ok()) {
    findings.error(name, "cannot be read (" + error_words(read.status()) + "): reltak and update answer as for a missing file");
    return std::nullopt;
  }
  const PasswordLine& source = *read;
  if (source.line.empty()) {
    findings.warning(name, "its first line is empty: so is the day's password, and reltak answers no position "
                           "but 0 from it");
  } else if (source.longer) {
    findings.warning(name, "its first line has more than " + std::to_string(dos::kLineMax) +
                               " characters: reltak and update use only its first " + std::to_string(dos::kLineMax));
  } else {
    findings.ok(name, "its first line has " + counted(source.line.size(), "character", "characters"));
  }
  // Apart from the chain above, since it can hold together with any finding there but the empty
  // one. A file of "ABC", line feed, "DEF", carriage return gives one line of 7 characters: an ok
  // for its length, then this warning.
  if (source.line.find('\n') != std::string::npos) {
    findings.warning(name, "its first line holds a line feed: the file has Linux line ends, and reltak and update "
                           "read the first line up to a carriage return, so the day's password holds the line feed "
                           "and what follows it; write the file with CR LF line ends");
  }
  // A status that cannot be had adds nothing; the line already read is still returned.
  if (dos::Result<dos::FileStatus> status = dos::file_status(name); status.ok()) {
    check_privacy(name, *status, "every day's password from it", findings);
  }
  return source;
}

// Whether update can write the destination, the way its run takes: the way update's own rule
// gives for a destination of its kind, and the fallback where the directory refuses a new file.
bool check_destination_rights(const std::string& name, Findings& findings) {
  const std::string fails = std::string(kNotFound) + " and the day's password stays as it was";
  const dos::EntryKind kind = dos::entry_kind(name);
  switch (update::way_for(kind, dos::keeps_every_name(name))) {
    case update::Way::refuse:
      findings.error(name, std::string(update::refused_kind_words(kind)) + ", which update refuses: " + fails);
      return false;
    case update::Way::in_place: return report(judge(update::kInPlaceStep, name, "update"), name, fails, findings);
    case update::Way::replace: break;
  }
  const Verdict replaced = judge(update::kReplaceStep, name, "update");
  // Only a refusal that in_place_after accepts leads to the fallback. The in-place verdict is then
  // the one reported, the first is dropped, and the room for a new file is not checked.
  if (replaced.met == dos::Answer::no && update::in_place_after(replaced.refusal)) {
    return report(judge(update::kInPlaceStep, name, "update"), name, fails, findings);
  }
  if (!report(replaced, name, fails, findings)) return false;
  // A full disk is no refusal of the directory: the run fails, and writes nothing in place.
  const int errors = findings.count(Level::error);
  check_room_for(name, name, "update", update::kRunRoom, "its new file beside the destination", true, findings);
  // check_room_for answers only through the findings, so the error count before and after tells
  // the result: 2 before and 3 after gives false, while a new warning changes nothing.
  return findings.count(Level::error) == errors;
}

void check_destination(const std::string& name, const std::string& source_name,
                       const std::optional<PasswordLine>& source, Findings& findings) {
  // An error about the rights ends the check here, so the findings below are only about a
  // destination that update can write.
  if (!check_destination_rights(name, findings)) return;
  if (dos::file_system_lacks(name).marks) {
    findings.warning(name, "its file system keeps no marks or extended attributes (FAT, exFAT, a share): update "
                           "cannot hide the day's password there, nor keep an access list, and its log line says so");
  }
  dos::Result<dos::FileStatus> status = dos::file_status(name);
  if (!status.ok()) {
    findings.ok(name, "not written yet: update writes it");
    return;
  }
  // Only a regular file is read for its line; opening a FIFO, for one, could wait for a writer.
  if (status->kind != dos::FileKind::regular) return;
  check_privacy(name, *status, "the day's password (update gives a destination it creates to its owner alone)", findings);
  dos::Result<PasswordLine> read = read_password_line(name);
  if (!read.ok()) {
    findings.warning(name, "cannot be read by this user (" + error_words(read.status()) +
                               "): whether it holds today's line is not told; update replaces it");
    return;
  }
  const PasswordLine& written = *read;
  // Tested only after the read, so an unreadable destination is reported even when there is no
  // source line.
  if (!source) return;
  // A copy, because shift_today changes the string it is given and the source line must stay as
  // read.
  std::string today = source->line;
  daily_shift::shift_today(today);
  if (written.line == today) {
    findings.ok(name, "holds today's shifted line of " + source_name);
  } else {
    findings.warning(name, "does not hold today's shifted line of " + source_name +
                               ": update has not run today (or ran on another source, or with another key)");
  }
}

// A new file of update's that a killed run left beside the destination: the day's line of
// its night, readable by its owner, until someone removes it.
void check_left_over_files(const std::string& destination, const StationNames& station, Findings& findings) {
  const std::string directory = directory_part(destination);
  // The station directory's names are already at hand for "."; any other directory is listed here.
  // A listing that failed ends the check without a finding.
  const StationNames names = directory == "." ? station : dos::directory_names(directory);
  if (!names.ok()) return;
  std::vector<std::string> left_over;
  for (const std::string& leaf : *names) {
    if (dos::is_replacement_name(leaf)) left_over.push_back(leaf);
  }
  // Sorted so that the findings come in the same order whatever order the directory gives.
  std::ranges::sort(left_over);
  for (const std::string& leaf : left_over) {
    // Keeps the shown path to one separator: "/" and a leaf X give "/X", while "/srv" and X give
    // "/srv/X".
    const bool separated = directory.ends_with('/') || directory.ends_with('\\');
    const std::string shown = directory == "." ? leaf : directory + (separated ? "" : "/") + leaf;
    dos::File file;
    const bool opened = !file.open(shown, dos::OpenMode::inspect);
    // The error code only stands for "no time known" and is not shown. A file that cannot be
    // opened is still reported, just without its age.
    const dos::Result<dos::FileTime> written = opened ? file.get_time() : dos::Result<dos::FileTime>(dos::kAccessDenied);
    std::string age;
    if (written.ok()) age = ", written " + age_text(seconds_since(*written)) + " ago";
    const bool kept = dos::keeps_every_name(shown);
    // In a directory that keeps every name, an update of an earlier version that ended well left
    // its new file there too.
    const std::string who = kept ? "left behind by an update run that was killed, or that could not remove it from "
                                   "this append-only directory (chattr +a)"
                                 : "left behind by an update run that was killed";
    findings.warning(shown, who + age + ": it holds that night's day's password; remove it" +
                                (kept ? " (after chattr -a on its directory)" : ""));
  }
}

}  // namespace

UpdateNames check_password_files(const std::string& user, const StationNames& station, Findings& findings) {
  const UpdateNames names = update_names(user, findings);
  auto source = check_source(names.source, findings);
  // With no destination name there is neither a file to judge nor a directory to search.
  if (!names.destination.empty()) {
    check_destination(names.destination, names.source, source, findings);
    check_left_over_files(names.destination, station, findings);
  }
  if (daily_shift::uses_public_key()) {
    findings.warning("reltak, update",
                     "built with the public default key, whose values are published: anyone can work out the "
                     "day's password; build both with a key of the station's own, as the station guide's first step does");
  } else {
    findings.ok("reltak, update", "built with a key of the station's own");
  }
  return names;
}

}  // namespace stationcheck
