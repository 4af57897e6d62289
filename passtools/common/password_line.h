// The first line of a password file, as reltak and update both take it.
#pragma once

#include <string>

#include "dos/files.h"

namespace passtools {

// Reads the first line of an open password file and closes it. A failure of either is not
// the program's to handle: it ends the run with the run-time error report.
std::string read_line_and_close(dos::File& file);

}  // namespace passtools
