// update's destination: the day's shifted line, written anew, then given the source's date
// and time and the hidden attribute, and made durable, so that a power cut after the run
// leaves the day's line in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace update {

// Writes the destination anew: the line, `time`, the hidden attribute. A destination that a
// new file may replace is replaced in one step, so that it holds the old line or the new one,
// whole, at every moment; a failure on the way leaves it as it was. A device, a file that
// another name shares, or one in a directory that takes no new file is written where it
// stands, as write_destination and give_time do, and then made durable. Returns the failure to
// create the destination; any other failure ends the run with the run-time error report.
dos::Status write_anew(const std::string& name, std::string_view line, const std::optional<dos::FileTime>& time);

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
