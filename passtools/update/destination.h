// update's destination: the day's shifted line, written anew, then given the source's date
// and time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace update {

// Creates the destination (an existing one is emptied; a new one is readable and writable by
// its owner alone, since it holds the day's password) and writes the line and a line end,
// nothing more. False when it cannot be created; a failed write or close ends the run with
// the run-time error report.
bool write_destination(const std::string& name, std::string_view line);

// Opens the written destination once more, for reading only, and gives it `time`. A failure
// to set the time is ignored. The reopening is not checked: if it failed, the close reports
// the file as not open and ends the run with the run-time error report.
void give_time(const std::string& name, const std::optional<dos::FileTime>& time);

}  // namespace update
