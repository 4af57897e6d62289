#include "mail_in_file.h"

#include <algorithm>

#include "dos/file_status.h"
#include "dos/text_file.h"
#include "lock_wait_bound.h"
#include "mail_in_end.h"
#include "needs.h"

namespace distserver {
namespace {

// Chosen on the benchmark (a 10 MB body to 80 members): copies in 512 KB blocks take about 0.7
// of the time they take in 64 KB blocks; 1 and 2 MB gain nothing more, 4 MB lose (the block no
// longer stays in the processor's cache). The run's bytes go out in writes of about this much:
// a body of up to this much is read once and its copies gathered with their send lines and
// subjects, so that a long list costs a write per block, not two per member.
constexpr std::size_t kCopyBlock = 512 * 1024;

// What the file holds from `offset` to `length`, read through a handle of its own.
// A file that ends short of `length` is kGeneralFailure.
dos::Status read_from(dos::File& file, std::uint64_t offset, std::uint64_t length, std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(length - offset), '\0');
  if (bytes.empty()) return dos::kOk;
  if (dos::Status error = file.seek(offset)) return error;
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    dos::Result<std::size_t> got = file.read(std::span<char>(bytes).subspan(filled));
    if (!got.ok()) return got.status();
    if (*got == 0) return dos::kGeneralFailure;
    filled += *got;
  }
  return dos::kOk;
}

// Opens what `path` names now for reading, in `file`, for its identity.
dos::Result<dos::FileIdentity> open_for_identity(dos::File& file, const std::string& path) {
  if (dos::Status error = file.open(path, dos::OpenMode::read)) return error;
  return file.identity();
}

}  // namespace

MailInFile::~MailInFile() {
  if (stage_ != Stage::committed) give_back();
}

bool MailInFile::open(std::string_view path, const OwnFiles& own, const station::RunFiles& files,
                      std::chrono::milliseconds lock_wait) {
  undo_.path = path;
  dos::File named;
  if (open_named_file(own, files, lock_wait, named) && take_end(named)) {
    stage_ = Stage::locked;
    return true;
  }
  // Nothing of the run's is in the file yet; only a file that it made may have to go.
  remove_made_file(undo_, file_, left_);
  file_.close().ignore();  // nothing of the run's is in it: its close has nothing to lose
  stage_ = Stage::given_back;
  return false;
}

// A run that made the file and failed removes it again, perhaps while this run waited for
// its lock: the run appends only to the file that the name still names once it holds it.
bool MailInFile::open_named_file(const OwnFiles& own, const station::RunFiles& files,
                                 std::chrono::milliseconds lock_wait, dos::File& named) {
  const std::string& path = undo_.path;
  // Before the opening, which would make what a link to nothing leads to.
  if (std::string_view own_file = own.named_by(path); !own_file.empty()) {
    return failed(failure_, path, "open", "it is the run's own " + std::string(own_file));
  }
  // A link to nothing that leads to another spelling of a file the run has taken: the opening
  // would make a second file that DOS takes for that one.
  if (!dos::identify(path).ok()) {
    if (dos::Result<dos::FileIdentity> led_to = station::identify_led_to(path); led_to.ok()) {
      if (std::optional<station::RoleFile> other = files.other_than(station::Role::mail_in, *led_to)) {
        return failed(failure_, path, "open",
                      station::one_file_text({station::Role::mail_in, path, *led_to}, *other));
      }
    } else {
      // Neither there yet: whichever run comes first makes the other's file.
      std::string target;
      const bool through_link = dos::link_end(path, target) == dos::LinkEnd::dangling;
      if (std::optional<station::RoleFile> other =
              files.made_as_one_with(station::Role::mail_in, path, through_link)) {
        return failed(failure_, path, "open", station::one_file_text({station::Role::mail_in, path, {}}, *other));
      }
    }
  }
  for (;;) {
    undo_.identified = false;
    if (dos::Status error = dos::open_for(file_, path, kMailInStep)) {
      left_.existed = dos::get_attributes(path).ok();  // for the log
      return failed(failure_, path, kMailInStep.operation, error);
    }
    stage_ = Stage::opened;
    undo_.created = file_.made();
    undo_.made_path = file_.made_name();
    left_.existed = !undo_.created;
    dos::Result<dos::FileIdentity> identity = file_.identity();
    if (!identity.ok()) return failed(failure_, path, "open", identity.status());
    undo_.held = *identity;
    undo_.identified = true;
    if (!may_append_to(own, files)) return false;
    if (!lock(lock_wait)) return false;
    dos::Result<dos::FileIdentity> found = open_for_identity(named, path);
    if (found.ok() && *found == undo_.held) return true;
    // Gone, or another file under the name now: start again. Any other failure (a file that
    // this user may write but not read) would fail every try.
    if (!found.ok() && !is_gone(found.status())) return failed(failure_, path, "open", found.status());
    file_.close().ignore();  // nothing was written to the file given up
  }
}

// Waits for the lock within what is left of `lock_wait`, which a try on a file that a failed
// run removed meanwhile uses up too.
bool MailInFile::lock(std::chrono::milliseconds& lock_wait) {
  std::chrono::milliseconds waited{};
  dos::Status error = file_.lock_within(lock_wait, waited);
  lock_wait -= std::min(waited, lock_wait);
  if (error == dos::kLockViolation) {
    return failed(failure_, undo_.path, "lock", lock_wait_failure(dos::lock_holder(undo_.held), waited));
  }
  return !error || failed(failure_, undo_.path, "lock", error);
}

// False, said in the failure, for a file the run must not append to: its own, another it has
// taken (the request, the list), or a file that the path's links lead to under another
// spelling of an own file's name (made by the opening: DOS would take it for that file).
bool MailInFile::may_append_to(const OwnFiles& own, const station::RunFiles& files) {
  const std::string& path = undo_.path;
  if (std::string_view own_file = own.which(undo_.held); !own_file.empty()) {
    return failed(failure_, path, "open", "it is the run's own " + std::string(own_file));
  }
  const station::RoleFile mail_in{station::Role::mail_in, path, undo_.held};
  if (std::optional<station::RoleFile> other = files.other_than(station::Role::mail_in, undo_.held)) {
    return failed(failure_, path, "open", station::one_file_text(mail_in, *other));
  }
  if (std::string_view own_file = own.spelled_by(path); !own_file.empty()) {
    return failed(failure_, path, "open", "it leads to another spelling of the run's own " + std::string(own_file));
  }
  return true;
}

// The length is taken under the lock: another station's run may append until then. `named`
// reads the same file.
bool MailInFile::take_end(dos::File& named) {
  const std::string& path = undo_.path;
  dos::Result<std::uint64_t> size = file_.size();
  if (!size.ok()) return failed(failure_, path, "open", size.status());
  const std::uint64_t length = *size;
  // A file that another run made and wrote to while this one waited is not this run's.
  undo_.created = undo_.created && length == 0;
  left_.existed = !undo_.created;
  dos::Result<dos::FileStatus> status = dos::file_status(path);
  undo_.regular = !status.ok() || status->kind == dos::FileKind::regular;
  std::uint64_t tail_start = length - std::min<std::uint64_t>(length, kMailInTailRead);
  std::string tail;
  if (dos::Status error = read_from(named, tail_start, length, tail)) return failed(failure_, path, "read", error);
  MailInEnd end = find_mail_in_end(tail, length);
  undo_.append_at = end.append_at;
  undo_.length = length;
  undo_.replaced = tail.substr(static_cast<std::size_t>(end.append_at - tail_start));
  if (end.needs_line_end) write("\n");
  return true;
}

// Room first: a full disk or the file-size limit then fails the run before it has anything to
// undo, and no undo races the importer. Putting an end-of-file mark back needs room too.
bool MailInFile::make_room(std::uint64_t message_bytes) {
  const std::string& path = undo_.path;
  if (!undo_.regular) {
    stage_ = Stage::appending;
    return true;
  }
  const std::uint64_t run_end = undo_.append_at + pending_.size() + message_bytes;
  const std::uint64_t found_end = undo_.length;
  if (run_end > found_end) {
    if (dos::Status error = file_.reserve(found_end, run_end - found_end)) return failed(failure_, path, "write", error);
  }
  if (!undo_.replaced.empty() && !cut_at_mark()) return false;
  stage_ = Stage::appending;
  if (undo_.replaced.empty()) return true;
  // The cut gave back the room past the mark; a failure to take it again puts the mark back.
  if (dos::Status error = file_.reserve(undo_.append_at, run_end - undo_.append_at)) return write_failed("write", error);
  // Room for the undo to put the rest of a tail longer than the run's bytes back, where the
  // file-size limit lets it: a file found past the limit takes the run's bytes when they fit
  // under it (they end the file), though a failed run could put back only what lies under it.
  if (found_end > run_end) file_.reserve(run_end, found_end - run_end).ignore();
  return true;
}

// The run's bytes go over the mark, and a failed run writes the mark and what followed it back
// in the same place. Before anything is cut, a cut that changes nothing shows that the file
// takes one (an append-only file refuses it). A failure then leaves the file as it was.
bool MailInFile::cut_at_mark() {
  for (std::uint64_t length : {undo_.length, undo_.append_at}) {
    dos::Result<dos::CutBack> cut = file_.cut_back(length);
    if (!cut.ok()) return cut_failed(cut.status());
    if (*cut == dos::CutBack::already_shorter) {
      left_.changed_by_another("was cut by another hand before the run wrote");
      return failed(failure_, undo_.path, "write", "another hand cut it while the run opened it");
    }
  }
  undo_.length = undo_.append_at;
  return true;
}

// A failed cut may have been made all the same: the length tells, and the undo then puts the
// mark back.
bool MailInFile::cut_failed(const dos::Status& error) {
  dos::Result<std::uint64_t> size = file_.size();
  if (size.ok() && *size < undo_.length) {
    undo_.length = *size;
    stage_ = Stage::failed;
  }
  return failed(failure_, undo_.path, "write", error);
}

// Writing stops for good; the run's bytes that are in the file all go again. Before the run
// has appended, nothing of its own is there: only a file that it made goes.
void MailInFile::writing_failed() {
  if (stage_ == Stage::appending || stage_ == Stage::keeping) stage_ = Stage::failed;
}

bool MailInFile::write_failed(std::string_view operation, const dos::Status& status) {
  writing_failed();
  return failed(failure_, undo_.path, operation, status);
}

void MailInFile::fail(std::string_view operation, std::string reason) {
  writing_failed();
  failed(failure_, undo_.path, operation, std::move(reason));
}

void MailInFile::keep_complete_messages() {
  if (stage_ == Stage::appending) stage_ = Stage::keeping;
}

bool MailInFile::put(std::string_view bytes) {
  std::size_t written = 0;
  dos::Status error = file_.write(bytes, written);
  undo_.length += written;
  return error.ok() || write_failed("write", error);
}

// The messages that the gathered bytes end are complete in the file only once their bytes are
// there: a write cut short counts those that it wrote whole.
bool MailInFile::flush() {
  if (stage_ != Stage::appending && stage_ != Stage::keeping) return false;
  const std::uint64_t start = undo_.length;
  bool written = pending_.empty() || put(pending_);
  for (std::size_t end : message_ends_) {
    if (start + end > undo_.length) break;
    undo_.complete_length = start + end;
    ++undo_.complete_messages;
  }
  pending_.clear();
  message_ends_.clear();
  return written;
}

void MailInFile::write(std::string_view text) {
  dos::append_dos_text(pending_, text);
  if (pending_.size() >= kCopyBlock) flush();
}

bool MailInFile::copy_from(dos::File& source, std::string_view source_name, std::uint64_t length) {
  if (stage_ != Stage::appending && stage_ != Stage::keeping) return true;  // a failed write ends the run anyway
  if (length <= kCopyBlock) {
    if (!body_read_ || body_.size() != length) {
      body_read_ = false;
      body_.resize(static_cast<std::size_t>(length));
      if (!read_source(source, source_name, 0, body_)) return false;
      body_read_ = true;
    }
    if (pending_.size() + body_.size() > kCopyBlock && !flush()) return true;
    pending_.append(body_.data(), body_.size());
    return true;
  }
  // A body too long to gather: read and written block by block, at every copy.
  if (!flush()) return true;
  body_read_ = false;
  body_.resize(kCopyBlock);
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - offset, body_.size()));
    std::span<char> block(body_.data(), want);
    if (!read_source(source, source_name, offset, block)) return false;
    if (!put(std::string_view(block.data(), block.size()))) return true;
    offset += want;
  }
  return true;
}

// Fills `bytes` from `offset` of the source. A failure keeps the complete messages gathered
// before this copy, written first, and drops the rest.
bool MailInFile::read_source(dos::File& source, std::string_view source_name, std::uint64_t offset,
                             std::span<char> bytes) {
  for (std::size_t filled = 0; filled < bytes.size();) {
    dos::Result<std::size_t> got = source.read_at(offset + filled, bytes.subspan(filled));
    if (!got.ok() || *got == 0) {
      pending_.resize(message_ends_.empty() ? 0 : message_ends_.back());
      flush();
      keep_complete_messages();
      if (!got.ok()) return failed(failure_, source_name, "read", got.status());
      return failed(failure_, source_name, "read", "it holds less than the run wrote there: another hand cut it");
    }
    filled += *got;
  }
  return true;
}

bool MailInFile::end_message() {
  if (stage_ != Stage::appending && stage_ != Stage::keeping) return false;
  message_ends_.push_back(pending_.size());
  return pending_.size() < kCopyBlock || flush();
}

bool MailInFile::commit() {
  if (!flush()) return false;
  if (dos::Status error = file_.sync()) return write_failed("sync", error);
  // The BBS removes the file after each import, so the run has often made it anew: its name
  // outlives a power cut only once its directory is synced too.
  if (dos::Status error = dos::sync_entry(undo_.path)) return write_failed("sync", error);
  if (dos::Status error = file_.close()) {
    write_failed("close", error);
    give_back_after_failed_close();
    return false;
  }
  appended_ = undo_.length - undo_.append_at;
  stage_ = Stage::committed;
  return true;
}

// The handle, and the lock with it, are gone: the file is opened again to be given back,
// unless another run has its lock by now (or the handle was not closed after all): the run's
// messages, synced, then stay, and the log says so.
void MailInFile::give_back_after_failed_close() {
  dos::File again;
  dos::Result<dos::FileIdentity> named = dos::identify(undo_.path);
  if (!named.ok() || *named != undo_.held) {
    left_.changed_by_another("could not be opened again after its close failed");
  } else if (dos::open_for(again, undo_.path, kMailInStep) != dos::kOk || again.try_lock() != dos::kOk) {
    undo_failed(undo_, MailInLeft::State::not_cut, left_);
  } else {
    undo_appending(undo_, again, /*keep_complete=*/false, left_);
  }
  stage_ = Stage::given_back;
}

const MailInLeft& MailInFile::give_back() {
  if (file_.is_open()) {
    if (appended_to()) {
      undo_appending(undo_, file_, stage_ == Stage::keeping, left_);
    } else if (stage_ == Stage::opened || stage_ == Stage::locked) {
      remove_made_file(undo_, file_, left_);  // nothing of the run's is in it yet
    }
  }
  if (stage_ != Stage::committed) stage_ = Stage::given_back;
  return left_;
}

}  // namespace distserver
