// What a name of the station stands for on this host, learnt without opening it: opening a
// serial port can change its modem lines, and a check of the station must change nothing.
#pragma once

#include <string_view>

#include "status.h"

namespace dos {

// `device` is a character device (a serial port, /dev/null); a FIFO opened for reading waits
// for a writer, one opened for writing for a reader.
enum class FileKind { regular, directory, device, block_device, fifo, socket, other };

// The host's answer to a question about a file: some hosts cannot tell without opening it.
enum class Answer { yes, no, cannot_tell };

struct FileStatus {
  FileKind kind = FileKind::other;
  // What the user who runs the program may do with it.
  Answer may_read = Answer::cannot_tell;
  Answer may_write = Answer::cannot_tell;
  // For a directory: whether that user may reach the files in it (search permission).
  Answer may_enter = Answer::cannot_tell;
  // Whether that user owns it, and so may change its mode.
  Answer owned = Answer::cannot_tell;
  // Whether users other than its owner may read it; cannot_tell where the host keeps no such mode.
  Answer others_may_read = Answer::cannot_tell;
};

// What `name`, as find_name finds it, stands for; kFileNotFound or kPathNotFound if nothing.
Status file_status(std::string_view name, FileStatus& status);

// True where a path may begin with a drive letter and "\" separates its directories.
bool host_uses_drive_letters();

}  // namespace dos
