/*
 * Checks the directory text by entering two real directories in turn, and the joined log text with
 * fixed strings.
 */
#include "station_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/temp_dir.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

TEST(StationDirectory, IsTheDirectoryTheRunIsInAndTellsStationsApart) {
  testkit::TempDir dir;
  const fs::path before = fs::current_path();
  std::string shown[2];
  // The second name is the first plus a space and a digit: text cut at the space would show both
  // stations as "orvik".
  const std::string names[2] = {"orvik", "orvik 2"};
  for (int i = 0; i < 2; ++i) {
    const fs::path station = fs::path(dir.path()) / names[i];
    fs::create_directory(station);
    fs::current_path(station);
    shown[i] = station_directory_for_log();
    // Leaves the station before the checks, so that the next round and the clean-up do not run
    // inside it.
    fs::current_path(before);
    EXPECT_EQ(fs::path(shown[i]).filename().string(), names[i]) << shown[i];
    // Compares the directories themselves rather than their spelling, since the temporary path may
    // lead through a link.
    EXPECT_TRUE(fs::equivalent(fs::path(shown[i]), station)) << shown[i];
  }
  EXPECT_NE(shown[0], shown[1]);
}

TEST(StationDirectory, FollowsWhatTheRunWorksOn) {
  EXPECT_EQ(in_station_directory("MOTPAS.TXT to JOUR.TXT", "/srv/orvik"), "MOTPAS.TXT to JOUR.TXT in /srv/orvik");
  EXPECT_EQ(in_station_directory("", "C:\\ORVIK"), "in C:\\ORVIK");
}

}  // namespace
}  // namespace dos
