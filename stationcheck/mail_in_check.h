// The BBS's mail-in file as distserver will append to it: where settings line 14 leads on
// this host, whether the file can be appended to there, and how the next run's messages will
// join what the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "finding.h"
#include "settings_check.h"

namespace stationcheck {

// Why `path` reads as a path of another host ("" when it does not): where drive letters mean
// nothing, "C:\ORVIK\MAIL.IN" is one file name in the station directory.
std::string foreign_path_reason(std::string_view path, bool host_uses_drive_letters);

// Whether a word of INIT.SRV looks like a file name the BBS would give: a name with an
// extension of one to three letters or digits ("MAIL.IN", "C:\ORVIK\MAIL.IN"), not "3" or
// "C:\ORVIK\LOG".
bool looks_like_file_name(std::string_view word);

// What a mail-in file holds that decides where the next run's messages go.
struct MailInContent {
  std::uint64_t length = 0;
  std::optional<std::uint64_t> first_mark;  // the first Ctrl-Z anywhere in the file
  std::optional<std::uint64_t> first_nul;   // the first NUL byte, which no message holds
  std::string tail;                         // its last bytes, as distserver reads them
  bool append_only = false;                 // chattr +a: it refuses the cut back to a mark
};

void judge_mail_in_content(const std::string& file, const MailInContent& content, Findings& findings);

// Checks the mail-in file that settings line 14 names, without opening it for writing.
void check_mail_in(const MailInSetting& setting, Findings& findings);

}  // namespace stationcheck
