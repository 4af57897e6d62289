// What the tests' own volumes share: an image file and a mount point in a fresh directory,
// and the words for a set-up command that failed.
#pragma once

#include <cstdint>
#include <string>

#include "process.h"
#include "temp_dir.h"

namespace testkit {

struct VolumeImage {
  std::string image;        // the image file, of the size asked, all zeros
  std::string mount_point;  // an empty directory beside it
  std::string why;          // why they could not be made; empty when they were
};
VolumeImage make_volume_image(const TempDir& dir, std::uint64_t bytes);

// "" when the command ended 0; else what it is (`what`), its status and what it said.
std::string command_failure(const RunResult& result, const std::string& what);

}  // namespace testkit
