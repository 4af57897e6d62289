/*
 * Gives a test a scratch directory that lasts as long as its TempDir object, with helpers that
 * read, write and look for files. The constructor makes the directory and the destructor removes
 * it with its contents, so a path inside it must not outlive the object. The helpers that read and
 * write throw when a file cannot be opened.
 */
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testkit {

// Made with the standard library alone, so the Windows suites use it too.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "station-test-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::filesystem::path path = base / name;
    std::error_code error;
    // A name already taken gives false, as a failure does, and leads to another random name, so an
    // existing directory is not adopted.
    if (std::filesystem::create_directory(path, error)) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
      path_ = path.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests leave files read-only or hidden; give the tree back its write bits first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // A directory gets its rights back before the iterator steps into it, so the contents of one
    // left unreadable are reached too.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling symbolic link exists.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace testkit
