#include "mail_in_file.h"

#include <algorithm>

#include "mail_in_end.h"

namespace distserver {
namespace {

// Chosen on the benchmark (a 10 MB body to 80 members): copies in 512 KB blocks take about 0.7
// of the time they take in 64 KB blocks; 1 and 2 MB gain nothing more, 4 MB lose (the block no
// longer stays in the processor's cache).
constexpr std::size_t kCopyBlock = 512 * 1024;

const RunFile* find_identity(const dos::FileIdentity& identity, std::span<const RunFile> files) {
  auto found = std::find_if(files.begin(), files.end(), [&](const RunFile& f) { return f.identity == identity; });
  return found == files.end() ? nullptr : &*found;
}

// What the file holds from `offset` to `length`, read through a handle of its own.
bool read_from(dos::File& file, std::uint64_t offset, std::uint64_t length, std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(length - offset), '\0');
  if (bytes.empty()) return true;
  if (file.seek(offset) != dos::kOk) return false;
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got = 0;
    if (file.read(std::span<char>(bytes).subspan(filled), got) != dos::kOk || got == 0) return false;
    filled += got;
  }
  return true;
}

}  // namespace

MailInFile::~MailInFile() {
  if (committed_ || !file_.is_open()) return;
  if (writer_.flush() != dos::kOk) write_failed("write");
  put_back(file_);
}

bool MailInFile::open(std::string_view path, std::span<const RunFile> run_files) {
  path_ = path;
  dos::File named;
  if (!open_named_file(run_files, named)) return false;
  if (!take_end(named)) {
    file_.close();
    return false;
  }
  return true;
}

// A run that made the file and failed removes it again, perhaps while this run waited for
// its lock: the run appends only to the file that the name still names once it holds it.
bool MailInFile::open_named_file(std::span<const RunFile> run_files, dos::File& named) {
  for (;;) {
    std::uint8_t attributes = 0;
    created_ = dos::get_attributes(path_, attributes) != dos::kOk;
    if (file_.open(path_, dos::OpenMode::append) != dos::kOk) return failed(failure_, path_, "open");
    dos::FileIdentity held;
    if (file_.identity(held) != dos::kOk) return failed(failure_, path_, "open");
    if (const RunFile* own = find_identity(held, run_files)) {
      file_.close();
      return failed(failure_, path_, "open", "it is the run's own " + std::string(own->name));
    }
    if (file_.lock() != dos::kOk) {
      failed(failure_, path_, "lock");
      file_.close();
      return false;
    }
    dos::FileIdentity found;
    if (named.open(path_, dos::OpenMode::read) == dos::kOk && named.identity(found) == dos::kOk &&
        found == held) {
      return true;
    }
    file_.close();
  }
}

// The length is taken under the lock: another station's run may append until then. `named`
// reads the same file.
bool MailInFile::take_end(dos::File& named) {
  std::uint64_t length = 0;
  if (file_.size(length) != dos::kOk) return failed(failure_, path_, "open");
  created_ = created_ && length == 0;
  std::uint64_t tail_start = length - std::min<std::uint64_t>(length, kMailInTailMax);
  std::string tail;
  if (!read_from(named, tail_start, length, tail)) return failed(failure_, path_, "read");
  MailInEnd end = find_mail_in_end(tail, length);
  append_at_ = end.append_at;
  replaced_ = tail.substr(static_cast<std::size_t>(append_at_ - tail_start));
  if (!replaced_.empty() && file_.truncate(append_at_) != dos::kOk) return failed(failure_, path_, "write");
  if (end.needs_line_end) writer_.write("\n");
  return true;
}

bool MailInFile::write_failed(std::string_view operation) {
  write_failed_ = true;
  return failed(failure_, path_, operation);
}

void MailInFile::write(std::string_view text) { writer_.write(text); }

void MailInFile::write_bytes(std::string_view bytes) {
  if (write_failed_) return;
  if (writer_.flush() != dos::kOk || file_.write(bytes) != dos::kOk) write_failed("write");
}

bool MailInFile::copy_from(dos::File& source, std::string_view source_name, bool& line_open) {
  block_.resize(kCopyBlock);
  for (;;) {
    std::size_t got = 0;
    if (source.read(block_, got) != dos::kOk) return failed(failure_, source_name, "read");
    if (got == 0 || write_failed_) return true;  // a failed write ends the run anyway
    write_bytes(std::string_view(block_.data(), got));
    line_open = block_[got - 1] != '\n';
  }
}

bool MailInFile::end_message() {
  std::uint64_t length = 0;
  if (write_failed_) return false;
  if (writer_.flush() != dos::kOk || file_.size(length) != dos::kOk) return write_failed("write");
  complete_length_ = length;
  ++complete_messages_;
  return true;
}

bool MailInFile::commit() {
  if (write_failed_) return false;
  if (writer_.flush() != dos::kOk) return write_failed("write");
  if (file_.sync() != dos::kOk) return write_failed("sync");
  // The BBS removes the file after each import, so the run has often made it anew: its name
  // outlives a power cut only once its directory is synced too.
  if (dos::sync_entry(path_) != dos::kOk) return write_failed("sync");
  std::uint64_t synced_length = 0;
  file_.size(synced_length);
  if (file_.close() != dos::kOk) {
    write_failed("close");
    // The handle, and the lock with it, are gone: reopen the file to take the messages back,
    // unless another station's run has appended after them in the meantime.
    dos::File again;
    std::uint64_t length = 0;
    if (again.open(path_, dos::OpenMode::append) == dos::kOk && again.lock() == dos::kOk &&
        again.size(length) == dos::kOk && length == synced_length) {
      put_back(again);
    }
    return false;
  }
  appended_ = synced_length - append_at_;
  committed_ = true;
  return true;
}

void MailInFile::put_back(dos::File& file) {
  // A device or a pipe cannot be cut back; there is nothing more to do for it.
  if (!write_failed_ && complete_length_) {
    file.truncate(*complete_length_);
    return;
  }
  if (file.truncate(append_at_) != dos::kOk) return;
  // Appending: the handle writes at the end, which is now append_at_.
  if (!replaced_.empty()) file.write(replaced_);
  if (created_) dos::remove_file(path_);
}

}  // namespace distserver
