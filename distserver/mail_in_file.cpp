#include "mail_in_file.h"

namespace distserver {

MailInFile::~MailInFile() {
  if (committed_ || !file_.is_open()) return;
  if (writer_.flush() != dos::kOk) write_failed_ = true;
  cut_back(file_);
}

bool MailInFile::open(std::string_view path) {
  path_ = path;
  if (file_.open(path, dos::OpenMode::append) != dos::kOk) return false;
  // The length is taken under the lock: another station's run may append until then.
  if (file_.lock() != dos::kOk || file_.size(opening_length_) != dos::kOk) {
    file_.close();
    return false;
  }
  complete_length_ = opening_length_;
  return true;
}

void MailInFile::write(std::string_view text) { writer_.write(text); }

void MailInFile::write_bytes(std::string_view bytes) {
  if (write_failed_ || writer_.flush() != dos::kOk || file_.write(bytes) != dos::kOk) write_failed_ = true;
}

bool MailInFile::end_message() {
  if (write_failed_ || writer_.flush() != dos::kOk || file_.size(complete_length_) != dos::kOk) {
    write_failed_ = true;
    return false;
  }
  return true;
}

bool MailInFile::commit() {
  if (write_failed_ || writer_.flush() != dos::kOk || file_.sync() != dos::kOk) {
    write_failed_ = true;
    return false;
  }
  std::uint64_t synced_length = 0;
  file_.size(synced_length);
  if (file_.close() != dos::kOk) {
    // The handle, and the lock with it, are gone: reopen the file to take the messages back,
    // unless another station's run has appended after them in the meantime.
    write_failed_ = true;
    dos::File again;
    std::uint64_t length = 0;
    if (again.open(path_, dos::OpenMode::append) == dos::kOk && again.lock() == dos::kOk &&
        again.size(length) == dos::kOk && length == synced_length) {
      cut_back(again);
    }
    return false;
  }
  committed_ = true;
  return true;
}

void MailInFile::cut_back(dos::File& file) {
  // A device or a pipe cannot be cut back; there is nothing more to do for it.
  file.truncate(write_failed_ ? opening_length_ : complete_length_);
}

}  // namespace distserver
