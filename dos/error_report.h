// The run-time error report: how a program ends on an I/O error it does not test itself,
// and on a break from the keyboard.
#pragma once

#include <functional>
#include <source_location>
#include <string>

#include "result.h"
#include "status.h"

namespace dos {

// Raised by must(); run_program() prints the report.
struct RuntimeError {
  int code;
  std::string place;
  std::string failure;  // the failure in the operator's words (failure_text), for the log; not in the report
};

// "file:line" of a place in the sources, the place shown in the report.
std::string place_of(const std::source_location& where);

// Ends the run with the run-time error report when `status` is a failure.
void must(const Status& status, std::source_location where = std::source_location::current());
// The same for a call with a value: the value, where the call succeeded.
template <typename T>
T must(Result<T> result, std::source_location where = std::source_location::current()) {
  must(result.status(), where);
  return std::move(result).value();
}

// The report's line, line end included: "Runtime error 103 at update/main.cpp:40.\r\n".
std::string runtime_error_line(const RuntimeError& error);

// Runs a program's body: a break from the keyboard ends it with status 255 and no report;
// a RuntimeError prints the report on standard output and ends with its number.
int run_program(const std::function<int()>& body);

// Makes a break from the keyboard end the program at once with status 255 and no report.
void install_break_handler();

// The status a break gives: the DOS program's, kept where a break loses nothing.
inline constexpr int kBreakStatus = 255;

// Makes the station's other requests to stop (a shutdown, a closed terminal, a quit) end the
// program as a break does: for a program that leaves nothing half done when it ends at once.
void end_stop_requests_as_break();

// Makes every request to stop (a shutdown, a closed terminal, a break, a quit) send the line
// that a BreakLogLine holds, then end the program as the request would have without it: by
// that signal on POSIX, with the console's break status on Windows. For a program that has
// nothing half done while no StopHold holds the requests off.
void end_stop_requests_with_line();

// A reader gone or a file-size limit fails the write like any other failure, instead of
// killing the run in the middle of a file.
void ignore_write_signals();

}  // namespace dos
