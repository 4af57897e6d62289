// The password tools' messages: one line each on the standard output.
#pragma once

#include <string_view>

#include "dos/console.h"

namespace passtools {

// Writes a code page 437 text and a line end. A failed write ends the run with the
// run-time error report.
void write_line(dos::Console& console, std::string_view cp437);

}  // namespace passtools
