// What update needs of the station to put the day's line in its destination, and what it does
// where the station does not give it. The one statement of it: update follows it, and a check
// of the station reads it from here.
//
//   destination                        how the day's line gets there
//   missing, or a file of its own      a new file beside it, owner-only, written, made durable,
//                                      then put in its place in one step: at every moment the
//                                      destination holds the old line or the new one, whole.
//                                      Needs: creating a file in the destination's directory.
//   a file that another name shares    written where it stands, so that every name sees the
//   (a hard or symbolic link), a       day's line. Needs: writing the destination. A failure
//   device                             halfway leaves it as far as it was written.
//   a FIFO or a socket                 refused (it would hold the run for ever): status 1,
//                                      nothing changed
//   a directory                        refused: status 1, nothing changed
//   a symbolic link that loops         refused (it leads to no file, nor to a place for a new
//                                      one): status 1, nothing changed
//   missing, or a file of its own, in  written where it stands (created there if missing): a
//   an append-only directory           new file beside it could never be removed again
//
// Where the directory refuses the new file, or refuses it the destination's place (access
// denied, as a sticky directory does for another's destination; a write-protected, read-only
// file system), the destination is written where it stands instead, as a shared one is. Any other
// failure to make the new file (an I/O error, a full disk) fails the run and leaves the
// destination as it was; so does any failure after the new file was made, up to the step that
// puts it in place. After that step the day's line is in place: a failure to make the step
// durable is reported (the log, the run-time error report), never undone or written again.
//
// The destination's marks (hidden, read-only) and its mode change only with its content: the
// new file is given them, the old file keeps its own until it is replaced.
#pragma once

#include <string_view>

#include "dos/files.h"
#include "dos/needs.h"
#include "dos/status.h"

namespace update {

// The steps of a run, in its order, as a check of the station judges them.
inline constexpr dos::Step kSourceStep{"the source", "open", dos::Need::read};
// Way::replace: the new file beside the destination, renamed over it.
inline constexpr dos::Step kReplaceStep{"the destination", "replace", dos::Need::replace_beside};
// Way::in_place, or replace refused by the directory: the destination emptied and written,
// its read-only mark taken off for the writing (which only its owner, or root, may), then
// opened again for reading to take the source's date.
inline constexpr dos::Step kInPlaceStep{"the destination", "create", dos::Need::create_or_empty, true, true,
                                        "opens it again for reading once written: the run ends with the run-time error 103"};

// Where the new file is made: a block for the day's line, and a new file, every night. The new
// file's hidden mark takes an inode's worth too where the file system keeps such marks apart
// (tmpfs counts them against its inodes), and the new file is put in place with its marks or not at all.
inline constexpr dos::Room kRunRoom{4096, 16 * 1024 * 1024, 64, 2};

enum class Way {
  replace,   // a new file beside the destination takes its place
  in_place,  // the destination is emptied and written where it stands
  refuse,    // nothing is written
};

// How a destination of `kind` is written. A destination whose directory is missing or cannot
// be searched is tried as a new one: its failure to be made refuses the run. In a directory
// that keeps every name (dos::keeps_every_name) a new file beside the destination could never
// be removed, and would keep the day's line for good: the destination is written in place.
Way way_for(dos::EntryKind kind, bool directory_keeps_names);

// What a refused destination of `kind` is, in the words of the run's log line: "a directory".
std::string_view refused_kind_words(dos::EntryKind kind);

// Whether the failure to make the new file beside the destination, or to put it in the
// destination's place, is the directory's refusal, after which the destination is written
// where it stands.
bool in_place_after(const dos::Status& refusal);

}  // namespace update
