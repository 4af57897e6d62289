#include "station_directory.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

// The path as the host resolves it: the temporary directory may lie behind a link.
std::string resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string text = real ? real : path;
  ::free(real);
  return text;
}

// Goes back to where the test started, whatever became of the directory it went to.
struct BackHome {
  std::string home = resolved(".");
  ~BackHome() { EXPECT_EQ(::chdir(home.c_str()), 0); }
};

TEST(StationDirectory, ALongPathIsShownWhole) {
  testkit::TempDir dir;
  BackHome back;
  std::string path = resolved(dir.path());
  while (path.size() < 1000) {
    path += "/" + std::string(50, 'd');
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
  }
  ASSERT_EQ(::chdir(path.c_str()), 0);
  EXPECT_EQ(station_directory_for_log(), path);
}

TEST(StationDirectory, ARemovedDirectoryIsShownAsUnnamed) {
  testkit::TempDir dir;
  BackHome back;
  const std::string station = dir / "station";
  ASSERT_EQ(::mkdir(station.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(station.c_str()), 0);
  ASSERT_EQ(::rmdir(station.c_str()), 0);
  EXPECT_EQ(station_directory_for_log(), "an unnamed directory (" + std::string(std::strerror(ENOENT)) + ")");
}

}  // namespace
}  // namespace dos
