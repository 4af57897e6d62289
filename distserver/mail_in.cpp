/*
 * Composes the text of a run's messages, counts the bytes they take and appends the copies. The
 * count and the writing both build a copy's first line with send_line, so they agree on it. Text
 * is composed with a bare LF and counted at its DOS length, while the body is counted and copied
 * as the bytes the spool file already holds.
 */
#include "mail_in.h"

#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "member_list.h"
#include "needs.h"
#include "station.h"

namespace distserver {
namespace {

constexpr std::size_t kMembersPerCcLine = 5;
constexpr std::string_view kAcknowledgementSender = "SYSTEM";
}  // namespace

std::string send_line(std::string_view addressee, std::string_view sender) {
  std::string line = "SP ";
  line += addressee;
  line += " < ";
  line += sender;
  line += '\n';
  return line;
}

// Counting from 1 puts the break after every fifth name; exactly five members leave a last line of
// five spaces.
std::string cc_lines(std::span<const std::string> members) {
  std::string text = "cc  :";
  for (std::size_t i = 1; i <= members.size(); ++i) {
    text += members[i - 1];
    text += "  ";
    if (i % kMembersPerCcLine == 0) text += "\n     ";
  }
  text += '\n';
  return text;
}

std::string acknowledgement(const Request& request, std::string_view bbs_call,
                            std::span<const std::string> members) {
  std::string text = send_line(request.sender, kAcknowledgementSender);
  text += "Answer\n";
  text += "From: [";
  text += bbs_call;
  text += " Orvik server]\nTo: ";
  text += request.list_name;
  text += "\nSubject: ";
  text += request.subject;
  text += '\n';
  // Names every member passed in, the sender too if listed, though gets_copy refuses the sender a
  // copy.
  text += cc_lines(members);
  text += "/EX\n";
  return text;
}

bool gets_copy(std::string_view member, const Request& request) { return !same_call(member, request.sender); }

std::uint64_t messages_length(const Request& request, std::string_view bbs_call,
                              std::span<const std::string> members) {
  // Mirrors append_copy piece by piece: the first 2 is the CR LF after the subject, the other
  // closes an open last body line. A piece added there must be counted here.
  const std::uint64_t copy_rest = dos::dos_text_length(request.subject) + 2 + request.body_bytes +
                                  (request.body_line_open ? 2 : 0);
  std::uint64_t bytes = dos::dos_text_length(acknowledgement(request, bbs_call, members));
  for (const std::string& member : members) {
    if (gets_copy(member, request)) bytes += dos::dos_text_length(send_line(member, bbs_call)) + copy_rest;
  }
  return bytes;
}

bool append_copy(MailInFile& mail_in, std::string_view member, std::string_view bbs_call,
                 const Request& request, dos::File& spool) {
  mail_in.write(send_line(member, bbs_call));
  mail_in.write(request.subject);
  mail_in.write("\n");
  // The spool file holds the body as a copy carries it (CR LF, nothing past a Ctrl-Z): bytes.
  if (!mail_in.copy_from(spool, kSpoolFile, request.body_bytes)) return false;
  if (request.body_line_open) mail_in.write("\n");
  return mail_in.end_message();
}

}  // namespace distserver
