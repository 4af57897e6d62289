// The password tools' line in the host's log, one per run: what the run worked on (names of
// files, never their contents) and how it ended. No password line, shifted line, challenge,
// position or answer ever goes into it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/break_log_line.h"
#include "dos/error_report.h"
#include "dos/system_log.h"

namespace passtools {

class RunLog {
 public:
  // `station` is the directory the run's names are read from, as the line shows it; `log`
  // takes the line of a run that a break or a stop request ends at once.
  RunLog(std::string station, dos::SystemLog& log);
  // What the run works on, as the line's start: "MOTPAS.TXT to MOTDEPASSEDUJOUR.TXT".
  void about(std::string subject);
  // How the run ended; `failure` is the failure's dos::failure_text, if any.
  void outcome(dos::LogPriority priority, std::string_view what, std::string_view failure = {});
  // Something more about how the run ended, after the outcome so far.
  void add(dos::LogPriority priority, std::string_view what);
  // The run-time error report that ended the run, after whatever outcome came before it.
  void runtime_error(const dos::RuntimeError& error, std::string_view failure);

  dos::LogPriority priority() const { return priority_; }
  std::string line() const;
  // Sends the run's line; from here a break sends none.
  void write();

 private:
  // The line as a break would end the run now: what was done so far, then the stop.
  void prepare_break_line();

  std::string station_;
  std::string subject_;
  std::string outcome_;
  dos::LogPriority priority_ = dos::LogPriority::info;
  dos::SystemLog& log_;
  std::optional<dos::BreakLogLine> break_line_;
};

// Runs a program's body under dos::run_program and then writes the run's one line to the
// authentication log as `program`; a run-time error report is logged with its number, its
// place and the failure's words. A break or a stop request ends the run at once
// with status 255, its line saying what was done before it.
int run_logged(std::string_view program, const std::function<int(RunLog&)>& body);

}  // namespace passtools
