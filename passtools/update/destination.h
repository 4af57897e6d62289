// update's destination: the day's shifted line, written anew, then given the source's date
// and time and the hidden attribute, and made durable, so that a power cut after the run
// leaves the day's line in place. How it is written, and what it needs, is in needs.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/files.h"
#include "dos/stop_hold.h"
#include "needs.h"

namespace update {

// How writing the destination ended, short of a run-time error report.
enum class Written {
  replaced,     // a new file took its place
  in_place,     // written where it stands
  refused,      // a FIFO, a socket, a directory or a looping link (`kind` says which): nothing touched
  not_created,  // the destination (or its new file) cannot be made: nothing changed
  stopped,      // a stop request came before the new file took its place: nothing changed
};

struct WriteResult {
  Written written;
  // not_created: why; replaced or in_place: a failure to make the written line durable
  dos::Status failure;
  dos::EntryKind kind = dos::EntryKind::none;  // what the destination was found to be
  // replaced or in_place: what the destination's file system could not keep of its owner,
  // mode, attributes and the hidden mark
  dos::Unkept unkept = {};
};

// Writes the destination anew, as needs.h says: the line, `time`, the hidden attribute. A stop
// request that `hold` holds off is looked at just before the new file would take the
// destination's place. A failure that the outcome does not name ends the run with the
// run-time error report: before the new file is in place, with the destination as it was.
// A new file that cannot be removed again after a failure is named in `left_behind`.
WriteResult write_anew(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time,
                       const dos::StopHold& hold, std::string& left_behind);

// Creates the destination (an existing one is emptied; a new one is readable and writable by
// its owner alone, since it holds the day's password) and writes the line and a line end,
// nothing more. Returns the failure to create it; a failed write or close ends the run with
// the run-time error report.
dos::Status write_destination(const std::string& name, std::string_view line);

// Opens the written destination once more, for reading only, and gives it `time`. A failure
// to set the time is ignored. The reopening is not checked: if it failed, the close reports
// the file as not open and ends the run with the run-time error report.
void give_time(const std::string& name, const std::optional<dos::FileTime>& time);

}  // namespace update
