#include "error_report.h"

#include <windows.h>

#include "break_log_line.h"

namespace dos {
namespace {

// Runs on a thread of its own: the process ends at once, as a DOS program did on Ctrl-Break.
BOOL WINAPI end_on_break(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  send_break_log_line();
  TerminateProcess(GetCurrentProcess(), 255);
  return TRUE;
}

}  // namespace

void install_break_handler() { SetConsoleCtrlHandler(end_on_break, TRUE); }

// A Windows write fails with an error code on a closed pipe or a full disk; no signal ends it.
void ignore_write_signals() {}

}  // namespace dos
