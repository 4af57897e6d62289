// The password tools' line in the host's log, one per run: what the run worked on (names of
// files, never their contents) and how it ended. No password line, shifted line, challenge,
// position or answer ever goes into it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/error_report.h"
#include "dos/system_log.h"

namespace passtools {

class RunLog {
 public:
  // `station` is the directory the run's names are read from, as the line shows it.
  explicit RunLog(std::string station) : station_(std::move(station)) {}
  // What the run works on, as the line's start: "MOTPAS.TXT to MOTDEPASSEDUJOUR.TXT".
  void about(std::string subject) { subject_ = std::move(subject); }
  // How the run ended; `host_text` is the host's own words for a failure, if any.
  void outcome(dos::LogPriority priority, std::string_view what, std::string_view host_text = {});
  // The run-time error report that ended the run, after whatever outcome came before it.
  void runtime_error(const dos::RuntimeError& error, std::string_view host_text);

  dos::LogPriority priority() const { return priority_; }
  std::string line() const;

 private:
  std::string station_;
  std::string subject_;
  std::string outcome_;
  dos::LogPriority priority_ = dos::LogPriority::info;
};

// Runs a program's body under dos::run_program and then writes the run's one line to the
// authentication log as `program`; a run-time error report is logged with its number, its
// place and the host's words for the failure.
int run_logged(std::string_view program, const std::function<int(RunLog&)>& body);

}  // namespace passtools
