#include <unistd.h>

#include <cerrno>

#include "error_codes.h"
#include "host_posix.h"

namespace dos {

Status write_all(int fd, std::string_view bytes, std::size_t* written_so_far) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno, "write");
    }
    // Nothing written and no error: the device takes no more, and the loop would never end.
    if (written == 0) return kDiskWriteError;
    if (written_so_far) *written_so_far += static_cast<std::size_t>(written);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return kOk;
}

}  // namespace dos
