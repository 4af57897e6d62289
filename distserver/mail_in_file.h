// The BBS's mail-in file while a run appends to it, under its lock so that the runs of
// stations that share it never interleave. A run that fails gives it back as it found it: the
// BBS never imports half a message, and a retry sends no member a second copy.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error_codes.h"
#include "dos/files.h"
#include "failure.h"
#include "mail_in_undo.h"
#include "own_files.h"
#include "station/roles.h"

namespace distserver {

class MailInFile {
 public:
  // The first failure is said in `failure`.
  explicit MailInFile(Failure& failure) : failure_(failure) {}
  MailInFile(const MailInFile&) = delete;
  MailInFile& operator=(const MailInFile&) = delete;
  // A run that did not commit gives the file back (see give_back).
  ~MailInFile();

  // Opens the file for appending (created if missing) and waits for its lock, at most
  // `lock_wait`. A file that is one of the run's `own` files, or another of the `files` it has
  // taken, does not open.
  bool open(std::string_view path, const OwnFiles& own, const station::RunFiles& files,
            std::chrono::milliseconds lock_wait);
  // Makes room for the run's `message_bytes` (and the line end that an unfinished last line is
  // given), then cuts at an end-of-file mark near the end, where the run's bytes go. False, with
  // the file as the run found it, when the file-size limit or the disk refuses them.
  bool make_room(std::uint64_t message_bytes);
  // Text with "\n" line ends, written as CR LF.
  void write(std::string_view text);
  // Appends the first `length` bytes of `source` (named `source_name`), as bytes: exactly
  // those, however the file grows meanwhile. False when reading them fails, or the file
  // holds fewer. A run has one source: a body that fits a block is read from it once and
  // its later copies taken from memory.
  bool copy_from(dos::File& source, std::string_view source_name, std::uint64_t length);
  // The spool file failed the run: the complete messages stay, the rest goes.
  void keep_complete_messages();
  // A failure that no call of this file reported (memory ran out): the run's bytes go.
  void fail(std::string_view operation, std::string reason);
  // Marks the end of a complete message. False when writing has failed. The bytes may still be
  // gathered in memory: a write that fails later, and commit, say so.
  bool end_message();
  // Makes everything appended durable and closes the file. False when that fails; the file
  // is then given back.
  bool commit();

  // Undoes what a run that did not commit wrote, once: the file as the run found it (absent
  // when the run made it), or with the complete messages after a failure of the spool file.
  const MailInLeft& give_back();

  // The bytes a committed run appended, from where its messages start.
  std::uint64_t appended() const { return appended_; }

 private:
  // The file's life in a run, in the order the run takes it. A run that does not commit ends
  // in given_back, by an undo that follows from the stage it had reached.
  enum class Stage {
    closed,      // not opened yet
    opened,      // open for appending, perhaps made by this run; not yet locked, or its end not found
    locked,      // held under its lock, its end found: nothing of the run's in it yet
    appending,   // room made, the end-of-file mark cut away: the run's bytes go in
    keeping,     // the spool file failed: the complete messages stay, the rest goes
    failed,      // a write failed, or memory ran out: all the run's bytes go
    committed,   // durable and closed: delivered
    given_back,  // undone as far as the file allowed; left_ says how far
  };
  // Whether the run's bytes, or its cut at the mark, may be in the file.
  bool appended_to() const {
    return stage_ == Stage::appending || stage_ == Stage::keeping || stage_ == Stage::failed;
  }

  bool open_named_file(const OwnFiles& own, const station::RunFiles& files, std::chrono::milliseconds lock_wait,
                       dos::File& named);
  bool may_append_to(const OwnFiles& own, const station::RunFiles& files);
  bool lock(std::chrono::milliseconds& lock_wait);
  bool take_end(dos::File& named);
  bool cut_at_mark();
  bool cut_failed(const dos::Status& error);
  bool flush();
  bool put(std::string_view bytes);
  bool read_source(dos::File& source, std::string_view source_name, std::uint64_t offset, std::span<char> bytes);
  bool write_failed(std::string_view operation, const dos::Status& status);
  void writing_failed();
  void give_back_after_failed_close();

  Failure& failure_;
  Stage stage_ = Stage::closed;
  dos::File file_;
  // The run's bytes gathered, not yet in the file: text with CR LF line ends, and bodies.
  std::string pending_;
  std::vector<std::size_t> message_ends_;  // where in pending_ each complete message ends
  // One for the run: the body, read once when it fits, or a block of a longer one.
  std::vector<char> body_;
  bool body_read_ = false;  // body_ holds a whole body, read from the run's source
  UndoRecord undo_;
  std::uint64_t appended_ = 0;
  MailInLeft left_;
};

}  // namespace distserver
