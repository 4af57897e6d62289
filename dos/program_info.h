// What an operator asks any program of the station before trusting it: its version and the
// kind of daily shift key its build holds (--version), and how to call it (--help). Not a DOS
// service, but what a Debian tool answers; every other command line goes on as DOS had it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system_log.h"

namespace dos {

struct ProgramInfo {
  std::string_view name;     // "distserver"
  std::string_view usage;    // "distserver REQUEST.MSG": the usage line, after "Usage: "
  std::string_view purpose;  // what it is for, in lines of at most 80 characters, each ended by "\n"
  bool holds_daily_shift_key = false;  // reltak and update; distserver and tncclock have none
  // A program silent on the console when it fails: --help says where its reason goes.
  std::optional<LogFacility> failures_logged = std::nullopt;
};

// The --version text: the program's name and the version of the station tools; for a program
// that holds the daily shift's key, whether it is the public default key or the station's own
// (never its values).
std::string version_text(std::string_view name, bool holds_daily_shift_key);

// The --help text: the usage, the purpose, the way to a file named like an option, and the
// manual page to read.
std::string help_text(const ProgramInfo& info);

// Where this host's reader finds the manual page of `name` and that of the station's files.
std::string manual_line(std::string_view name);

// When the command line is "--help" or "--version" and nothing else, prints its text on
// standard output and gives the exit status (0; 1 when the text cannot be written). Any
// other command line, "./--help" included, gives nothing: the run goes on as it always did.
std::optional<int> answer_info_request(int argc, char* argv[], const ProgramInfo& info);

}  // namespace dos
