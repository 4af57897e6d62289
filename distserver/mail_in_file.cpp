#include "mail_in_file.h"

#include <algorithm>

#include "dos/file_status.h"
#include "dos/text_file.h"
#include "mail_in_end.h"
#include "needs.h"

namespace distserver {
namespace {

// Chosen on the benchmark (a 10 MB body to 80 members): copies in 512 KB blocks take about 0.7
// of the time they take in 64 KB blocks; 1 and 2 MB gain nothing more, 4 MB lose (the block no
// longer stays in the processor's cache).
constexpr std::size_t kCopyBlock = 512 * 1024;
// Text (send lines, subjects, the acknowledgement) goes out in writes of this much at most.
constexpr std::size_t kTextBlock = 64 * 1024;

const RunFile* find_identity(const dos::FileIdentity& identity, std::span<const RunFile> files) {
  auto found = std::find_if(files.begin(), files.end(), [&](const RunFile& f) { return f.identity == identity; });
  return found == files.end() ? nullptr : &*found;
}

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

// A name that names nothing now: a run that made the file and failed has removed it again.
bool is_gone(const dos::Status& error) { return error == dos::kFileNotFound || error == dos::kPathNotFound; }

}  // namespace

MailInFile::~MailInFile() {
  if (!committed_) give_back();
}

bool MailInFile::open(std::string_view path, std::span<const RunFile> run_files) {
  path_ = path;
  dos::File named;
  if (open_named_file(run_files, named) && take_end(named)) return true;
  // Nothing of the run's is in the file yet; only a file that it made may have to go.
  remove_made_file(file_);
  file_.close().ignore();  // nothing of the run's is in it: its close has nothing to lose
  given_back_ = true;
  return false;
}

// A run that made the file and failed removes it again, perhaps while this run waited for
// its lock: the run appends only to the file that the name still names once it holds it.
bool MailInFile::open_named_file(std::span<const RunFile> run_files, dos::File& named) {
  for (;;) {
    identified_ = false;
    if (dos::Status error = file_.open(path_, dos::OpenMode::append)) {
      left_.existed = dos::get_attributes(path_).ok();  // for the log
      return failed(failure_, path_, kMailInStep.operation, error);
    }
    created_ = file_.made();
    left_.existed = !created_;
    dos::Result<dos::FileIdentity> identity = file_.identity();
    if (!identity.ok()) return failed(failure_, path_, "open", identity.status());
    held_ = *identity;
    identified_ = true;
    if (const RunFile* own = find_identity(held_, run_files)) {
      return failed(failure_, path_, "open", "it is the run's own " + std::string(own->name));
    }
    if (dos::Status error = file_.lock()) return failed(failure_, path_, "lock", error);
    dos::Result<dos::FileIdentity> found = open_for_identity(named, path_);
    if (found.ok() && *found == held_) return true;
    // Gone, or another file under the name now: start again. Any other failure (a file that
    // this user may write but not read) would fail every try.
    if (!found.ok() && !is_gone(found.status())) return failed(failure_, path_, "open", found.status());
    file_.close().ignore();  // nothing was written to the file given up
  }
}

// The length is taken under the lock: another station's run may append until then. `named`
// reads the same file.
bool MailInFile::take_end(dos::File& named) {
  dos::Result<std::uint64_t> size = file_.size();
  if (!size.ok()) return failed(failure_, path_, "open", size.status());
  const std::uint64_t length = *size;
  // A file that another run made and wrote to while this one waited is not this run's.
  created_ = created_ && length == 0;
  left_.existed = !created_;
  dos::Result<dos::FileStatus> status = dos::file_status(path_);
  regular_ = !status.ok() || status->kind == dos::FileKind::regular;
  std::uint64_t tail_start = length - std::min<std::uint64_t>(length, kMailInTailRead);
  std::string tail;
  if (dos::Status error = read_from(named, tail_start, length, tail)) return failed(failure_, path_, "read", error);
  MailInEnd end = find_mail_in_end(tail, length);
  append_at_ = end.append_at;
  length_ = length;
  replaced_ = tail.substr(static_cast<std::size_t>(append_at_ - tail_start));
  if (end.needs_line_end) write("\n");
  return true;
}

// The room is made before the first byte, so that a full disk or the file-size limit fails the
// run with the file untouched: the BBS's importer takes no lock, and a run that has to cut its
// bytes away again races it. The undo's writing back of an end-of-file mark needs room too.
bool MailInFile::make_room(std::uint64_t message_bytes) {
  // Until the cut at a mark, the undo has only a file that the run made to remove.
  undo_ready_ = !regular_ || replaced_.empty();
  if (!regular_) return true;
  const std::uint64_t end = std::max(append_at_ + pending_.size() + message_bytes, length_);
  if (dos::Status error = file_.reserve(length_, end - length_)) return failed(failure_, path_, "write", error);
  if (replaced_.empty()) return true;
  if (!cut_at_mark()) return false;
  undo_ready_ = true;
  // The cut gave back the room past the mark; a failure to take it again puts the mark back.
  if (dos::Status error = file_.reserve(append_at_, end - append_at_)) return write_failed("write", error);
  return true;
}

// The run's bytes go over the mark, and a failed run writes the mark and what followed it back
// in the same place. Before anything is cut, a cut that changes nothing shows that the file
// takes one (an append-only file refuses it). A failure then leaves the file as it was.
bool MailInFile::cut_at_mark() {
  for (std::uint64_t length : {length_, append_at_}) {
    dos::Result<dos::CutBack> cut = file_.cut_back(length);
    if (!cut.ok()) return failed(failure_, path_, "write", cut.status());
    if (*cut == dos::CutBack::already_shorter) {
      left_.state = MailInLeft::State::changed;
      left_.found = "was cut by another hand before the run wrote";
      return failed(failure_, path_, "write", "another hand cut it while the run opened it");
    }
  }
  length_ = append_at_;
  return true;
}

bool MailInFile::write_failed(std::string_view operation, const dos::Status& status) {
  write_failed_ = true;
  return failed(failure_, path_, operation, status);
}

void MailInFile::fail(std::string_view operation, std::string reason) {
  write_failed_ = true;
  failed(failure_, path_, operation, std::move(reason));
}

bool MailInFile::put(std::string_view bytes) {
  std::size_t written = 0;
  dos::Status error = file_.write(bytes, written);
  length_ += written;
  return error.ok() || write_failed("write", error);
}

bool MailInFile::flush() {
  if (write_failed_) return false;
  if (pending_.empty()) return true;
  bool written = put(pending_);
  pending_.clear();
  return written;
}

void MailInFile::write(std::string_view text) {
  dos::append_dos_text(pending_, text);
  if (pending_.size() >= kTextBlock) flush();
}

void MailInFile::write_bytes(std::string_view bytes) {
  if (flush()) put(bytes);
}

bool MailInFile::copy_from(dos::File& source, std::string_view source_name, bool& line_open) {
  block_.resize(kCopyBlock);
  for (;;) {
    dos::Result<std::size_t> got = source.read(block_);
    if (!got.ok()) {
      keep_complete_messages();
      return failed(failure_, source_name, "read", got.status());
    }
    if (*got == 0 || write_failed_) return true;  // a failed write ends the run anyway
    write_bytes(std::string_view(block_.data(), *got));
    line_open = block_[*got - 1] != '\n';
  }
}

bool MailInFile::end_message() {
  if (!flush()) return false;
  complete_length_ = length_;
  ++complete_messages_;
  return true;
}

bool MailInFile::commit() {
  if (!flush()) return false;
  if (dos::Status error = file_.sync()) return write_failed("sync", error);
  // The BBS removes the file after each import, so the run has often made it anew: its name
  // outlives a power cut only once its directory is synced too.
  if (dos::Status error = dos::sync_entry(path_)) return write_failed("sync", error);
  if (dos::Status error = file_.close()) {
    write_failed("close", error);
    // The handle, and the lock with it, are gone: the file is opened again to be given back,
    // unless another run has its lock by now (or the handle was not closed after all): the
    // run's messages, synced, then stay, and the log says so.
    dos::File again;
    dos::Result<dos::FileIdentity> named = dos::identify(path_);
    if (!named.ok() || *named != held_) {
      left_.state = MailInLeft::State::changed;
      left_.found = "could not be opened again after its close failed";
    } else if (again.open(path_, dos::OpenMode::append) != dos::kOk || again.try_lock() != dos::kOk) {
      undo_failed(MailInLeft::State::not_cut);
    } else {
      undo(again);
    }
    given_back_ = true;
    return false;
  }
  appended_ = length_ - append_at_;
  committed_ = true;
  return true;
}

const MailInLeft& MailInFile::give_back() {
  if (!given_back_ && file_.is_open()) {
    if (undo_ready_) {
      undo(file_);
    } else {
      remove_made_file(file_);  // nothing of the run's is in it yet
    }
  }
  given_back_ = true;
  return left_;
}

// Names what differs, for the log; the rest of the undo is then left alone.
bool MailInFile::still_ours(dos::File& file) {
  dos::Result<dos::FileIdentity> named = dos::identify(path_);
  if (!named.ok() || *named != held_) {
    left_.state = MailInLeft::State::changed;
    left_.found = is_gone(named.status()) ? "is gone" : "no longer names the file the run wrote to";
    return false;
  }
  dos::Result<std::uint64_t> size = file.size();
  const std::uint64_t length = size.ok() ? *size : 0;
  if (!size.ok() || length != length_) {
    left_.state = MailInLeft::State::changed;
    left_.found = "is " + std::to_string(length) + " bytes where the run left " + std::to_string(length_);
    return false;
  }
  return true;
}

void MailInFile::undo_failed(MailInLeft::State state) {
  left_.state = state;
  left_.complete_messages = complete_messages_;
  left_.partial = length_ > complete_length_.value_or(append_at_);
  left_.mark_bytes = replaced_.size();
}

void MailInFile::undo(dos::File& file) {
  if (!regular_) {
    if (length_ != append_at_) left_.state = MailInLeft::State::not_a_file;
    return;
  }
  const bool keep = keep_complete_ && !write_failed_ && complete_length_;
  const std::uint64_t target = keep ? *complete_length_ : append_at_;
  if (length_ != target) {
    if (!still_ours(file)) return;
    dos::Result<dos::CutBack> cut = file.cut_back(target);
    if (!cut.ok()) return undo_failed(MailInLeft::State::not_cut);
    if (*cut == dos::CutBack::already_shorter) {
      // Emptied between the look and the cut: the importer may have taken the run's bytes.
      left_.state = MailInLeft::State::changed;
      left_.found = "was emptied or cut by another hand as the run cut it back";
      return;
    }
    length_ = target;
  }
  if (keep) {
    left_.state = MailInLeft::State::kept_copies;
    left_.complete_messages = complete_messages_;
    return;
  }
  if (!replaced_.empty()) {
    if (!still_ours(file)) return;
    std::size_t written = 0;
    dos::Status error = file.write(replaced_, written);
    length_ += written;
    if (error) return undo_failed(MailInLeft::State::mark_lost);
  }
  remove_made_file(file);
}

// Only an empty file that the run made goes, and only while the name still names it.
void MailInFile::remove_made_file(dos::File& file) {
  if (!created_ || length_ != 0 || !file.is_open()) return;
  // An identity that could not be taken at the opening is asked for once more.
  if (!identified_) {
    dos::Result<dos::FileIdentity> identity = file.identity();
    if (identity.ok()) held_ = *identity;
    identified_ = identity.ok();
  }
  if (!identified_) {
    left_.state = MailInLeft::State::made_kept;
    return;
  }
  if (!still_ours(file)) return;
  if (dos::remove_file(path_) != dos::kOk) left_.state = MailInLeft::State::not_removed;
}

}  // namespace distserver
