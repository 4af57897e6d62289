#include "destination.h"

#include "dos/error_codes.h"
#include "dos/error_report.h"

namespace update {
namespace {

// The destination's new content, in a file of its own beside it until it takes its place;
// removed again when the run fails or stops before that, so that no copy of the day's line is
// left.
class Replacement {
 public:
  // `left_behind` gets the new file's name if it cannot be removed, for the log.
  explicit Replacement(std::string& left_behind) : left_behind_(left_behind) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (made_.empty()) return;
    file_.close().ignore();  // the run has already failed; this only clears up after it
    if (dos::remove_file(made_)) left_behind_ = made_;
  }

  dos::Status create(const std::string& destination) {
    dos::Result<std::string> made = file_.create_beside(destination);
    if (made.ok()) made_ = *made;
    return made.status();
  }
  dos::File& file() { return file_; }
  const std::string& name() const { return made_; }
  // It is the destination now: nothing is left to remove.
  void taken() { made_.clear(); }

 private:
  dos::File file_;
  std::string made_;
  std::string& left_behind_;
};

std::string line_bytes(std::string_view line) {
  // Written as bytes: the line is the shifted codes as they stand, a line end after them.
  return std::string(line) + "\r\n";
}

// The new file, written whole and made durable with its time, mode and marks, then put in the
// destination's place; or the directory's refusal (in_place_after) to make it or to let it take
// that place.
WriteResult replace(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time,
                    bool existing, const dos::StopHold& hold, std::string& left_behind) {
  Replacement replacement(left_behind);
  if (dos::Status error = replacement.create(name)) return {Written::not_created, error};
  dos::File& file = replacement.file();
  dos::must(file.write(line_bytes(line)));
  if (time) file.set_time(*time).ignore();  // a failure keeps the time of the writing
  // The destination's owner, mode, access list and attributes last, now that the file holds
  // the whole line; a new destination keeps the owner-only access it was made with. Then the
  // marks, before the sync so that they are as durable as the line. The destination takes the
  // new content with all of them or not at all: a failure of one leaves it as it was. What its
  // file system cannot hold (FAT, exFAT) is only said.
  dos::Unkept unkept;
  if (existing) unkept = dos::must(file.take_access_of(name));
  unkept |= dos::must(dos::set_marks(replacement.name(), dos::kHidden));
  dos::must(file.sync());
  dos::must(file.close());
  if (hold.requested()) return {Written::stopped, {}};
  if (dos::Status error = dos::replace_file(replacement.name(), name)) {
    // A directory that takes a new file may still refuse it the destination's place (a sticky
    // one, the destination another's): as a refusal of the new file.
    if (in_place_after(error)) return {Written::not_created, error};
    dos::must(error);
  }
  replacement.taken();
  return {Written::replaced, {}, dos::EntryKind::none, unkept};
}

// The marks go with the content: as its step says, a destination whose read-only mark would
// refuse the opening loses the mark for the writing, and keeps its marks when it cannot be opened.
WriteResult write_in_place(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time) {
  const dos::Result<std::uint8_t> attributes = dos::get_attributes(name);
  const std::uint8_t before = attributes.ok() ? *attributes : 0;
  const bool read_only = kInPlaceStep.clears_read_only && dos::mark_refuses(dos::OpenMode::create, before);
  if (read_only) dos::set_attributes(name, before & ~dos::kReadOnly).ignore();  // the open says if it did not take
  if (dos::Status error = write_destination(name, line)) {
    if (read_only) dos::set_attributes(name, before).ignore();  // as it was, as far as the host lets
    return {Written::not_created, error};
  }
  give_time(name, time);
  // A failure leaves it visible, no more.
  const dos::Result<dos::Unkept> marks = dos::set_marks(name, dos::kHidden);
  return {Written::in_place, dos::sync_file(name), dos::EntryKind::none, marks.ok() ? *marks : dos::Unkept{}};
}

}  // namespace

WriteResult write_anew(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time,
                       const dos::StopHold& hold, std::string& left_behind) {
  const dos::EntryKind kind = dos::entry_kind(name);
  switch (way_for(kind, dos::keeps_every_name(name))) {
    case Way::refuse: return {Written::refused, {}, kind};
    case Way::in_place: return write_in_place(name, line, time);
    case Way::replace: break;
  }
  WriteResult result = replace(name, line, time, kind != dos::EntryKind::none, hold, left_behind);
  if (result.written == Written::not_created && in_place_after(result.failure)) {
    return write_in_place(name, line, time);
  }
  // In place: what is left is to make that durable, which is reported, never undone.
  if (result.written == Written::replaced) result.failure = dos::sync_entry(name);
  return result;
}

dos::Status write_destination(const std::string& name, std::string_view line) {
  dos::File file;
  if (dos::Status error = dos::open_for(file, name, kInPlaceStep, dos::Privacy::owner_only)) return error;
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
