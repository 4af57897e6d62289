// A FAT or exFAT volume, as a station that came from DOS mounts its USB stick, for a process
// test: an image in a fresh directory, mounted through FUSE (Debian's fusefat and exfat-fuse),
// since these kernels have neither file system of their own. Unmounted and removed with it.
#pragma once

#include <string>

#include "temp_dir.h"

namespace testkit {

enum class VolumeKind { fat, exfat };

class FuseVolume {
 public:
  // Mounts a new, empty volume; where it cannot, path() is empty and unavailable() says why.
  explicit FuseVolume(VolumeKind kind);
  FuseVolume(const FuseVolume&) = delete;
  FuseVolume& operator=(const FuseVolume&) = delete;
  ~FuseVolume();

  // The mount point, the volume's root directory.
  const std::string& path() const { return mounted_; }
  std::string operator/(const std::string& name) const { return mounted_ + "/" + name; }
  const std::string& unavailable() const { return why_; }

 private:
  TempDir dir_;
  std::string mounted_;
  std::string loop_device_;
  std::string why_;
};

// The volume kind's name, for a test's rows: "FAT", "exFAT".
const char* volume_name(VolumeKind kind);

}  // namespace testkit

// Skips a case whose volume could not be mounted, saying why.
#define TESTKIT_NEEDS_VOLUME(volume) \
  if (!(volume).unavailable().empty()) GTEST_SKIP() << (volume).unavailable()
