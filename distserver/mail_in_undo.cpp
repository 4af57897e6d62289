#include "mail_in_undo.h"

#include <filesystem>
#include <system_error>

#include "dos/error_codes.h"

namespace distserver {
namespace {

// Whether the path still names the file the run holds; `left` notes it for the log when not.
bool named_so(const UndoRecord& record, const std::string& path, MailInLeft& left) {
  dos::Result<dos::FileIdentity> named = dos::identify(path);
  const bool same = named.ok() && *named == record.held;
  if (!same) left.moved = true;
  return same;
}

// The run's bytes are its own to take back only while the file is as long as the run left it:
// the importer takes no lock. Otherwise the rest is left to the next run, whose line-end rule
// keeps its messages apart.
bool length_is_ours(const UndoRecord& record, dos::File& file, MailInLeft& left) {
  dos::Result<std::uint64_t> size = file.size();
  const std::uint64_t length = size.ok() ? *size : 0;
  if (!size.ok() || length != record.length) {
    named_so(record, record.path, left);
    left.changed_by_another("is " + std::to_string(length) + " bytes where the run left " +
                            std::to_string(record.length));
    return false;
  }
  return true;
}

}  // namespace

bool is_gone(const dos::Status& error) { return error == dos::kFileNotFound || error == dos::kPathNotFound; }

void undo_failed(const UndoRecord& record, MailInLeft::State state, MailInLeft& left) {
  left.state = state;
  left.complete_messages = record.complete_messages;
  // With no complete message the run's bytes begin at append_at: from 100 to a length of 130 is a
  // partial message, unless complete_length is 130 too.
  left.partial = record.length > record.complete_length.value_or(record.append_at);
  left.mark_bytes = record.replaced.size();
}

void undo_appending(UndoRecord& record, dos::File& file, bool keep_complete, MailInLeft& left) {
  if (!record.regular) {
    if (record.length != record.append_at) left.state = MailInLeft::State::not_a_file;
    return;
  }
  named_so(record, record.path, left);  // for the log: the undo goes on through the handle either way
  const bool keep = keep_complete && record.complete_length;
  const std::uint64_t target = keep ? *record.complete_length : record.append_at;
  if (record.length != target) {
    if (!length_is_ours(record, file, left)) return;
    dos::Result<dos::CutBack> cut = file.cut_back(target);
    if (!cut.ok()) {
      // The length tells whether the failed cut was made all the same.
      dos::Result<std::uint64_t> size = file.size();
      if (!size.ok() || *size != target) return undo_failed(record, MailInLeft::State::not_cut, left);
    } else if (*cut == dos::CutBack::already_shorter) {
      // Emptied between the look and the cut: the importer may have taken the run's bytes.
      left.changed_by_another("was emptied or cut by another hand as the run cut it back");
      return;
    }
    record.length = target;
  }
  if (keep) {
    left.state = MailInLeft::State::kept_copies;
    left.complete_messages = record.complete_messages;
    return;
  }
  if (!record.replaced.empty()) {
    if (!length_is_ours(record, file, left)) return;
    std::size_t written = 0;
    dos::Status error = file.write(record.replaced, written);
    record.length += written;
    if (error) {
      undo_failed(record, MailInLeft::State::mark_lost, left);
      left.mark_back = written;
      return;
    }
  }
  remove_made_file(record, file, left);
}

void remove_made_file(UndoRecord& record, dos::File& file, MailInLeft& left) {
  if (!record.created || record.length != 0 || !file.is_open()) return;
  // An identity that could not be taken at the opening is asked for once more.
  if (!record.identified) {
    dos::Result<dos::FileIdentity> identity = file.identity();
    if (identity.ok()) record.held = *identity;
    record.identified = identity.ok();
  }
  if (!record.identified) {
    left.state = MailInLeft::State::made_kept;
    return;
  }
  if (!length_is_ours(record, file, left)) return;
  // Renamed away: empty, under a name the run does not know; the importer finds nothing in it.
  const std::string& made = record.made_path.empty() ? record.path : record.made_path;
  if (!named_so(record, made, left)) return;
  if (dos::remove_file(made) != dos::kOk) left.state = MailInLeft::State::not_removed;
}

}  // namespace distserver
