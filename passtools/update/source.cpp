#include "source.h"

#include "dos/error_codes.h"
#include "passtools/common/password_line.h"

namespace update {

dos::Status read_source(const std::string& name, Source& source) {
  dos::File file;
  if (dos::Status error = file.open(name, dos::OpenMode::read)) return error;
  dos::FileTime time;
  if (file.get_time(time).ok()) source.time = time;
  source.line = passtools::read_line_and_close(file);
  return dos::kOk;
}

}  // namespace update
