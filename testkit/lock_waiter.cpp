/*
 * Turns a path into the device-and-inode key of the kernel's lock table, then rereads that table
 * about every millisecond until a waiter on the key shows, the run ends or the limit passes.
 */
#include "lock_waiter.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace testkit {
namespace {

// /proc/locks names a file by its device and inode, "fe:00:10962115" (hexadecimal device
// numbers); a waiter's line has "->" after its number.
bool has_waiter(const std::string& file) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow;
    words >> number >> arrow;
    if (arrow != "->") continue;
    for (std::string word; words >> word;) {
      // Whole words are compared, so inode 42 does not match a line for inode 421.
      if (word == file) return true;
    }
  }
  return false;
}

}  // namespace

bool wait_for_lock_waiter(const std::string& path, const std::function<bool()>& still_running,
                          std::chrono::milliseconds limit) {
  struct stat info {};
  // The file must exist already: a failed stat returns false at once, without polling.
  if (::stat(path.c_str(), &info) != 0) return false;
  char file[64];
  // Device 8:1 with inode 42 gives "08:01:42".
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!has_waiter(file)) {
    // Looks once more, as a waiter may have appeared since the loop's check.
    if (!still_running() || std::chrono::steady_clock::now() >= deadline) return has_waiter(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testkit
