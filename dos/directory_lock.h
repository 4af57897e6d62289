// The lock that lets the runs of a program in one directory take turns: held on the
// directory itself, so that no edit of a file in it (an editor's safe save or `sed -i`, which
// put a new file under the old name) can split it between two runs.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "files.h"
#include "handle.h"
#include "lock_wait.h"

namespace dos {

class DirectoryLock {
 public:
  // Waits for the lock on `directory`, at most `bound` (then kLockViolation), then holds it
  // until this goes; `waited` says how long it waited. Where the host cannot lock a directory
  // (Windows), the lock is held on `stand_in`, a file of the program's own in that directory,
  // made there if missing and left there.
  Status lock(std::string_view directory, std::string_view stand_in, std::chrono::milliseconds bound,
              std::chrono::milliseconds& waited);
  // Takes that same lock only if no one holds it, without waiting: kLockViolation when one
  // does. Where the stand-in is not there, no run has held the lock and none holds it now.
  Status try_lock(std::string_view directory, std::string_view stand_in);
  // Who holds the lock that lock() or try_lock() found held, where the host can tell.
  std::optional<LockHolder> holder();

 private:
  Handle directory_;  // the directory, open for reading, where the host locks directories
  File stand_in_;     // the stand-in file elsewhere
};

}  // namespace dos
