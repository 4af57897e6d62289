// The BBS's mail-in file while a run appends to it: held under its lock, so that runs of
// stations that share it never interleave, appended to as DOS's text-mode append does, and
// given back as the run found it when the run fails, so that the BBS never imports half a
// message and a retry sends no member a second copy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "failure.h"

namespace distserver {

// A file of the run's own, which the mail-in path must not name.
struct RunFile {
  std::string_view name;
  dos::FileIdentity identity;
};

class MailInFile {
 public:
  // The first failure is said in `failure`.
  explicit MailInFile(Failure& failure) : failure_(failure) {}
  MailInFile(const MailInFile&) = delete;
  MailInFile& operator=(const MailInFile&) = delete;
  // A run that did not commit leaves the file as it found it (byte for byte, or absent when
  // the run made it), or, when only the spool file failed it, with the complete messages it
  // appended.
  ~MailInFile();

  // Opens the file for appending (created if missing) and waits for its lock. A file that is
  // one of `run_files` (the run's own settings or spool file, under any name) does not open:
  // the run would wait for its own lock, or copy a file into itself without end. The run's
  // bytes go over an end-of-file mark near the end, after a line end that an unfinished last
  // line is given first.
  bool open(std::string_view path, std::span<const RunFile> run_files);
  // Text with "\n" line ends, written as CR LF.
  void write(std::string_view text);
  // Bytes that already have their CR LF line ends.
  void write_bytes(std::string_view bytes);
  // Appends everything `source` (named `source_name`) holds from where it stands, as bytes;
  // `line_open`: its last line has no line end. False when reading it fails.
  bool copy_from(dos::File& source, std::string_view source_name, bool& line_open);
  // Marks the end of a complete message. False when writing has failed.
  bool end_message();
  // Makes everything appended durable and closes the file. False when that fails; the file
  // is then put back as the run found it.
  bool commit();

  // The complete messages a failed run keeps (after a failure of the spool file alone).
  int kept_messages() const { return write_failed_ ? 0 : complete_messages_; }
  // The bytes a committed run appended, from where its messages start.
  std::uint64_t appended() const { return appended_; }

 private:
  bool open_named_file(std::span<const RunFile> run_files, dos::File& named);
  bool take_end(dos::File& named);
  bool write_failed(std::string_view operation);
  void put_back(dos::File& file);

  Failure& failure_;
  dos::File file_;
  dos::TextWriter writer_{file_};
  std::string path_;
  std::vector<char> block_;  // one for the run: every copy goes through it
  bool created_ = false;
  std::uint64_t append_at_ = 0;
  // What stood from append_at_ to the end (an end-of-file mark and what follows it): the
  // run's bytes replace it, a failed run puts it back.
  std::string replaced_;
  std::optional<std::uint64_t> complete_length_;
  int complete_messages_ = 0;
  std::uint64_t appended_ = 0;
  bool write_failed_ = false;
  bool committed_ = false;
};

}  // namespace distserver
