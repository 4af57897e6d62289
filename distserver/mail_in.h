// The messages a run appends to the mail-in file: one copy of the request for every member
// but the sender, then the acknowledgement that tells the sender who received it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dos/files.h"
#include "mail_in_file.h"
#include "request.h"

namespace distserver {

// "SP addressee < sender", the line that opens every message for the BBS.
std::string send_line(std::string_view addressee, std::string_view sender);

// The members named five to a line, from "cc  :" to the line end before "/EX".
std::string cc_lines(std::span<const std::string> members);

// The whole acknowledgement to the sender, "/EX" line included.
std::string acknowledgement(const Request& request, std::string_view bbs_call,
                            std::span<const std::string> members);

// Whether `member` gets a copy: every member but the sender.
bool gets_copy(std::string_view member, const Request& request);

// The bytes that the copies for `members` and the acknowledgement take in the mail-in file.
std::uint64_t messages_length(const Request& request, std::string_view bbs_call,
                              std::span<const std::string> members);

// Appends one copy for `member`, its body read back from `spool`, the spool file the run holds,
// for exactly the bytes the run wrote there; ended by a line end where the body's last line
// has none. False when the spool file fails or writing does (said by `mail_in`).
bool append_copy(MailInFile& mail_in, std::string_view member, std::string_view bbs_call,
                 const Request& request, dos::File& spool);

}  // namespace distserver
