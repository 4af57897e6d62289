#include "ext4_volume.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "process.h"
#include "volume_image.h"

namespace testkit {
namespace {

// The kernel's own names, in its ext4 header, which no package installs.
constexpr unsigned long kExt4Shutdown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kShutdownWithoutFlush = 2;  // EXT4_GOING_FLAGS_NOLOGFLUSH

// Room for every station a test makes, and a journal.
constexpr std::uint64_t kExt4ImageBytes = 32 * 1024 * 1024;

}  // namespace

Ext4Volume::Ext4Volume() {
  if (::geteuid() != 0) {
    why_ = "no ext4 volume of the test's own: a loop mount needs root";
    return;
  }
  // The tests' own process runs under the emulator too, which passes no shutdown ioctl on.
  if (emulated_programs()) {
    why_ = "no power cut under an emulator: qemu-user does not pass EXT4_IOC_SHUTDOWN to the host";
    return;
  }
  const VolumeImage made = make_volume_image(dir_, kExt4ImageBytes);
  image_ = made.image;
  mount_point_ = made.mount_point;
  if (!made.why.empty()) {
    why_ = "no ext4 volume: " + made.why;
    return;
  }
  why_ = command_failure(run_command({"mkfs.ext4", "-q", "-F", image_}), "mkfs.ext4 (Debian's e2fsprogs)");
  if (why_.empty()) remount();
}

Ext4Volume::~Ext4Volume() {
  if (!mounted_.empty()) run_command({"umount", mounted_});
  if (!loop_device_.empty()) run_command({"losetup", "--detach", loop_device_});
}

void Ext4Volume::sync() const {
  const int fd = ::open(mounted_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << mounted_;
  EXPECT_EQ(::syncfs(fd), 0) << mounted_;
  ::close(fd);
}

void Ext4Volume::sync_file(const std::string& name) const {
  const int fd = ::open((*this / name).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << name;
  EXPECT_EQ(::fsync(fd), 0) << name;
  ::close(fd);
}

void Ext4Volume::cut_power() const {
  const int fd = ::open(mounted_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << mounted_;
  std::uint32_t how = kShutdownWithoutFlush;
  EXPECT_EQ(::ioctl(fd, kExt4Shutdown, &how), 0) << "EXT4_IOC_SHUTDOWN on " << mounted_;
  ::close(fd);
}

bool Ext4Volume::remount() {
  if (!mounted_.empty()) {
    if (std::string failed = command_failure(run_command({"umount", mounted_}), "umount"); !failed.empty()) {
      why_ = failed;
      return false;
    }
    mounted_.clear();
  }
  // A new loop device for every mount: the one let go last may still hold the volume as it was
  // shut down, and a mount through it would find that volume again, not the one on the disk.
  if (!loop_device_.empty()) run_command({"losetup", "--detach", loop_device_});
  loop_device_.clear();
  const RunResult loop = run_command({"losetup", "--find", "--show", image_});
  why_ = command_failure(loop, "losetup");
  if (!why_.empty()) return false;
  loop_device_ = loop.out.substr(0, loop.out.find('\n'));
  why_ = command_failure(run_command({"mount", "-t", "ext4", loop_device_, mount_point_}), "mount");
  if (!why_.empty()) return false;
  mounted_ = mount_point_;
  return true;
}

}  // namespace testkit
