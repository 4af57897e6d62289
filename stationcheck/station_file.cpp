/*
 * Looks at what a name stands for before anything opens it, and puts the answer into words or a
 * status. open_station_file asks for the kind first and opens a regular file alone;
 * not_a_file_text words the other kinds, for reading or for writing. The rest answers for
 * directories: whether a path leads to the current one, and which one a file's path names.
 */
#include "station_file.h"

#include "dos/error_codes.h"

namespace stationcheck {

std::string not_a_file_text(dos::FileKind kind, std::string_view programs, bool writing) {
  const std::string who(programs);
  const std::string verb = writing ? "write" : "read";
  switch (kind) {
    case dos::FileKind::regular: break;
    case dos::FileKind::directory: return "a directory: " + who + " cannot open it";
    case dos::FileKind::fifo: return "a FIFO: " + who + " would wait on it for ever";
    case dos::FileKind::device:
      return "a device, not a file: " + who + " would " + verb + " the device itself, without end or waiting on it";
    case dos::FileKind::block_device: return "a block device, not a file: " + who + " would " + verb + " the disk itself";
    case dos::FileKind::socket: return "a socket: " + who + " cannot open it";
    case dos::FileKind::other: break;
  }
  return "not a regular file: " + who + " cannot use it";
}

bool reads_as_empty(std::string_view name) {
  const dos::Result<dos::FileStatus> status = dos::file_status(name);
  // A failed status gives false, so a missing name is not taken for an empty file.
  return status.ok() && status->reads_empty;
}

dos::Result<dos::File> open_station_file(std::string_view name) {
  dos::Result<dos::FileStatus> status = dos::file_status(name);
  if (!status.ok()) return status.status();
  if (status->kind != dos::FileKind::regular) return dos::Status(dos::kAccessDenied);
  // A file put in its place since is refused by the opening itself.
  dos::File file;
  if (dos::Status error = file.open(name, dos::OpenMode::inspect)) return error;
  return file;
}

bool is_station_directory(const std::string& directory) {
  if (directory.empty()) return false;
  const dos::Result<dos::FileIdentity> there = dos::identify(directory);
  const dos::Result<dos::FileIdentity> here = dos::identify(".");
  // When either identity cannot be had the answer is false.
  return there.ok() && here.ok() && *there == *here;
}

std::string directory_part(std::string_view path) {
  const std::size_t last = path.find_last_of(dos::host_uses_drive_letters() ? "/\\" : "/");
  if (last == std::string_view::npos) {
    // "C:MAIL.IN" is in drive C's current directory.
    const bool drive = dos::host_uses_drive_letters() && path.size() >= 2 && path[1] == ':';
    return drive ? std::string(path.substr(0, 2)) : std::string(".");
  }
  // The root keeps its separator: "/MAIL.IN" is in "/", "C:\\MAIL.IN" in "C:\\".
  const bool root = last == 0 || (dos::host_uses_drive_letters() && last == 2 && path[1] == ':');
  // "BBS/MAIL.IN" has its last separator at 3 and gives "BBS"; "/MAIL.IN" has it at 0, where
  // cutting there would leave an empty name, so one character more is kept.
  return std::string(path.substr(0, root ? last + 1 : last));
}

}  // namespace stationcheck
