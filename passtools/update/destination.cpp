#include "destination.h"

#include "dos/error_codes.h"
#include "dos/error_report.h"
#include "needs.h"

namespace update {
namespace {

// The destination's new content, in a file of its own beside it until it takes its place;
// removed again when the run fails before that, so that no copy of the day's line is left.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (made_.empty()) return;
    file_.close().ignore();  // the run has already failed; this only clears up after it
    dos::remove_file(made_).ignore();
  }

  dos::Status create(const std::string& destination) { return file_.create_beside(destination, made_); }
  dos::File& file() { return file_; }
  const std::string& name() const { return made_; }
  // It is the destination now: nothing is left to remove.
  void taken() { made_.clear(); }

 private:
  dos::File file_;
  std::string made_;
};

std::string line_bytes(std::string_view line) {
  // Written as bytes: the line is the shifted codes as they stand, a line end after them.
  return std::string(line) + "\r\n";
}

// False when the destination cannot be replaced; it is then to be written where it stands.
bool replace(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time) {
  Replacement replacement;
  if (!dos::replaceable(name)) return false;
  if (dos::Status refused = replacement.create(name)) {
    if (falls_back(refused)) return false;
    dos::must(refused);
  }
  dos::File& file = replacement.file();
  file.take_access_of(name).ignore();  // a new destination keeps the owner-only access it was made with
  dos::must(file.write(line_bytes(line)));
  if (time) file.set_time(*time).ignore();  // a failure keeps the time of the writing
  // Before the sync, so that the attribute is as durable as the line.
  dos::set_attributes(replacement.name(), dos::kHidden).ignore();  // a failure leaves it visible, no more
  dos::must(file.sync());
  dos::must(file.close());
  if (dos::replace_file(replacement.name(), name)) return false;
  replacement.taken();
  return true;
}

}  // namespace

dos::Status write_anew(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time) {
  if (replace(name, line, time)) return dos::kOk;
  if (dos::Status error = write_destination(name, line)) return error;
  give_time(name, time);
  dos::set_attributes(name, dos::kHidden).ignore();  // a failure leaves it visible, no more
  dos::must(dos::sync_file(name));
  return dos::kOk;
}

dos::Status write_destination(const std::string& name, std::string_view line) {
  dos::File file;
  if (dos::Status error = file.open(name, dos::OpenMode::create, dos::Privacy::owner_only)) return error;
  dos::must(file.write(line_bytes(line)));
  dos::must(file.close());
  return dos::kOk;
}

void give_time(const std::string& name, const std::optional<dos::FileTime>& time) {
  dos::File file;
  file.open(name, dos::OpenMode::read).ignore();  // a failure shows at the close
  if (time) file.set_time(*time).ignore();        // a failure keeps the time of the writing
  dos::must(file.close());
}

}  // namespace update
