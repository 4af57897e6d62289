#include "mail_in_check.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "distserver/mail_in_end.h"
#include "distserver/needs.h"
#include "distserver/own_files.h"
#include "distserver/settings.h"
#include "distserver/station.h"
#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "need_check.h"
#include "station_file.h"

namespace stationcheck {
namespace {

constexpr std::string_view kMailInSetting = "settings line 14, the mail-in path";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when the path can serve as a mail-in path on this host. The tests run from the host's
// naming rules to the station's own files, and the first that fails adds the one error and ends
// the check, so a path with several faults is reported for one.
bool check_place(const std::string& path, const MailInSetting& setting, Findings& findings) {
  const std::string settings(distserver::kSettingsFile);
  if (!dos::host_can_name(path)) {
    findings.error(settings,
                   std::string(kMailInSetting) + ", is " + in_quotes(path) + ": " + std::string(dos::kUnnamableReason) +
                       ": every distserver run ends with status 1",
                   setting.file_line);
    return false;
  }
  std::string foreign = foreign_path_reason(path, dos::host_uses_drive_letters());
  if (!foreign.empty()) {
    findings.error(settings,
                   std::string(kMailInSetting) + ", is " + in_quotes(path) + ", " + foreign +
                       ": on this host distserver appends to a file of that very name in the station "
                       "directory, and the BBS never imports it",
                   setting.file_line);
    return false;
  }
  if (std::string_view own = distserver::own_file_named(path); !own.empty()) {
    findings.error(settings,
                   std::string(kMailInSetting) + ", names " + std::string(own) +
                       ", the station's own file: distserver would append the BBS's mail to it",
                   setting.file_line);
    return false;
  }
  return true;
}

// Where the host keeps no write permission on a directory, only making the file would tell.
void note_unknown_creation(const std::string& path, const MailInSetting& setting, Findings& findings) {
  dos::Result<dos::FileStatus> status = dos::file_status(directory_part(path));
  // Goes on only when the host answers that it cannot tell; a plain yes or no has been dealt with
  // by the verdict in check_mail_in.
  if (!status.ok() || status->may_write != dos::Answer::cannot_tell) return;
  findings.ok(std::string(distserver::kSettingsFile),
              "whether this user may create " + path + " in " + in_quotes(directory_part(path)) +
                  " cannot be told on this host without making it",
              setting.file_line);
}

bool is_existing_file(const std::string& name) {
  // A settings line may hold no word at all, and an empty name is no file.
  if (name.empty()) return false;
  dos::Result<dos::FileStatus> status = dos::file_status(name);
  return status.ok() && status->kind == dos::FileKind::regular;
}

// With no mail-in file to go by, the lines around line 14 as they stand show a slip at once.
void show_lines_around(const MailInSetting& setting, Findings& findings) {
  std::vector<SettingWord> lines = setting.neighbours;
  lines.push_back({distserver::SettingsLines::kMailInLine, setting.file_line, setting.path, setting.text});
  std::ranges::sort(lines, {}, &SettingWord::settings_line);
  for (const SettingWord& line : lines) {
    findings.ok(std::string(distserver::kSettingsFile),
                "settings line " + std::to_string(line.settings_line) + " as it stands: " + in_quotes(line.text),
                line.file_line);
  }
}

// A missing mail-in file beside a neighbour of line 14 that names one: a line added or lost
// above line 14, the commonest slip in INIT.SRV. True when said.
bool check_shift(const MailInSetting& setting, Findings& findings) {
  const std::string settings(distserver::kSettingsFile);
  auto moved = [](const SettingWord& neighbour, std::string_view how = "") {
    const int by = neighbour.settings_line - distserver::SettingsLines::kMailInLine;
    const std::string lines = by == 1 || by == -1 ? "a line has " : "two lines have ";
    return lines + std::string(how) + (by > 0 ? "been added before" : "been lost from before");
  };
  const std::string counts = " settings line 14 (a blank line counts; only a line that begins with \"#\" does not)";
  // The nearest lines first: one line added or lost is likelier than two.
  std::vector<SettingWord> nearest = setting.neighbours;
  std::ranges::stable_sort(nearest, {}, [](const SettingWord& line) {
    return std::abs(line.settings_line - distserver::SettingsLines::kMailInLine);
  });
  bool said = false;
  for (const SettingWord& neighbour : nearest) {
    if (!is_existing_file(neighbour.word) || !distserver::own_file_named(neighbour.word).empty()) continue;
    findings.warning(settings,
                     "settings line " + std::to_string(neighbour.settings_line) + " names " + neighbour.word +
                         ", which exists: if that is the mail-in file, " + moved(neighbour) + counts,
                     neighbour.file_line);
    said = true;
  }
  if (said || looks_like_file_name(setting.path)) return said;
  for (const SettingWord& neighbour : nearest) {
    if (!looks_like_file_name(neighbour.word)) continue;
    findings.warning(settings,
                     std::string(kMailInSetting) + ", is " + in_quotes(setting.path) +
                         ", which does not look like a file name, while settings line " +
                         std::to_string(neighbour.settings_line) + " gives " + in_quotes(neighbour.word) +
                         ", which does: " + moved(neighbour, "probably ") + counts +
                         ", and distserver would start a mail-in file " + in_quotes(setting.path) +
                         " that the BBS never imports",
                     setting.file_line);
    // A guess by looks is said once, for the nearest neighbour that fits, while the loop above
    // warns about each existing file it finds.
    return true;
  }
  return false;
}

// Reads the whole file once: a Ctrl-Z far from its end matters as much as one near it.
dos::Result<MailInContent> scan(dos::File& file) {
  MailInContent content;
  std::array<char, 65536> block{};
  for (;;) {
    dos::Result<std::size_t> got = file.read(block);
    if (!got.ok()) return got.status();
    // A read of zero bytes is the end of the file; a short read is not, and the loop goes on.
    if (*got == 0) return content;
    std::string_view bytes(block.data(), *got);
    if (!content.first_mark) {
      // length still counts only the blocks before this one, so adding it turns a place in the
      // block into a place in the file: after one full block of 65536 bytes, a mark at 10 is byte
      // 65546. The addition to length below must therefore stay after both searches.
      if (auto mark = bytes.find(dos::kEndOfFile); mark != std::string_view::npos) content.first_mark = content.length + mark;
    }
    if (!content.first_nul) {
      if (auto nul = bytes.find('\0'); nul != std::string_view::npos) content.first_nul = content.length + nul;
    }
    content.length += *got;
    constexpr std::size_t kTail = distserver::kMailInTailRead;
    // Keeps the last kTail bytes of the file however the reads fall. A block gives at most its own
    // last kTail bytes, and what then exceeds the limit goes from the front: a full tail that
    // gains 10 bytes loses its 10 oldest. Keeping only the latest block's end would lose bytes
    // when the last read is short.
    content.tail += bytes.substr(bytes.size() > kTail ? bytes.size() - kTail : 0);
    if (content.tail.size() > kTail) content.tail.erase(0, content.tail.size() - kTail);
  }
}

void check_file(const std::string& path, const std::string& shown, Findings& findings) {
  dos::File file;
  dos::Status error = file.open(path, dos::OpenMode::inspect);
  // A failed open and a failed read end up in the same result, so one error line below serves
  // both.
  dos::Result<MailInContent> content = error ? dos::Result<MailInContent>(error) : scan(file);
  if (!content.ok()) {
    findings.error(shown, "cannot be read (" + error_words(content.status()) + ")");
    return;
  }
  const dos::Result<dos::FileStatus> status = dos::file_status(path);
  // When the status cannot be had the file counts as not append-only, and the content is judged
  // without that error.
  content->append_only = status.ok() && status->append_only;
  judge_mail_in_content(shown, *content, findings);
}

}  // namespace

bool looks_like_file_name(std::string_view word) {
  auto slash = word.find_last_of("/\\");
  // Only the part after the last slash of either kind counts, so the dot in "C:\ORVIK.D\LOG"
  // belongs to a directory and gives LOG no extension.
  std::string_view name = slash == std::string_view::npos ? word : word.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         std::ranges::all_of(extension, [](char c) { return is_letter(c) || (c >= '0' && c <= '9'); });
}

std::string foreign_path_reason(std::string_view path, bool host_uses_drive_letters) {
  if (host_uses_drive_letters) return {};
  // The drive letter is tested before the backslash, so "C:\ORVIK\MAIL.IN" is explained by its
  // drive and "ORVIK\MAIL.IN" by its separator. "1:MAIL.IN" passes, as 1 is no letter.
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') return "a path with a DOS drive letter";
  if (path.find('\\') != std::string_view::npos) return "a path with DOS's \"\\\" between its directories";
  return {};
}

void judge_mail_in_content(const std::string& file, const MailInContent& content, Findings& findings) {
  // append_at is where the next run starts to write: below the length when a mark near the end is
  // to be cut away, otherwise the length itself.
  const distserver::MailInEnd end = distserver::find_mail_in_end(content.tail, content.length);
  const std::string size = counted(content.length, "byte", "bytes");
  // The order of the branches matters. A cut that the file refuses comes first, since no run gets
  // past it. Next comes a mark before the append point: in a file of 228 bytes with its only mark
  // at 25, append_at is 228 and the new messages would lie behind the mark. It also wins over a
  // second mark near the end, which alone would be harmless.
  if (end.append_at < content.length && content.append_only) {
    findings.error(file, size + "; an end-of-file mark (Ctrl-Z) at byte " + std::to_string(end.append_at) +
                             ", near its end, which every run cuts away before it appends, and the file is "
                             "append-only (chattr +a), which refuses the cut: every distserver run ends with status 1");
  } else if (content.first_mark && *content.first_mark < end.append_at) {
    findings.warning(file, size + "; an end-of-file mark (Ctrl-Z) at byte " + std::to_string(*content.first_mark) +
                               ", far from its end: the BBS stops reading there, and the runs append after it, "
                               "so it never imports their messages");
  } else if (end.append_at < content.length) {
    findings.ok(file, size + "; an end-of-file mark (Ctrl-Z) at byte " + std::to_string(end.append_at) +
                          ", near its end: the next run writes its messages from there, as DOS appends");
  } else {
    findings.ok(file, size);
  }
  // Stands apart from the branches above, since a missing line end can go with any of them.
  if (end.needs_line_end) {
    findings.warning(file, "its last line has no line end: the next run writes one (CR LF) before its first message");
  }
  // What a power cut during a run can leave on ext4: the file's new length reached the disk
  // before the copies did.
  if (content.first_nul) {
    findings.warning(file, "a NUL byte at byte " + std::to_string(*content.first_nul) +
                               ": a power cut during a distserver run left NUL bytes in place of the copies it was "
                               "writing; take them and the message they cut short out before the BBS imports the file");
  }
}

void check_mail_in(const MailInSetting& setting, Findings& findings) {
  const std::string& path = setting.path;
  const std::string settings(distserver::kSettingsFile);
  if (setting.cut) {
    findings.error(settings,
                   std::string(kMailInSetting) + ", is longer than " + std::to_string(distserver::kChunkMax - 1) +
                       " characters, its first word with it: distserver takes only the first " +
                       std::to_string(distserver::kChunkMax) + ", " + in_quotes(path) +
                       ", and appends to that file, which the BBS never imports",
                   setting.file_line);
    return;
  }
  if (!check_place(path, setting, findings)) {
    // A word that is no mail-in path here is often the line above or below it.
    show_lines_around(setting, findings);
    // The result is not needed here: check_place has already said the error, and a shift only adds
    // a likely cause.
    check_shift(setting, findings);
    return;
  }
  // From here on the file is judged, opened and reported under the name that find_name gives,
  // while the messages about the setting quote the path as written.
  const std::string found = dos::find_name(path);
  const Verdict verdict = judge(distserver::kMailInStep, found, "every distserver run");
  if (!verdict.exists) {
    show_lines_around(setting, findings);
    // A missing file is an error only when the verdict is a definite no. Otherwise a likely shift
    // is reported in place of the "not there yet" line, which would present a slipped path as
    // good.
    if (verdict.met == dos::Answer::no) {
      findings.error(settings,
                     std::string(kMailInSetting) + ", is " + in_quotes(path) + ": " + verdict.why +
                         ", so distserver cannot create the mail-in file and ends every run with status 1",
                     setting.file_line);
      return;
    }
    if (check_shift(setting, findings)) return;
    findings.ok(settings, std::string(kMailInSetting) + ": " + path + " (not there yet: distserver creates it)",
                setting.file_line);
    note_unknown_creation(found, setting, findings);
    return;
  }
  findings.ok(settings, std::string(kMailInSetting) + ": " + found, setting.file_line);
  if (!report(verdict, found, "distserver cannot append to it and ends every run with status 1", findings)) return;
  // Only a regular file is read through: a device or a pipe might never come to an end.
  if (verdict.kind == dos::FileKind::regular) {
    check_file(found, found, findings);
  } else {
    findings.warning(found, "not a regular file: distserver writes its messages there, but the BBS imports no file");
  }
}

}  // namespace stationcheck
