// The BBS's mail-in file while a run appends to it: held under its lock, so that runs of
// stations that share it never interleave, appended to as DOS's text-mode append does, and
// given back as the run found it when the run fails, so that the BBS never imports half a
// message and a retry sends no member a second copy. The BBS's importer takes no lock: the
// run makes room for all its bytes before the first, so that a full disk or a file-size limit
// needs no undo, and an undo touches the file only while it is still the file, and the
// length, that the run left, with a cut that can never lengthen it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error_codes.h"
#include "dos/files.h"
#include "failure.h"

namespace distserver {

// A file of the run's own, which the mail-in path must not name.
struct RunFile {
  std::string_view name;
  dos::FileIdentity identity;
};

// What a run that did not deliver left in the mail-in file, for its log line.
struct MailInLeft {
  enum class State {
    as_found,     // untouched, or put back byte for byte (removed again if the run made it)
    kept_copies,  // the complete copies stay: only the spool file failed
    not_cut,      // the undo could not cut the run's bytes away
    mark_lost,    // cut back, but the end-of-file mark and what followed it are not back
    not_removed,  // cut back to empty, but the file that the run made is still there
    made_kept,    // the run made the file, empty, and could not tell it is still its own
    changed,      // another hand changed the file since the run wrote: nothing more undone
    not_a_file,   // a device or a pipe, which cannot be cut back: what the run wrote went
  };
  State state = State::as_found;
  bool existed = true;           // the file was there when the run came
  int complete_messages = 0;     // kept_copies, not_cut: the run's complete messages in it
  bool partial = false;          // not_cut: part of one more follows them
  std::uint64_t mark_bytes = 0;  // mark_lost: the end-of-file mark and the bytes after it
  std::string found;             // changed: what the run found ("is 0 bytes where ...")
};

class MailInFile {
 public:
  // The first failure is said in `failure`.
  explicit MailInFile(Failure& failure) : failure_(failure) {}
  MailInFile(const MailInFile&) = delete;
  MailInFile& operator=(const MailInFile&) = delete;
  // A run that did not commit gives the file back (see give_back).
  ~MailInFile();

  // Opens the file for appending (created if missing) and waits for its lock. A file that is
  // one of `run_files` (the run's own settings or spool file, under any name) does not open:
  // the run would wait for its own lock, or copy a file into itself without end. The run's
  // bytes go over an end-of-file mark near the end, after a line end that an unfinished last
  // line is given first.
  bool open(std::string_view path, std::span<const RunFile> run_files);
  // Makes room for the run's `message_bytes` (and a line end that the file's last line needs)
  // before the first is written, and only then cuts at an end-of-file mark. False, with the
  // file as the run found it, when the file-size limit or the disk refuses them.
  bool make_room(std::uint64_t message_bytes);
  // Text with "\n" line ends, written as CR LF.
  void write(std::string_view text);
  // Appends everything `source` (named `source_name`) holds from where it stands, as bytes;
  // `line_open`: its last line has no line end. False when reading it fails.
  bool copy_from(dos::File& source, std::string_view source_name, bool& line_open);
  // The spool file failed the run: the complete messages stay, the rest goes.
  void keep_complete_messages() { keep_complete_ = true; }
  // A failure that no call of this file reported (memory ran out): the run's bytes go.
  void fail(std::string_view operation, std::string reason);
  // Marks the end of a complete message. False when writing has failed.
  bool end_message();
  // Makes everything appended durable and closes the file. False when that fails; the file
  // is then given back.
  bool commit();

  // Undoes what a run that did not commit wrote, once: the file as the run found it (absent
  // when the run made it), or with the complete messages after a failure of the spool file.
  // Each step is taken only while the path still names the run's file and its length is the
  // one the run left; otherwise the rest is left to the next run, whose line-end rule keeps
  // its messages apart.
  const MailInLeft& give_back();

  // The bytes a committed run appended, from where its messages start.
  std::uint64_t appended() const { return appended_; }

 private:
  bool open_named_file(std::span<const RunFile> run_files, dos::File& named);
  bool take_end(dos::File& named);
  bool cut_at_mark();
  bool flush();
  // Bytes that already have their CR LF line ends.
  void write_bytes(std::string_view bytes);
  bool put(std::string_view bytes);
  bool write_failed(std::string_view operation, const dos::Status& status);
  bool still_ours(dos::File& file);
  void undo(dos::File& file);
  void remove_made_file(dos::File& file);
  void undo_failed(MailInLeft::State state);

  Failure& failure_;
  dos::File file_;
  std::string path_;
  std::string pending_;      // text written, not yet in the file, with CR LF line ends
  std::vector<char> block_;  // one for the run: every copy goes through it
  dos::FileIdentity held_;
  bool identified_ = false;
  bool regular_ = true;      // a file, not a device or a pipe
  bool created_ = false;
  bool undo_ready_ = false;  // the run knows where its bytes start, and has changed the file
  std::uint64_t append_at_ = 0;
  // The file's length as the run has left it, counted from its own writes and cuts.
  std::uint64_t length_ = 0;
  // What stood from append_at_ to the end (an end-of-file mark and what follows it): the
  // run's bytes replace it, a failed run puts it back.
  std::string replaced_;
  std::optional<std::uint64_t> complete_length_;
  int complete_messages_ = 0;
  std::uint64_t appended_ = 0;
  bool write_failed_ = false;
  bool keep_complete_ = false;
  bool committed_ = false;
  bool given_back_ = false;
  MailInLeft left_;
};

}  // namespace distserver
