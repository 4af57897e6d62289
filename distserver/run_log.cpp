#include "run_log.h"

#include "station.h"

namespace distserver {
namespace {

std::string copies_text(int copies) {
  return std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

std::string addressing_text(const RunReport& report) {
  if (report.list_name.empty() && report.sender.empty()) return "";
  return " (list " + report.list_name + ", sender " + report.sender + ")";
}

// What a failed run leaves for the operator to look at: the mail-in file as the run found
// it, or with the complete copies, and the spool file with the body.
std::string left_text(const RunReport& report) {
  if (!report.spool_made) return "nothing changed";
  std::string left;
  if (!report.mail_in_path.empty()) {
    left = report.mail_in_path;
    left += report.copies > 0 ? " keeps " + copies_text(report.copies) + ", no acknowledgement" : " as it was";
    left += ", ";
  }
  return left + std::string(kSpoolFile) + " kept";
}

}  // namespace

std::string delivered_line(const RunReport& report) {
  return report.request_path + " delivered" + addressing_text(report) + ": " + copies_text(report.copies) +
         " and the acknowledgement, " + std::to_string(report.appended) + " bytes appended to " +
         report.mail_in_path;
}

std::string failed_line(const RunReport& report, const Failure& failure) {
  std::string line = report.request_path + " not delivered" + addressing_text(report) + ": cannot ";
  line += failure.operation;
  line += " " + failure.file;
  if (!failure.reason.empty()) line += ": " + failure.reason;
  return line + "; left: " + left_text(report);
}

std::string wrong_command_line(std::size_t arguments) {
  return "wrong command line: " + std::to_string(arguments) +
         " arguments where the path of one request message is expected; no file touched";
}

}  // namespace distserver
