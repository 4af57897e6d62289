#include "source.h"

#include "dos/error_codes.h"
#include "needs.h"
#include "passtools/common/password_line.h"

namespace update {

dos::Result<Source> read_source(const std::string& name) {
  dos::File file;
  if (dos::Status error = dos::open_for(file, name, kSourceStep)) return error;
  Source source;
  if (dos::Result<dos::FileTime> time = file.get_time(); time.ok()) source.time = *time;
  if (dos::Result<dos::FileIdentity> identity = file.identity(); identity.ok()) source.identity = *identity;
  source.line = passtools::read_line_and_close(file);
  return source;
}

}  // namespace update
