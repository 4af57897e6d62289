#include "run_log.h"

#include <algorithm>

#include "station.h"

namespace distserver {
namespace {

// A name up to this long is shown whole; a longer one by its start and end, each kShownEnds
// long. Syslog daemons keep lines of 1 to 8 KB, and the log socket refuses a datagram far
// smaller than the longest path a run can be given.
constexpr std::size_t kShownWhole = 280;
constexpr std::size_t kShownEnds = 120;

// Every line opens with the station it is about.
std::string station_text(const std::string& station) {
  return "station " + shown_name(station.empty() ? std::string(kStationDirectory) : station) + ": ";
}

std::string copies_text(int copies) {
  return std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

std::string addressing_text(const RunReport& report) {
  if (report.list_name.empty() && report.sender.empty()) return "";
  return " (list " + shown_name(report.list_name) + ", sender " + shown_name(report.sender) + ")";
}

std::string mail_in_text(const RunReport& report);

// The run's complete messages that a failed undo leaves in the mail-in file.
std::string stayed_text(const RunReport& report) {
  const MailInLeft& left = report.mail_in;
  int copies = std::min(left.complete_messages, report.copies);
  std::string text;
  if (copies > 0) text = std::to_string(copies) + (copies == 1 ? " complete copy" : " complete copies");
  if (left.complete_messages > copies) text += text.empty() ? "the acknowledgement" : " and the acknowledgement";
  if (left.partial) text += text.empty() ? "a partial message" : " and a partial one";
  return text.empty() ? "nothing of the run's" : text;
}

// The file that the mail-in path named while the run held it, renamed or removed by another
// hand since: what the undo did to it through the run's own handle.
std::string moved_text(const RunReport& report) {
  const MailInLeft& left = report.mail_in;
  std::string text = "the file " + shown_name(report.mail_in_path) + " named, renamed or removed by another hand since, ";
  switch (left.state) {
    case MailInLeft::State::as_found: return text + (left.existed ? "put back as it was" : "made by this run and left empty");
    case MailInLeft::State::kept_copies:
      return text + "keeps " + copies_text(left.complete_messages) + ", no acknowledgement";
    case MailInLeft::State::changed: return text + left.found + ": changed by another hand, nothing more undone";
    default: break;
  }
  // The other states come from steps taken through the handle alike.
  MailInLeft named = left;
  named.moved = false;
  RunReport as_named = report;
  as_named.mail_in = named;
  return text + "then: " + mail_in_text(as_named);
}

// What a failed run left in the mail-in file, exactly: the operator retries only a run whose
// copies are not there.
std::string mail_in_text(const RunReport& report) {
  const std::string path = shown_name(report.mail_in_path);
  const MailInLeft& left = report.mail_in;
  if (left.moved) return moved_text(report);
  switch (left.state) {
    case MailInLeft::State::as_found: return left.existed ? path + " as it was" : "no " + path + ", as before";
    case MailInLeft::State::kept_copies:
      return path + " keeps " + copies_text(left.complete_messages) + ", no acknowledgement";
    case MailInLeft::State::not_cut: return path + ": " + stayed_text(report) + " stayed: the undo could not cut the file";
    case MailInLeft::State::mark_lost:
      if (left.mark_back > 0) {
        // Its text, to the mark, is as it was: only bytes past the mark are missing.
        return path + " cut back and its end-of-file mark put back, but the last " +
               std::to_string(left.mark_bytes - left.mark_back) + " of the " + std::to_string(left.mark_bytes - 1) +
               " bytes after it could not be";
      }
      return path + " cut back, but the end-of-file mark and the " + std::to_string(left.mark_bytes - 1) +
             " bytes after it could not be put back";
    case MailInLeft::State::not_removed: return path + " cut back to empty, but this run made it and could not remove it";
    case MailInLeft::State::made_kept:
      return path + ", made empty by this run, stays: the run could not tell it is still its own to remove";
    case MailInLeft::State::not_a_file: return path + ", no file but a device or a pipe, has what the run wrote";
    case MailInLeft::State::changed:
      return path + " " + left.found + ": changed by another hand, nothing more undone";
  }
  return path;
}

// What a failed run leaves for the operator to look at: the mail-in file as the run found
// it, or with the complete copies, and the spool file with the body.
std::string left_text(const RunReport& report) {
  if (!report.spool_made) return "nothing changed";
  std::string left;
  if (!report.mail_in_path.empty()) left = mail_in_text(report) + ", ";
  return left + std::string(kSpoolFile) + " kept";
}

}  // namespace

std::string shown_name(std::string_view name) {
  if (name.size() <= kShownWhole) return std::string(name);
  return std::string(name.substr(0, kShownEnds)) + "[... " + std::to_string(name.size() - 2 * kShownEnds) +
         " bytes left out ...]" + std::string(name.substr(name.size() - kShownEnds));
}

std::string delivered_line(const RunReport& report) {
  return station_text(report.station) + shown_name(report.request_path) + " delivered" + addressing_text(report) +
         ": " + copies_text(report.copies) + " and the acknowledgement, " + std::to_string(report.appended) +
         " bytes appended to " + shown_name(report.mail_in_path);
}

std::string failed_line(const RunReport& report, const Failure& failure) {
  std::string line = station_text(report.station) + shown_name(report.request_path) + " not delivered" +
                     addressing_text(report) + ": cannot ";
  line += failure.operation;
  line.append(" ").append(shown_name(failure.file));
  if (!failure.reason.empty()) line.append(": ").append(shown_name(failure.reason));
  return line.append("; left: ").append(left_text(report));
}

std::string stopped_line(const RunReport& report) {
  return station_text(report.station) + shown_name(report.request_path) +
         " not delivered: stopped by a shutdown or another stop request before delivering; nothing written";
}

std::string_view stop_request_name(dos::StopRequest request) {
  switch (request) {
    case dos::StopRequest::none: return "none";
    case dos::StopRequest::terminate: return "terminate";
    case dos::StopRequest::hang_up: return "hang-up";
    case dos::StopRequest::interrupt: return "interrupt";
    case dos::StopRequest::quit: return "quit";
  }
  return "none";
}

std::string wrong_command_line(const std::string& station, std::size_t arguments) {
  return station_text(station) + "wrong command line: " + std::to_string(arguments) +
         " arguments where the path of one request message is expected; no file touched";
}

}  // namespace distserver
