// Room on the file systems a distribution run writes to: the station directory's, where it
// makes file.tem, and the mail-in file's. A full disk fails every run, and says so only in
// the log.
#pragma once

#include <cstdint>
#include <string>

#include "dos/needs.h"
#include "finding.h"

namespace stationcheck {

// Judges the room where `program` writes `makes` to `path` (or, while it is missing, makes it
// in its directory) against the `room` its runs need; `new_file` when every run makes a new
// file there. `file`: as the report names it.
void check_room_for(const std::string& file, const std::string& path, const std::string& program,
                    const dos::Room& room, const std::string& makes, bool new_file, Findings& findings);

// Checks distserver's two file systems; `mail_in_path` empty when INIT.SRV names none. Without
// `requests_at_hand`, a run is judged by the least it writes; with them, each request's own
// run is judged instead (check_run_room).
void check_room(const std::string& mail_in_path, bool requests_at_hand, Findings& findings);

// Whether a run that writes `body` bytes to file.tem, then `copies` bytes to the mail-in file
// at `mail_in_path`, finds the room: judged together where both lie on one file system. An
// error naming `what` when it does not. True when they fit or the room cannot be had.
bool check_run_room(std::uint64_t body, const std::string& mail_in_path, std::uint64_t copies, const std::string& what,
                    Findings& findings);

}  // namespace stationcheck
