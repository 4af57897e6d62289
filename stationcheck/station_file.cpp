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

dos::Status open_station_file(std::string_view name, dos::File& file, dos::FileKind& kind) {
  dos::FileStatus status;
  if (dos::Status error = dos::file_status(name, status)) return error;
  kind = status.kind;
  if (kind != dos::FileKind::regular) return dos::kAccessDenied;
  // A file put in its place since is refused by the opening itself.
  dos::Status error = file.open(name, dos::OpenMode::inspect);
  if (error && dos::file_status(name, status) == dos::kOk) kind = status.kind;
  return error;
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
