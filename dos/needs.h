// What one step of a program's run needs of a file or directory of the station, in the
// program's own words: each program states its steps once, in the order its run takes them,
// names its failures after them, and a check of the station judges the same statement
// against the files as they stand and the rights of the user the run will have.
#pragma once

#include <cstdint>
#include <string_view>

#include "files.h"

namespace dos {

enum class Need {
  open_directory,     // a directory this user may open for reading: a lock is held on it
  read,               // a file this user may open for reading only
  create_or_empty,    // an existing file this user may write, or a missing one this user
                      // may create in its directory
  append_and_read,    // as create_or_empty, and then read back: appended to at its end
  replace_beside,     // a regular file of one name (or none yet) in a directory this user
                      // may create a new file in, renamed over it
  read_write_device,  // a device this user may open for reading and writing
};

struct Step {
  std::string_view subject;    // what the run names in its log line: "INIT.SRV", "the station directory"
  std::string_view operation;  // what it does there: "lock", "open", "replace"
  Need need;
  // The run takes a read-only mark off first, where the host lets its user (FileStatus::may_change_marks).
  bool clears_read_only = false;
  // Once written, the file is read back (update's date, distserver's copies): a file this user
  // may write but not read fails there, as `read_back_fails` says.
  bool reads_back = false;
  std::string_view read_back_fails = {};
};

// The opening a step's need makes of its file. The programs open their station files by their
// steps (open_for), and a check of the station judges the same opening: the read-only mark
// refuses create and append alike. The lock, the new file beside another and a serial port are
// taken by their own calls, not by an opening of this kind.
constexpr OpenMode opening_of(Need need) {
  switch (need) {
    case Need::create_or_empty: return OpenMode::create;
    case Need::append_and_read: return OpenMode::append;
    case Need::read:
    case Need::open_directory:
    case Need::replace_beside:
    case Need::read_write_device: break;
  }
  return OpenMode::read;
}

// Opens `name` in `file` as `step` needs it.
inline Status open_for(File& file, std::string_view name, const Step& step, Privacy privacy = Privacy::shared) {
  return file.open(name, opening_of(step.need), privacy);
}

// The room a program's run needs on a file system it writes to, where what it will write is
// not known beforehand (no request at hand): below `least` bytes every run fails; below `low`
// bytes or `files_low` new files a busy day's runs may no longer fit.
struct Room {
  std::uint64_t least;
  std::uint64_t low;
  std::uint64_t files_low;
  // The new files (inodes) a run that makes one needs, below which it fails.
  std::uint64_t files_least = 1;
};

}  // namespace dos
