// Where a run's messages start in a mail-in file that is already there: as DOS's text-mode
// append puts them, over an end-of-file mark near the end (a DOS reader stops there, so
// anything after it would be lost to the BBS), and on a line of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace distserver {

// How far back from the end DOS's text-mode append looks for an end-of-file mark.
inline constexpr std::size_t kMailInTailMax = 128;
// What is read from the end: those bytes and the one before them, which says whether a mark
// that opens them follows a line end.
inline constexpr std::size_t kMailInTailRead = kMailInTailMax + 1;

// Where a run's bytes start in an existing mail-in file, as DOS's text-mode append puts them.
struct MailInEnd {
  std::uint64_t append_at = 0;  // the file's length, or the first Ctrl-Z among its last 128 bytes
  bool needs_line_end = false;  // what stands before append_at does not end with a line end
};

// `tail` is the file's last min(kMailInTailRead, length) bytes; a mark is looked for in the
// last 128 of them only, so the byte before a mark is always at hand.
MailInEnd find_mail_in_end(std::string_view tail, std::uint64_t length);

}  // namespace distserver
