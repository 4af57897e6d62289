// The two values that the station's programs take from the BBS's settings file INIT.SRV: the
// BBS's call and the path of its mail-in file, counted as the BBS counts its settings lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace station {

struct Settings {
  std::string bbs_call;      // settings line 1, up to its first "."
  std::string mail_in_path;  // settings line 14, its first word
};

// Counts the settings lines of INIT.SRV chunk by chunk, as the BBS counts them: a chunk that
// begins with "#" is a comment, every other chunk (a blank line too) is the next settings line.
class SettingsLines {
 public:
  static constexpr int kCallLine = 1;
  static constexpr int kMailInLine = 14;

  void take(std::string_view chunk);
  // True once the mail-in line has been taken: nothing after it is read.
  bool complete() const { return count_ >= kMailInLine; }
  // The settings lines taken so far: the number of the last one.
  int count() const { return count_; }
  const Settings& settings() const { return settings_; }

 private:
  int count_ = 0;
  Settings settings_;
};

// Reads INIT.SRV, opened in `file`, up to settings line 14: the settings, or none when it
// cannot be read or ends before line 14 (`error` then says why, or stays kOk for a short file).
std::optional<Settings> read_settings_lines(dos::File& file, dos::Status& error);

}  // namespace station
