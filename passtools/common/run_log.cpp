#include "run_log.h"

#include "dos/station_directory.h"
#include "dos/stop_hold.h"

namespace passtools {
namespace {

std::string with_failure(std::string_view what, std::string_view failure) {
  std::string text(what);
  if (!failure.empty()) text += " (" + std::string(failure) + ")";
  return text;
}

// The report as the console shows it, without its full stop and line end.
std::string report_words(const dos::RuntimeError& error) {
  std::string line = dos::runtime_error_line(error);
  line.erase(line.find_last_not_of(".\r\n") + 1);
  return line;
}

}  // namespace

RunLog::RunLog(std::string station, dos::SystemLog& log) : station_(std::move(station)), log_(log) {
  prepare_break_line();
}

void RunLog::about(std::string subject) {
  subject_ = std::move(subject);
  prepare_break_line();
}

void RunLog::outcome(dos::LogPriority priority, std::string_view what, std::string_view failure) {
  priority_ = priority;
  outcome_ = with_failure(what, failure);
  prepare_break_line();
}

void RunLog::add(dos::LogPriority priority, std::string_view what) {
  priority_ = priority;
  outcome_ = outcome_.empty() ? std::string(what) : outcome_ + ", " + std::string(what);
  prepare_break_line();
}

void RunLog::prepare_break_line() {
  constexpr std::string_view kStopped = "stopped by a break or a stop request";
  const std::string text = outcome_.empty() ? std::string(kStopped) : outcome_ + ", then " + std::string(kStopped);
  break_line_.reset();
  break_line_.emplace(log_, dos::LogPriority::warning, dos::in_station_directory(subject_, station_) + ": " + text);
}

void RunLog::runtime_error(const dos::RuntimeError& error, std::string_view failure) {
  const std::string report = with_failure(report_words(error), failure);
  outcome_ = outcome_.empty() ? report : outcome_ + ", then " + report;
  priority_ = dos::LogPriority::error;
  prepare_break_line();
}

// "MOTPAS.TXT to MOTDEPASSEDUJOUR.TXT in /srv/orvik: the day's line written": the names as
// given, then the directory they are read from, which tells two stations on one host apart.
std::string RunLog::line() const { return dos::in_station_directory(subject_, station_) + ": " + outcome_; }

void RunLog::write() {
  // Held to the program's end, so that a stop can neither cut the line nor send the break's
  // line beside it, nor turn the status of a run that did its work into a break's: the run
  // ends straight after the line anyway.
  dos::StopHold hold;
  hold.hold_to_exit();
  break_line_.reset();
  log_.write(priority_, line());
}

int run_logged(std::string_view program, const std::function<int(RunLog&)>& body) {
  dos::SystemLog system_log(program, dos::LogFacility::authpriv);
  RunLog log(dos::station_directory_for_log(), system_log);
  const int status = dos::run_program([&] {
    dos::end_stop_requests_as_break();
    try {
      return body(log);
    } catch (const dos::RuntimeError& error) {
      log.runtime_error(error, error.failure);
      throw;
    }
  });
  log.write();
  return status;
}

}  // namespace passtools
