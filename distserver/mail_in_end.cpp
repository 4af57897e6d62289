#include "mail_in_end.h"

#include "dos/text_file.h"

namespace distserver {

MailInEnd find_mail_in_end(std::string_view tail, std::uint64_t length) {
  const std::uint64_t tail_start = length - tail.size();
  // A first byte beyond the last 128 is only the one before them.
  std::size_t mark = tail.find(dos::kEndOfFile, tail.size() > kMailInTailMax ? tail.size() - kMailInTailMax : 0);
  std::size_t kept = mark == std::string_view::npos ? tail.size() : mark;
  MailInEnd end;
  end.append_at = tail_start + kept;
  // A mark opens the tail only where the tail is the whole file.
  if (end.append_at == 0) return end;
  // CR LF and a lone LF both end with LF.
  end.needs_line_end = tail[kept - 1] != '\n';
  return end;
}

}  // namespace distserver
