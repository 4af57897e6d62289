/*
 * Reads each request with distserver's own reader and follows what its run would need, in order:
 * the message, the list it addresses, room for the body, room for the copies. A step that would
 * end the run stops the check of that request, while a missing subject or sender is only warned
 * about. Requests are checked one by one, each against the room free at that moment.
 */
#include "request_check.h"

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

void check_request(const std::string& path, const std::optional<MailInSetting>& settings, Findings& findings) {
  if (!report(judge(distserver::kRequestStep, path, "distserver"), path, kRunFails, findings)) return;
  distserver::Request request;
  distserver::MessageShape shape;
  dos::Result<dos::File> file = open_station_file(path);
  dos::Status error = file.status();
  if (file.ok()) {
    dos::TextReader reader(*file);
    // The body lines are dropped as they come, since only the counts and lengths kept in `shape`
    // and `request` are needed.
    shape = distserver::read_message(reader, request, [](std::string_view) {});
    // A read that breaks off shows only in the reader, so this is taken after the whole message
    // has been read.
    error = reader.error();
  }
  if (error) {
    findings.error(path, "cannot be read (" + error_words(error) + "): " + std::string(kRunFails));
    return;
  }
  // No lines at all means an empty file; one line is the addressing line without a subject.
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
  // The members are needed further down, because the length of the copies depends on them.
  auto list = check_list(request.list_name, dos::find_name(list_file), findings);
  if (!list) {
    findings.error(path, "addressed to the list " + in_quotes(request.list_name) + ", which no run can read: " +
                             std::string(kRunFails));
    return;
  }
  if (!check_fits(std::string(distserver::kSpoolFile), request.body_bytes, "its body in file.tem", findings)) return;
  // Without a mail-in path there is no second file whose room could be checked.
  if (!settings) return;
  check_fits(dos::find_name(settings->path), distserver::messages_length(request, settings->bbs_call, list->members),
             "its copies in the mail-in file", findings);
}

}  // namespace

void check_requests(const std::vector<std::string>& paths, const std::optional<MailInSetting>& settings,
                    Findings& findings) {
  for (const std::string& path : paths) check_request(path, settings, findings);
}

}  // namespace stationcheck
