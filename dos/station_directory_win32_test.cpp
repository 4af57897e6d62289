#include "station_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/temp_dir.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

// The log's text is the programs' code page, whatever Windows calls the directory.
TEST(StationDirectory, IsShownInCodePage437) {
  testkit::TempDir dir;
  const fs::path before = fs::current_path();
  const fs::path station = fs::path(dir.path()) / L"R\u00e9seau";
  fs::create_directory(station);
  fs::current_path(station);
  const std::string shown = station_directory_for_log();
  fs::current_path(before);
  EXPECT_EQ(shown.substr(shown.size() - 7), "\\R\x82seau") << shown;
}

}  // namespace
}  // namespace dos
