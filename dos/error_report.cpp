#include "error_report.h"

#include <cstdio>
#include <new>

#include "console.h"
#include "error_codes.h"

namespace dos {
namespace {

// Turbo Pascal's numbers for the failures that are not I/O.
constexpr int kHeapOverflow = 203;
constexpr int kUnexpected = 217;

}  // namespace

std::string place_of(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line());
}

void must(const Status& status, std::source_location where) {
  if (status) throw RuntimeError{status.code(), place_of(where), failure_text(status)};
}

std::string runtime_error_line(const RuntimeError& error) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", error.code & 0xFF);
  return "Runtime error " + std::string(number) + " at " + error.place + ".\r\n";
}

int run_program(const std::function<int()>& body) {
  install_break_handler();
  ignore_write_signals();
  RuntimeError failure;
  try {
    return body();
  } catch (const RuntimeError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = {kHeapOverflow, "memory", {}};
  } catch (...) {
    failure = {kUnexpected, "unknown", {}};
  }
  // The console is written through, so nothing of the program's own output is pending.
  Console console;
  // A report that cannot be written has nowhere else to go.
  static_cast<void>(console.write_raw(runtime_error_line(failure)));
  return failure.code & 0xFF;
}

}  // namespace dos
