/*
 * Judges request messages before a distserver run gets them, parsing them with distserver's own
 * read_message so that the findings rest on the parse a run would make. Both entry points go
 * through read_request and list_file_of: requested_list_files gathers the list files and reports
 * nothing, while check_requests puts what it learns into Findings. A single request is taken
 * through its file, its text, its list and the room for its copies, in that order, since the size
 * of the copies is worked out from the list's members.
 */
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
#include "spool_check.h"
#include "station_file.h"

namespace stationcheck {
namespace {

constexpr std::string_view kRunFails = "distserver ends with status 1 on this request";

// The request as distserver reads it; `error` says why it cannot be read.
distserver::Request read_request(const std::string& path, distserver::MessageShape& shape, dos::Status& error) {
  distserver::Request request;
  // When the file does not open, the request stays empty and `shape` as it came, so callers look
  // at `error` before either.
  dos::Result<dos::File> file = open_station_file(path);
  error = file.status();
  if (file.ok()) {
    dos::TextReader reader(*file);
    // The callback drops the text it is handed: the request's fields and the counts in `shape` are
    // all the checks use.
    shape = distserver::read_message(reader, request, [](std::string_view) {});
    error = reader.error();
  }
  return request;
}

std::string list_file_of(const distserver::Request& request) {
  return dos::find_name(request.list_name + std::string(distserver::kListSuffix));
}

void check_request(const std::string& path, const std::optional<MailInSetting>& settings, Findings& findings) {
  if (!report(judge(distserver::kRequestStep, path, "distserver"), path, kRunFails, findings)) return;
  distserver::MessageShape shape;
  dos::Status error;
  const distserver::Request request = read_request(path, shape, error);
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
  findings.ok(path, "to the list " + in_quotes(request.list_name) + " from " + in_quotes(request.sender) +
                        ", subject " + in_quotes(request.subject) + "; " +
                        counted(shape.body_lines, "body line", "body lines") + ", " +
                        counted(static_cast<std::size_t>(shape.route_lines), "route line", "route lines") +
                        " left out of the copies");
  // Kept apart at first, so that the errors counted below are this list's alone and not those
  // already in `findings`.
  Findings listed;
  auto list = check_list(request.list_name, list_file_of(request), listed);
  findings.add_all(listed);
  if (!list) {
    // The list's own fault, said above, is this request's too: counted once.
    findings.add(listed.count(Level::error) > 0 ? Level::ok : Level::error, path,
                 "addressed to the list " + in_quotes(request.list_name) + ", which no run can read: " +
                     std::string(kRunFails));
    return;
  }
  // Without settings the copies count as 0 bytes and their path is empty; check_run_room then
  // judges file.tem alone.
  const std::uint64_t bytes =
      settings ? distserver::messages_length(request, settings->bbs_call, list->members) : 0;
  check_run_room(request.body_bytes, settings ? settings->path : std::string(), bytes,
                 "distserver's run on this request (its body in file.tem, its copies in the mail-in file)", findings);
}

}  // namespace

std::optional<std::vector<std::string>> requested_list_files(const std::vector<std::string>& paths) {
  // No requests at all gives none, while requests that cannot be read give an empty vector, so the
  // two cases stay apart. Two requests to one list put its file in twice.
  if (paths.empty()) return std::nullopt;
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    distserver::MessageShape shape;
    dos::Status error;
    const distserver::Request request = read_request(path, shape, error);
    if (!error) files.push_back(list_file_of(request));
  }
  return files;
}

void check_requests(const std::vector<std::string>& paths, const std::optional<MailInSetting>& settings,
                    Findings& findings) {
  for (const std::string& path : paths) check_request(path, settings, findings);
}

}  // namespace stationcheck
