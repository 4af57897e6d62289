/*
 * Feeds chunks of INIT.SRV to a line counter until the fourteenth settings line is taken, then
 * hands both values to the caller, whose settings change only on success.
 */
#include "settings.h"

#include "dos/error_codes.h"
#include "dos/text_file.h"
#include "line_text.h"
#include "station.h"

namespace distserver {

void SettingsLines::take(std::string_view chunk) {
  if (complete() || chunk.starts_with('#')) return;
  ++count_;
  if (count_ == kCallLine) {
    std::string_view text = line_text(chunk);
    // With no "." in the line, find gives npos and substr keeps the whole text.
    settings_.bbs_call = text.substr(0, text.find('.'));
  } else if (count_ == kMailInLine) {
    auto words = line_words(chunk);
    if (!words.empty()) settings_.mail_in_path = words.front();
  }
}

bool read_settings(dos::File& file, Settings& settings, Failure& failure) {
  dos::TextReader reader(file);
  SettingsLines lines;
  std::string chunk;
  while (!lines.complete() && reader.read_chunk(chunk, kChunkMax)) lines.take(chunk);
  // Checked before the line count, so that a read error is not reported as too short a file.
  if (dos::Status error = reader.error()) return failed(failure, kSettingsFile, "read", error);
  if (!lines.complete()) return failed(failure, kSettingsFile, "read", "no mail-in path: fewer than 14 settings lines");
  settings = lines.settings();
  return true;
}

}  // namespace distserver
