#include "destination.h"

#include "dos/error_codes.h"
#include "dos/error_report.h"

namespace update {

bool write_destination(const std::string& name, std::string_view line) {
  dos::File file;
  if (file.open(name, dos::OpenMode::create, dos::Privacy::owner_only) != dos::kOk) return false;
  // Written as bytes: the line is the shifted codes as they stand, a line end after them.
  dos::must(file.write(std::string(line) + "\r\n"));
  dos::must(file.close());
  return true;
}

void give_time(const std::string& name, const std::optional<dos::FileTime>& time) {
  dos::File file;
  file.open(name, dos::OpenMode::read);  // not checked: a failure shows at the close
  if (time) file.set_time(*time);         // a failure keeps the time of the writing
  dos::must(file.close());
}

}  // namespace update
