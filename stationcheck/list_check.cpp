/*
 * Finds the list files among the station's names, reads each up to its end word and turns what it
 * holds into findings. check_lists is the whole pass: it takes the names from list_files, runs
 * check_list on each, and lowers the errors of lists nobody requested. check_list itself goes from
 * the name, to whether the file can be used, to its content, and stops at the first of these that
 * fails; judge_list sees only a list that was read whole.
 */
#include "list_check.h"

#include <algorithm>
#include <map>

#include "distserver/member_list.h"
#include "distserver/needs.h"
#include "distserver/station.h"
#include "dos/directory.h"
#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "need_check.h"
#include "station_file.h"
#include "station_names.h"

namespace stationcheck {
namespace {

constexpr std::string_view kRequestFails = "a request to this list ends with status 1";

bool ends_with_list_suffix(std::string_view name) {
  const std::string_view suffix = distserver::kListSuffix;
  // The length is compared first, because the subtraction is unsigned: for a name shorter than the
  // suffix it would wrap round and substr would throw.
  return name.size() >= suffix.size() && dos::same_file_name(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

std::vector<std::string> list_files(const StationNames& station) {
  std::vector<std::string> names;
  if (!station.ok()) return names;
  for (const std::string& name : *station) {
    if (!ends_with_list_suffix(name)) continue;
    // A link that leads nowhere is a list file that fails.
    const dos::Result<dos::FileStatus> status = dos::file_status(name);
    // Only a name known to be a directory is left out. One whose status cannot be had stays in, so
    // that check_list reports it instead of passing over it in silence.
    if (!status.ok() || status->kind != dos::FileKind::directory) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

namespace {

dos::Result<ListReading> read_list(const std::string& file_name) {
  if (reads_as_empty(file_name)) return ListReading{};
  dos::Result<dos::File> opened = open_station_file(file_name);
  if (!opened.ok()) return opened.status();
  dos::TextReader reader(*opened);
  distserver::MemberWords words;
  std::string chunk;
  while (!words.ended() && reader.read_chunk(chunk, distserver::kChunkMax)) words.take(chunk);
  // The loop also ends when a read fails, so the error is asked for before the words are used:
  // half a list must not pass for a whole one.
  if (reader.error()) return reader.error();
  words.finish();
  ListReading list;
  list.members = words.members();
  list.ended = words.ended();
  return list;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Two files that differ only in case: a request in any other case reads the first.
void check_case_twins(const std::vector<std::string>& names, Findings& findings) {
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (!dos::same_file_name(names[i - 1], names[i])) continue;
    findings.warning(names[i], "differs from " + names[i - 1] + " only in case: a request for the list in any other case reads " +
                                   names[i - 1] + ", whichever was meant");
  }
}

}  // namespace

// An empty list gets one warning and nothing about its end word. Otherwise the members are named
// once, as ok or within the warning about the missing end word, and repeated members follow as
// warnings of their own.
void judge_list(const std::string& file, const ListReading& list, Findings& findings) {
  if (list.members.empty()) {
    findings.warning(file, "no members: a request to this list gets only the acknowledgement");
    return;
  }
  std::string members = counted(list.members.size(), "member", "members") + ": " + joined(list.members);
  if (list.ended) {
    findings.ok(file, members);
  } else {
    findings.warning(file, "no end word (a word that begins with \"*\"): every word of the file is a member, " + members);
  }
  std::map<std::string, int> times;
  for (const std::string& member : list.members) ++times[member];
  for (const std::string& member : list.members) {
    // The count doubles as a "said" flag. For LA1AB LA2C LA1AB it is 2 at the first LA1AB, which
    // is reported and set to 0, so the last LA1AB finds 0 and stays silent.
    int& count = times[member];
    if (count > 1) {
      findings.warning(file, member + " is listed " + std::to_string(count) + " times: that member gets " +
                                 std::to_string(count) + " copies of every message");
    }
    count = 0;  // said once, where it first stands
  }
}

// An empty result means that an earlier step has stopped the check. A list without members still
// comes back as a reading, only with a warning, so callers must not take "no value" for "no
// members".
std::optional<ListReading> check_list(const std::string& list_name, const std::string& file, Findings& findings) {
  if (!distserver::is_plain_file_name(list_name)) {
    findings.warning(file, "the list name " + in_quotes(list_name) +
                               " is not a plain file name: distserver refuses it, so no request reaches this list");
    return std::nullopt;
  }
  if (!report(judge(distserver::kListStep, file, "every request to this list"), file, kRequestFails, findings)) {
    return std::nullopt;
  }
  dos::Result<ListReading> list = read_list(file);
  if (!list.ok()) {
    findings.error(file, "cannot be read (" + error_words(list.status()) + "): " + std::string(kRequestFails));
    return std::nullopt;
  }
  judge_list(file, *list, findings);
  return *list;
}

void check_lists(const StationNames& station, Findings& findings, const std::optional<std::vector<std::string>>& requested) {
  if (!station.ok()) {
    findings.warning(std::string("*").append(distserver::kListSuffix),
                     "the station directory cannot be listed by this user (" + error_words(station.status()) +
                         "): its list files are not checked");
    return;
  }
  const std::vector<std::string> names = list_files(station);
  if (names.empty()) {
    findings.error(std::string("*").append(distserver::kListSuffix),
                   "no list file in the station directory: every distserver run ends with status 1");
    return;
  }
  for (const std::string& name : names) {
    // Without a set of requested lists each list counts as asked for. The search compares exact
    // strings, so the requested names must be spelled as find_name gives them.
    const bool asked = !requested || std::ranges::find(*requested, dos::find_name(name)) != requested->end();
    // Each list gets its own Findings first, because the level has to be settled before a finding
    // joins the others: an error of a list that no request names goes in as a warning, with the
    // same file, text and line.
    Findings found;
    // list_files returns only names that end with the suffix, so the length cannot wrap;
    // "OTHER.DAT" gives the list name "OTHER".
    check_list(name.substr(0, name.size() - distserver::kListSuffix.size()), name, found);
    for (const Finding& finding : found.all()) {
      findings.add(finding.level == Level::error && !asked ? Level::warning : finding.level, finding.file,
                   finding.text, finding.line);
    }
  }
  check_case_twins(names, findings);
}

}  // namespace stationcheck
