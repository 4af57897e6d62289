#include "run_log.h"

#include "dos/station_directory.h"

namespace passtools {
namespace {

std::string with_host_text(std::string_view what, std::string_view host_text) {
  std::string text(what);
  if (!host_text.empty()) text += " (" + std::string(host_text) + ")";
  return text;
}

// The report as the console shows it, without its full stop and line end.
std::string report_words(const dos::RuntimeError& error) {
  std::string line = dos::runtime_error_line(error);
  line.erase(line.find_last_not_of(".\r\n") + 1);
  return line;
}

}  // namespace

void RunLog::outcome(dos::LogPriority priority, std::string_view what, std::string_view host_text) {
  priority_ = priority;
  outcome_ = with_host_text(what, host_text);
}

void RunLog::runtime_error(const dos::RuntimeError& error, std::string_view host_text) {
  const std::string report = with_host_text(report_words(error), host_text);
  outcome_ = outcome_.empty() ? report : outcome_ + ", then " + report;
  priority_ = dos::LogPriority::error;
}

// "MOTPAS.TXT to MOTDEPASSEDUJOUR.TXT in /srv/orvik: the day's line written": the names as
// given, then the directory they are read from, which tells two stations on one host apart.
std::string RunLog::line() const { return dos::in_station_directory(subject_, station_) + ": " + outcome_; }

int run_logged(std::string_view program, const std::function<int(RunLog&)>& body) {
  RunLog log(dos::station_directory_for_log());
  const int status = dos::run_program([&] {
    try {
      return body(log);
    } catch (const dos::RuntimeError& error) {
      log.runtime_error(error, error.host_words);
      throw;
    }
  });
  dos::SystemLog(program, dos::LogFacility::authpriv).write(log.priority(), log.line());
  return status;
}

}  // namespace passtools
