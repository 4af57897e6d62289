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

// Checks distserver's two file systems; `mail_in_path` empty when INIT.SRV names none.
void check_room(const std::string& mail_in_path, Findings& findings);

// Whether `bytes` more fit where `path` (or, while it is missing, its directory) lies: an error
// naming `what` when they do not. True when they fit or the room cannot be had.
bool check_fits(const std::string& path, std::uint64_t bytes, const std::string& what, Findings& findings);

}  // namespace stationcheck
