// What a name of the station stands for on this host, learnt without opening it: opening a
// serial port can change its modem lines, and a check of the station must change nothing.
#pragma once

#include <optional>
#include <string_view>

#include "status.h"

namespace dos {

// `device` is a character device (a serial port, /dev/null); a FIFO opened for reading waits
// for a writer, one opened for writing for a reader.
enum class FileKind { regular, directory, device, block_device, fifo, socket, other };

struct FileStatus {
  FileKind kind = FileKind::other;
  // What the user who runs the program may do with it; empty where the host cannot tell
  // without opening it.
  std::optional<bool> may_read;
  std::optional<bool> may_write;
  // For a directory: whether that user may reach the files in it (search permission).
  std::optional<bool> may_enter;
  // Whether that user owns it, and so may change its mode.
  std::optional<bool> owned;
  // Whether users other than its owner may read it; empty where the host keeps no such mode.
  std::optional<bool> others_may_read;
};

// What `name`, as find_name finds it, stands for; kFileNotFound or kPathNotFound if nothing.
Status file_status(std::string_view name, FileStatus& status);

// True where a path may begin with a drive letter and "\" separates its directories.
bool host_uses_drive_letters();

}  // namespace dos
