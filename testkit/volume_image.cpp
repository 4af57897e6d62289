/*
 * Makes an image file and a mount point for a test volume, and words a set-up command's failure;
 * both report trouble as text that is empty on success.
 */
#include "volume_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testkit {

VolumeImage make_volume_image(const TempDir& dir, std::uint64_t bytes) {
  VolumeImage made{dir / "volume.img", dir / "mnt", {}};
  // With O_EXCL, a second call on the same directory fails here and sets `why`, leaving the
  // existing image's size alone.
  const int fd = ::open(made.image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (fd >= 0) ::close(fd);
  if (!sized || ::mkdir(made.mount_point.c_str(), 0755) != 0) made.why = "its image cannot be made in " + dir.path();
  return made;
}

std::string command_failure(const RunResult& result, const std::string& what) {
  if (result.status == 0) return {};
  std::string words = what + " ended with status " + std::to_string(result.status);
  // 127 is the status by which a shell reports a command it did not find.
  if (result.status == 127) words += " (not installed)";
  return words + ": " + result.err;
}

}  // namespace testkit
