#include "settings_check.h"

#include "distserver/line_text.h"
#include "distserver/needs.h"
#include "distserver/settings.h"
#include "distserver/station.h"
#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "need_check.h"
#include "station_file.h"

namespace stationcheck {
namespace {

using distserver::SettingsLines;

const std::string kFile(distserver::kSettingsFile);

// Where the settings lines that matter stand in the file, as distserver counts them.
struct Reading {
  SettingsLines lines;
  int call_line = 0;
  int mail_in_line = 0;
  std::string mail_in_text;  // the whole of settings line 14's chunk, for the finding
  bool mail_in_cut = false;
  std::vector<SettingWord> neighbours;
};

// Past settings line 14 only lines 15 and 16 are looked for, and no further than this:
// distserver reads nothing after line 14.
constexpr int kChunksAfterMailIn = 16;
// How far from line 14 a mail-in path is looked for: a line or two added or lost above it.
constexpr int kShiftMax = 2;

// A piece that leaves its line open and whose first word is its last, running to its end.
bool word_runs_on(std::string_view chunk) {
  if (distserver::ends_line(chunk)) return false;
  const std::string_view text = distserver::line_text(chunk);
  const auto words = distserver::line_words(chunk);
  return words.size() == 1 && text.ends_with(words.front());
}

// The word and the text are copied into strings because chunk is a view of read_lines' buffer,
// which the next read overwrites.
void keep_word(std::vector<SettingWord>& words, int settings_line, int file_line, std::string_view chunk) {
  auto found = distserver::line_words(chunk);
  words.push_back({settings_line, file_line, found.empty() ? std::string() : std::string(found.front()),
                   std::string(distserver::line_text(chunk))});
}

void note_long_line(Findings& findings, int file_line, int settings_line) {
  findings.warning(kFile,
                   std::string("longer than ")
                       .append(std::to_string(distserver::kChunkMax - 1))
                       .append(" characters: distserver reads its rest as settings line ")
                       .append(std::to_string(settings_line))
                       .append(", so every later settings line moves down by one"),
                   file_line);
}

// Where a chunk stands in the file: its line, and whether it opens that line.
struct Place {
  int file_line = 1;
  bool line_start = true;
};

void take_settings_chunk(Reading& reading, std::string_view chunk, const Place& place, Findings& findings) {
  int before = reading.lines.count();
  reading.lines.take(chunk);
  int taken = reading.lines.count();
  if (taken == before) return;  // a comment
  if (!place.line_start) note_long_line(findings, place.file_line, taken);
  if (taken == SettingsLines::kCallLine) reading.call_line = place.file_line;
  if (taken < SettingsLines::kMailInLine && taken >= SettingsLines::kMailInLine - kShiftMax) {
    keep_word(reading.neighbours, taken, place.file_line, chunk);
  }
  if (taken == SettingsLines::kMailInLine) {
    reading.mail_in_line = place.file_line;
    reading.mail_in_text = distserver::line_text(chunk);
    reading.mail_in_cut = word_runs_on(chunk);
  }
}

bool read_lines(dos::File& file, Reading& reading, Findings& findings) {
  dos::TextReader reader(file);
  std::string chunk;
  Place place;
  // The settings line after line 14, which distserver never reads, counted as it would count it.
  SettingsLines after;
  int chunks_after = 0;
  while (after.count() < kShiftMax && chunks_after < kChunksAfterMailIn &&
         reader.read_chunk(chunk, distserver::kChunkMax)) {
    if (!reading.lines.complete()) {
      take_settings_chunk(reading, chunk, place, findings);
    } else if (place.file_line != reading.mail_in_line) {
      // The rest of line 14 itself is no line of its own to the BBS.
      ++chunks_after;
      const int before = after.count();
      after.take(chunk);
      if (after.count() > before) {
        keep_word(reading.neighbours, SettingsLines::kMailInLine + after.count(), place.file_line, chunk);
      }
    }
    place.line_start = distserver::ends_line(chunk);
    if (place.line_start) ++place.file_line;
  }
  if (reader.error()) {
    findings.error(kFile, "cannot be read (" + error_words(reader.error()) + "): every distserver run ends with status 1");
    return false;
  }
  return true;
}

void check_call(const Reading& reading, Findings& findings) {
  const std::string& call = reading.lines.settings().bbs_call;
  const std::string where = "settings line 1, the BBS call";
  if (call.empty()) {
    findings.error(kFile,
                   where + ", is empty (the line is blank or begins with \".\"): every copy goes out as "
                           "\"SP MEMBER < \" with no sender",
                   reading.call_line);
  } else if (call.size() > kCallFieldMax || call.find_first_of(" \t") != std::string::npos) {
    findings.warning(kFile,
                     where + ", is " + in_quotes(call) + ": not a call of at most " + std::to_string(kCallFieldMax) +
                         " characters without blanks; the copies go out as \"SP MEMBER < " + call + "\"",
                     reading.call_line);
  } else {
    findings.ok(kFile, where + ": " + call, reading.call_line);
  }
}

}  // namespace

std::optional<MailInSetting> check_settings(Findings& findings) {
  const std::string every_run = "every distserver run ends with status 1";
  if (!report(judge(distserver::kSettingsStep, kFile, "distserver"), kFile, every_run, findings)) return std::nullopt;
  dos::Result<dos::File> file = open_station_file(kFile);
  if (!file.ok()) {
    findings.error(kFile, "cannot be opened (" + error_words(file.status()) + "): " + every_run);
    return std::nullopt;
  }
  Reading reading;
  if (!read_lines(*file, reading, findings)) return std::nullopt;
  if (reading.lines.count() == 0) {
    findings.error(kFile, "holds no settings line (only comments, or nothing): every distserver run ends with status 1");
    return std::nullopt;
  }
  check_call(reading, findings);
  if (!reading.lines.complete()) {
    findings.error(kFile,
                   "has " + counted(static_cast<std::size_t>(reading.lines.count()), "settings line", "settings lines") +
                       ", comments not counted: distserver takes the mail-in path from settings line 14, "
                       "and without it every run ends with status 1");
    return std::nullopt;
  }
  MailInSetting setting{reading.lines.settings().mail_in_path, reading.mail_in_line, reading.mail_in_text,
                        reading.neighbours, reading.mail_in_cut, reading.lines.settings().bbs_call};
  if (setting.path.empty()) {
    findings.error(kFile,
                   "settings line 14, the mail-in path, is this line, and it is " +
                       std::string(reading.mail_in_text.empty() ? "blank" : "without a word") +
                       ": distserver has no mail-in file and ends every run with status 1 "
                       "(a blank line counts as a settings line; only a line that begins with \"#\" does not)",
                   setting.file_line);
    return std::nullopt;
  }
  return setting;
}

}  // namespace stationcheck
