/*
 * The line is returned only after both the read and the close have succeeded.
 */
#include "password_line.h"

#include "dos/error_report.h"
#include "dos/text_file.h"

namespace passtools {

std::string read_line_and_close(dos::File& file) {
  std::string line = dos::must(dos::read_first_line(file));
  dos::must(file.close());
  return line;
}

}  // namespace passtools
