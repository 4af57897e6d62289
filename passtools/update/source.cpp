#include "source.h"

#include "dos/error_codes.h"
#include "passtools/common/password_line.h"

namespace update {

std::optional<Source> read_source(const std::string& name) {
  dos::File file;
  if (file.open(name, dos::OpenMode::read) != dos::kOk) return std::nullopt;
  Source source;
  dos::FileTime time;
  if (file.get_time(time) == dos::kOk) source.time = time;
  source.line = passtools::read_line_and_close(file);
  return source;
}

}  // namespace update
