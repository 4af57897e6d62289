#include "station_file.h"

#include <filesystem>
#include <system_error>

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
  std::error_code error;
  return !directory.empty() && std::filesystem::equivalent(directory, ".", error);
}

std::string directory_part(std::string_view path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

}  // namespace stationcheck
