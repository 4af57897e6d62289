// What a run that did not deliver takes back out of the mail-in file: the record of what it
// changed, kept while it appends, and the undo from that record, taken through the run's own
// handle wherever another hand has moved the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "dos/files.h"

namespace distserver {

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
  std::uint64_t mark_back = 0;   // mark_lost: how many of them went back (the limit stops the rest)
  std::string found;             // changed: what the run found ("is 0 bytes where ...")
  // The path no longer names the file the run held (another hand renamed or removed it): the
  // undo was done, as far as `state` says, on that file through the run's own handle.
  bool moved = false;

  // Another hand changed the file: what the run found, and nothing more undone.
  void changed_by_another(std::string what) {
    state = State::changed;
    found = std::move(what);
  }
};

// What the undo needs, kept up to date as the run appends.
struct UndoRecord {
  std::string path;
  dos::FileIdentity held;   // the file the run holds under its lock
  bool identified = false;  // `held` was taken
  bool created = false;     // the run made the file: an empty one goes again
  std::string made_path;    // where it made it: `path`, or the target of a link to nothing
  bool regular = true;      // a file, not a device or a pipe
  std::uint64_t append_at = 0;
  // The file's length as the run has left it, counted from its own writes and cuts.
  std::uint64_t length = 0;
  // What stood from append_at to the end (an end-of-file mark and what follows it): the run's
  // bytes replace it, a failed run puts it back.
  std::string replaced;
  std::optional<std::uint64_t> complete_length;  // where the last complete message ends
  int complete_messages = 0;
};

// Puts the file back as the run found it (absent when the run made it), or, with
// `keep_complete`, cuts it back to the run's complete messages. `file` is the run's own
// handle on it, or one opened again under the lock.
void undo_appending(UndoRecord& record, dos::File& file, bool keep_complete, MailInLeft& left);

// Removes an empty file that the run made, only while the name still names it.
void remove_made_file(UndoRecord& record, dos::File& file, MailInLeft& left);

// The undo could not be done: what stayed, for the log.
void undo_failed(const UndoRecord& record, MailInLeft::State state, MailInLeft& left);

// A name that names nothing now: a run that made the file and failed has removed it again.
bool is_gone(const dos::Status& error);

}  // namespace distserver
