/*
 * Sends the text first and its line end second, each checked by dos::must.
 */
#include "console_line.h"

#include "dos/error_report.h"

namespace passtools {

void write_line(dos::Console& console, std::string_view cp437) {
  dos::must(console.write(cp437));
  dos::must(console.line_end());
}

}  // namespace passtools
