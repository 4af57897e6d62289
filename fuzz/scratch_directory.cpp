/*
 * Gives the process one temporary directory and lets code enter and leave it. The first call
 * creates the directory and opens handles to it and to the current one; InScratchDirectory then
 * switches between the two by handle. The directory is removed at normal exit.
 */
#include "scratch_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "property.h"

namespace fuzz {
namespace {

std::string scratch;
int scratch_fd = -1;
int home_fd = -1;

void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void make_scratch_directory() {
  // Later calls do nothing, so each InScratchDirectory can call this.
  if (!scratch.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  hold(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
  scratch = pattern;
  std::atexit(remove_scratch);
  scratch_fd = ::open(scratch.c_str(), O_RDONLY | O_DIRECTORY);
  // This must be opened before the first switch, as it is where the destructor returns to.
  home_fd = ::open(".", O_RDONLY | O_DIRECTORY);
  hold(scratch_fd >= 0 && home_fd >= 0, "the scratch directory and the current one can be entered");
}

const std::string& scratch_directory() { return scratch; }

InScratchDirectory::InScratchDirectory() {
  make_scratch_directory();
  hold(::fchdir(scratch_fd) == 0, "the scratch directory can be entered");
}

InScratchDirectory::~InScratchDirectory() { hold(::fchdir(home_fd) == 0, "the current directory can be entered again"); }

void write_file(const char* name, std::string_view bytes) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  hold(fd >= 0, "the input file can be written");
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A short write goes round again with the rest; zero or an error aborts.
    hold(written > 0, "the input file can be written");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(fd);
}

}  // namespace fuzz
