#include "lock_wait.h"

#include <algorithm>
#include <thread>

#include "error_codes.h"

namespace dos {
namespace {

// A free lock is taken at once; a held one is looked at often at first (most holders are runs
// that end within a second), then every quarter of a second.
constexpr std::chrono::milliseconds kFirstPause{5};
constexpr std::chrono::milliseconds kLongestPause{250};

}  // namespace

Status wait_for_lock(const std::function<Status()>& try_lock, std::chrono::milliseconds bound,
                     std::chrono::milliseconds& waited) {
  const auto start = std::chrono::steady_clock::now();
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    Status status = try_lock();
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (status != kLockViolation || waited >= bound) return status;
    std::this_thread::sleep_for(std::min(pause, bound - waited));
    pause = std::min(pause * 2, kLongestPause);
  }
}

std::string holder_text(const LockHolder& holder) {
  std::string text = "process " + std::to_string(holder.pid);
  if (!holder.command.empty()) text += " (" + holder.command + ")";
  return text;
}

}  // namespace dos
