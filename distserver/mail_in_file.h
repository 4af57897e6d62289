// The BBS's mail-in file while a run appends to it: held under its lock, so that runs of
// stations that share it never interleave, and given back as the run found it when the run
// fails, so that the BBS never imports half a message and a retry sends no member a second
// copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"

namespace distserver {

class MailInFile {
 public:
  MailInFile() = default;
  MailInFile(const MailInFile&) = delete;
  MailInFile& operator=(const MailInFile&) = delete;
  // A run that did not commit leaves the file as it found it, or, when only the spool file
  // failed it, with the complete messages it appended.
  ~MailInFile();

  // Opens the file for appending (created if missing) and waits for its lock.
  bool open(std::string_view path);
  // Text with "\n" line ends, written as CR LF.
  void write(std::string_view text);
  // Bytes that already have their CR LF line ends.
  void write_bytes(std::string_view bytes);
  // Marks the end of a complete message. False when writing has failed.
  bool end_message();
  // Makes everything appended durable and closes the file. False when that fails; the file
  // is then cut back to the length it had when it was opened.
  bool commit();

 private:
  void cut_back(dos::File& file);

  dos::File file_;
  dos::TextWriter writer_{file_};
  std::string path_;
  std::uint64_t opening_length_ = 0;
  std::uint64_t complete_length_ = 0;
  bool write_failed_ = false;
  bool committed_ = false;
};

}  // namespace distserver
