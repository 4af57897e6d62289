#include "request_check.h"

#include <algorithm>

#include "distserver/mail_in.h"
#include "distserver/member_list.h"
#include "distserver/needs.h"
#include "distserver/request.h"
#include "distserver/station.h"
#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "list_check.h"
#include "need_check.h"
#include "room_check.h"
#include "station_file.h"

namespace stationcheck {
namespace {

constexpr std::string_view kRunFails = "distserver ends with status 1 on this request";

// The bytes a run appends for the request: a copy for every member but the sender, and the
// acknowledgement. Line ends count two bytes, as the file holds them.
std::uint64_t copies_size(const distserver::Request& request, std::uint64_t body, const std::string& bbs_call,
                          const std::vector<std::string>& members) {
  std::uint64_t bytes = 0;
  for (const std::string& member : members) {
    if (distserver::same_call(member, request.sender)) continue;
    bytes += distserver::send_line(member, bbs_call).size() + 1 + request.subject.size() + 2 + body;
  }
  std::string acknowledgement = distserver::acknowledgement(request, bbs_call, members);
  return bytes + acknowledgement.size() + static_cast<std::uint64_t>(std::ranges::count(acknowledgement, '\n'));
}

void check_request(const std::string& path, const std::string& mail_in_path, Findings& findings) {
  if (!report(judge(distserver::kRequestStep, path, "distserver"), path, kRunFails, findings)) return;
  dos::File file;
  dos::FileKind kind = dos::FileKind::regular;
  distserver::Request request;
  distserver::MessageShape shape;
  dos::Status error = open_station_file(path, file, kind);
  if (error.ok()) {
    dos::TextReader reader(file);
    shape = distserver::read_message(reader, request, [](std::string_view) {});
    error = reader.error();
  }
  if (error) {
    findings.error(path, "cannot be read (" + error_words(error) + "): " + std::string(kRunFails));
    return;
  }
  if (shape.lines_read < 2) {
    findings.warning(path, shape.lines_read == 0 ? "empty: it names no list" : "no subject line: the copies go out without one");
  }
  if (request.sender.empty()) {
    findings.warning(path, "its addressing line names no sender (the fourth word): the acknowledgement is sent to no one");
  }
  const std::string list_file = request.list_name + std::string(distserver::kListSuffix);
  findings.ok(path, "to the list " + in_quotes(request.list_name) + " from " + in_quotes(request.sender) +
                        ", subject " + in_quotes(request.subject) + "; " +
                        counted(shape.body_lines, "body line", "body lines") + ", " +
                        counted(static_cast<std::size_t>(shape.route_lines), "route line", "route lines") +
                        " left out of the copies");
  auto list = check_list(request.list_name, dos::find_name(list_file), findings);
  if (!list) {
    findings.error(path, "addressed to the list " + in_quotes(request.list_name) + ", which no run can read: " +
                             std::string(kRunFails));
    return;
  }
  // Each line end takes two bytes in the files.
  const std::uint64_t body = shape.body_bytes + shape.body_lines;
  if (!check_fits(std::string(distserver::kSpoolFile), body, "its body in file.tem", findings)) return;
  if (mail_in_path.empty()) return;
  // The BBS call only adds its length to each send line: the longest a chunk gives is counted.
  const std::string call(distserver::kChunkMax, ' ');
  check_fits(dos::find_name(mail_in_path), copies_size(request, body, call, list->members),
             "its copies in the mail-in file", findings);
}

}  // namespace

void check_requests(const std::vector<std::string>& paths, const std::string& mail_in_path, Findings& findings) {
  for (const std::string& path : paths) check_request(path, mail_in_path, findings);
}

}  // namespace stationcheck
