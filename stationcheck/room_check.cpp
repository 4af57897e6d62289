/*
 * Compares the free space where a file lies with what a run needs. check_room_for grades it as
 * error, warning or plain line against fixed limits, and check_fits tests one known size and
 * speaks only when it does not fit. Both ask about the file's directory, and both stay silent when
 * the host cannot tell the room.
 */
#include "room_check.h"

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

// The directory the file is in, or is made in: its file system is the file's (and Windows
// tells the room of a directory only).
std::string on_disk(const std::string& path, bool& missing) {
  // `missing` is a second result, so callers must call this before they use it.
  missing = !dos::file_status(path).ok();
  return directory_part(path);
}

}  // namespace

void check_room_for(const std::string& file, const std::string& path, const std::string& program,
                    const std::string& makes, bool new_file, Findings& findings) {
  bool missing = false;
  dos::Result<dos::FreeSpace> room = dos::free_space(on_disk(path, missing));
  if (!room.ok()) return;
  const dos::FreeSpace& space = *room;
  // The number of new files is optional, and is left out of the text where the file system gives
  // none.
  const std::string left = mebibytes(space.bytes) + (space.files ? " and " + counted(*space.files, "new file", "new files") : "") +
                           " left for this user on its file system";
  // Having no new files left is an error only when one must be made; an existing file can still be
  // written to.
  if (space.bytes < kRunBytesLeast || ((missing || new_file) && space.files && *space.files == 0)) {
    findings.error(file, left + ": every " + program + " run fails (\"No space left on device\") as it writes " + makes);
  } else if (space.bytes < kRoomLow || (space.files && *space.files < kFilesLow)) {
    findings.warning(file, left + ": little room for " + makes);
  } else {
    findings.ok(file, "more than " + mebibytes(kRoomLow) + " and " + std::to_string(kFilesLow) +
                          " new files left for this user on its file system");
  }
}

void check_room(const std::string& mail_in_path, Findings& findings) {
  const std::string spool(distserver::kSpoolFile);
  check_room_for(spool, dos::find_name(spool), "distserver", "its spool file", false, findings);
  if (!mail_in_path.empty()) {
    const std::string found = dos::find_name(mail_in_path);
    check_room_for(found, found, "distserver", "its copies", false, findings);
  }
}

bool check_fits(const std::string& path, std::uint64_t bytes, const std::string& what, Findings& findings) {
  bool missing = false;
  dos::Result<dos::FreeSpace> space = dos::free_space(on_disk(path, missing));
  // An exact fit is enough: 5000 bytes needed with 5000 left gives true.
  if (!space.ok() || space->bytes >= bytes) return true;
  findings.error(path, what + " needs " + mebibytes(bytes) + ", and " + mebibytes(space->bytes) +
                           " are left for this user on its file system: the run fails");
  return false;
}

}  // namespace stationcheck
