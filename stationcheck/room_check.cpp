#include "room_check.h"

#include <optional>

#include "distserver/needs.h"
#include "distserver/station.h"
#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "station_file.h"

namespace stationcheck {
namespace {

std::string mebibytes(std::uint64_t bytes) {
  // Whole mebibytes, rounded down: 1048575 is shown in bytes, and 1572864 as "1 MiB".
  if (bytes < 1024 * 1024) return counted(bytes, "byte", "bytes");
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// The room where `path` lies: the file's own file system where it exists (a symbolic link
// leads there), else the one of the directory it is made in, where a link to nothing yet
// makes it in its target's directory. `missing` tells which.
dos::Result<dos::FreeSpace> room_where(const std::string& path, bool& missing) {
  missing = !dos::file_status(path).ok();
  if (!missing) {
    // Some hosts tell the room of a directory only.
    dos::Result<dos::FreeSpace> own = dos::free_space(path);
    if (own.ok()) return own;
    return dos::free_space(directory_part(path));
  }
  std::string target;
  if (dos::link_end(path, target) == dos::LinkEnd::dangling) return dos::free_space(directory_part(target));
  return dos::free_space(directory_part(path));
}

std::string left_text(const dos::FreeSpace& space) {
  return mebibytes(space.bytes) + (space.files ? " and " + counted(*space.files, "new file", "new files") : "") +
         " left for this user on its file system";
}

std::uint64_t whole_blocks(std::uint64_t bytes, std::uint64_t block) { return (bytes + block - 1) / block * block; }

// What one file of the run takes of its file system's room.
struct Demand {
  std::string file;  // as the report names it
  dos::FreeSpace space;
  std::uint64_t bytes = 0;  // new blocks
  std::uint64_t files = 0;  // new files
};

// `empties`: the run empties the file first (file.tem), which gives its blocks back; else it
// appends, and what fits in its last block takes no new one.
std::optional<Demand> demand_of(const std::string& file, const std::string& path, std::uint64_t bytes, bool empties) {
  bool missing = false;
  dos::Result<dos::FreeSpace> space = room_where(path, missing);
  if (!space.ok()) return std::nullopt;
  Demand demand{file, *space};
  const std::uint64_t block = space->block > 0 ? space->block : 1;
  if (missing) {
    demand.bytes = whole_blocks(bytes, block);
    demand.files = 1;
    return demand;
  }
  dos::Result<dos::FileStatus> status = dos::file_status(path);
  if (!status.ok() || status->kind != dos::FileKind::regular) return demand;  // a device takes no room
  const std::uint64_t end = whole_blocks(empties ? bytes : status->length + bytes, block);
  demand.bytes = end > status->allocated ? end - status->allocated : 0;
  return demand;
}

bool fits(const Demand& demand) {
  return demand.space.bytes >= demand.bytes && (!demand.space.files || *demand.space.files >= demand.files);
}

std::string needs_text(const Demand& demand) {
  return mebibytes(demand.bytes) + (demand.files ? " and " + counted(demand.files, "new file", "new files") : "");
}

bool judge_demand(const Demand& demand, const std::string& what, Findings& findings) {
  if (fits(demand)) return true;
  findings.error(demand.file, what + " needs " + needs_text(demand) + " of its file system, and " +
                                  left_text(demand.space) + ": distserver fails (\"No space left on device\")");
  return false;
}

}  // namespace

void check_room_for(const std::string& file, const std::string& path, const std::string& program,
                    const dos::Room& room, const std::string& makes, bool new_file, Findings& findings) {
  bool missing = false;
  const dos::Result<dos::FreeSpace> free = room_where(path, missing);
  if (!free.ok()) return;
  const dos::FreeSpace& space = *free;
  const std::string left = left_text(space);
  if (space.bytes < room.least || ((missing || new_file) && space.files && *space.files < room.files_least)) {
    findings.error(file, left + ": every " + program + " run fails (\"No space left on device\") as it writes " + makes);
  } else if (space.bytes < room.low || (space.files && *space.files < room.files_low)) {
    findings.warning(file, left + ": little room for " + makes);
  } else {
    findings.ok(file, "more than " + mebibytes(room.low) + " and " + std::to_string(room.files_low) +
                          " new files left for this user on its file system");
  }
}

bool check_run_room(std::uint64_t body, const std::string& mail_in_path, std::uint64_t copies, const std::string& what,
                    Findings& findings) {
  const std::string spool_name(distserver::kSpoolFile);
  std::optional<Demand> spool = demand_of(spool_name, dos::find_name(spool_name), body, true);
  std::optional<Demand> mail_in;
  if (!mail_in_path.empty()) {
    const std::string found = dos::find_name(mail_in_path);
    mail_in = demand_of(found, found, copies, false);
  }
  if (spool && mail_in && spool->space.file_system && spool->space.file_system == mail_in->space.file_system) {
    // One file system gives the room of both.
    Demand both{spool->file + " and " + mail_in->file, spool->space, spool->bytes + mail_in->bytes,
                spool->files + mail_in->files};
    return judge_demand(both, what, findings);
  }
  bool room = true;
  if (spool) room = judge_demand(*spool, what, findings);
  if (mail_in && room) room = judge_demand(*mail_in, what, findings);
  return room;
}

void check_room(const std::string& mail_in_path, bool requests_at_hand, Findings& findings) {
  // The low-room lines alone: what fails a run is judged by what it writes.
  Findings room;
  const std::string spool(distserver::kSpoolFile);
  check_room_for(spool, dos::find_name(spool), "distserver", distserver::kRunRoom, "its spool file", false, room);
  if (!mail_in_path.empty()) {
    const std::string found = dos::find_name(mail_in_path);
    check_room_for(found, found, "distserver", distserver::kRunRoom, "its copies", false, room);
  }
  for (const Finding& finding : room.all()) {
    if (finding.level != Level::error) findings.add(finding.level, finding.file, finding.text, finding.line);
  }
  if (!requests_at_hand) {
    check_run_room(distserver::kRunRoom.least, mail_in_path, distserver::kRunRoom.least,
                   "every run's least (a block of its body in file.tem, and of its copies)", findings);
  }
}

}  // namespace stationcheck
