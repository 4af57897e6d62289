// Waiting for a lock that another process holds, for a bounded time, and telling who holds
// it: a stuck holder (stopped, blocked on a FIFO or a hung disk) must not queue every later
// run behind it without a word, as a mail transfer agent defers after a bounded wait and says
// why.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files.h"
#include "status.h"

namespace dos {

// Tries `try_lock` again and again until it holds, fails otherwise than by another's lock, or
// `bound` has passed; then kLockViolation. `waited` is how long it waited.
Status wait_for_lock(const std::function<Status()>& try_lock, std::chrono::milliseconds bound,
                     std::chrono::milliseconds& waited);

// A process that holds a lock, as the host tells it.
struct LockHolder {
  std::int64_t pid = 0;
  std::string command;                         // its name, "" where the host does not tell
  std::optional<std::chrono::seconds> running;  // how long the process has run, where told
};

// The process that holds a lock on the file or directory of `identity`, where the host can
// tell (Linux: /proc/locks); none where it cannot, or where no one holds one.
std::optional<LockHolder> lock_holder(const FileIdentity& identity);

// "process 812 (distserver)", for a log line or a finding.
std::string holder_text(const LockHolder& holder);

}  // namespace dos
