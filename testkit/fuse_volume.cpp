#include "fuse_volume.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "volume_image.h"

namespace testkit {
namespace {

// Room enough for every test: fusefat hangs on a write to a full image rather than fail it.
constexpr std::uint64_t kFuseImageBytes = 16 * 1024 * 1024;

// "" when the command ran and ended 0, else what it said.
std::string failure_of(const std::vector<std::string>& command) {
  return command_failure(run_command(command), command[0] + " (Debian's dosfstools, exfatprogs, fusefat, exfat-fuse)");
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

const char* volume_name(VolumeKind kind) { return kind == VolumeKind::fat ? "FAT" : "exFAT"; }

FuseVolume::FuseVolume(VolumeKind kind) {
  const std::string prefix = std::string("no ") + volume_name(kind) + " volume: ";
  if (::geteuid() != 0) {
    why_ = prefix + "mounting one through FUSE needs root";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = prefix + "this machine has no /dev/fuse";
    return;
  }
  const VolumeImage made = make_volume_image(dir_, kFuseImageBytes);
  if (!made.why.empty()) {
    why_ = prefix + made.why;
    return;
  }
  const std::string& image = made.image;
  const std::string& mount_point = made.mount_point;
  std::vector<std::vector<std::string>> steps;
  if (kind == VolumeKind::fat) {
    steps = {{"mkfs.fat", image}, {"fusefat", "-o", "rw+", image, mount_point}};
  } else {
    // exfat-fuse mounts a block device only (as root): the image goes through a loop device.
    if (std::string failed = failure_of({"mkfs.exfat", image}); !failed.empty()) {
      why_ = prefix + failed;
      return;
    }
    const RunResult loop = run_command({"losetup", "--find", "--show", image});
    if (loop.status != 0) {
      why_ = prefix + "no loop device: " + loop.err;
      return;
    }
    loop_device_ = trimmed(loop.out);
    steps = {{"mount.exfat-fuse", loop_device_, mount_point}};
  }
  for (const auto& step : steps) {
    if (std::string failed = failure_of(step); !failed.empty()) {
      why_ = prefix + failed;
      return;
    }
  }
  mounted_ = mount_point;
}

FuseVolume::~FuseVolume() {
  // The volume's own daemon ends with the unmount; the image goes with the directory.
  if (!mounted_.empty()) run_command({"umount", mounted_});
  if (!loop_device_.empty()) run_command({"losetup", "--detach", loop_device_});
}

}  // namespace testkit
