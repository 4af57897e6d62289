// INIT.SRV as distserver reads it: enough settings lines, the BBS call of line 1, and which
// line of the file settings line 14, the mail-in path, really is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "finding.h"

namespace stationcheck {

// A settings line and where it stands in INIT.SRV, comments and blank lines counted.
struct SettingWord {
  int settings_line = 0;
  int file_line = 0;
  std::string word;  // empty for a line without one
  std::string text;  // the line without its line end
};

struct MailInSetting {
  std::string path;   // the first word of settings line 14
  int file_line = 0;
  std::string text;   // settings line 14 as it stands
  // Settings lines 12, 13, 15 and 16, where the file has them: a mail-in path found there
  // tells of a line or two added or lost before line 14.
  std::vector<SettingWord> neighbours;
  // Line 14 goes on past the 79 characters of its piece, and its first word with it: the
  // path distserver takes is that word cut short.
  bool cut = false;
  std::string bbs_call;  // settings line 1's, which every send line carries
};

// The call is an AX.25 call: six characters and an SSID ("LA1B-15").
inline constexpr std::size_t kCallFieldMax = 9;

// Checks INIT.SRV in the current directory. The mail-in setting when settings line 14 names one.
std::optional<MailInSetting> check_settings(Findings& findings);

}  // namespace stationcheck
