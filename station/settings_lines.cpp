#include "settings_lines.h"

#include "dos/text_file.h"
#include "line_text.h"
#include "names.h"

namespace station {

void SettingsLines::take(std::string_view chunk) {
  if (complete() || chunk.starts_with('#')) return;
  ++count_;
  if (count_ == kCallLine) {
    std::string_view text = line_text(chunk);
    // With no "." find gives npos, so substr keeps the whole line.
    settings_.bbs_call = text.substr(0, text.find('.'));
  } else if (count_ == kMailInLine) {
    auto words = line_words(chunk);
    if (!words.empty()) settings_.mail_in_path = words.front();
  }
}

std::optional<Settings> read_settings_lines(dos::File& file, dos::Status& error) {
  dos::TextReader reader(file);
  SettingsLines lines;
  std::string chunk;
  while (!lines.complete() && reader.read_chunk(chunk, kChunkMax)) lines.take(chunk);
  error = reader.error();
  if (error || !lines.complete()) return std::nullopt;
  return lines.settings();
}

}  // namespace station
