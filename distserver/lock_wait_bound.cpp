/*
 * Turns an environment variable's text into the longest wait for a lock, and words the log's
 * reason once that wait has run out. The overload without arguments only fetches the variable; the
 * other holds the parsing rules, which can thus be tried without touching the environment.
 */
#include "lock_wait_bound.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace distserver {

std::chrono::seconds lock_wait_bound(std::optional<std::string_view> value) {
  if (!value || value->empty()) return kDefaultLockWait;
  std::int64_t seconds = 0;
  const char* end = value->data() + value->size();
  auto [stop, error] = std::from_chars(value->data(), end, seconds);
  // A month bounds it: a longer wait is no bound an operator meant, and stays far from overflow.
  constexpr std::int64_t kLongest = 31LL * 24 * 3600;
  // from_chars skips no leading space and stop must reach the end, so " 5" and "10s" both give the
  // default; 2678400 is still taken, 2678401 is not.
  if (error != std::errc() || stop != end || seconds < 0 || seconds > kLongest) return kDefaultLockWait;
  return std::chrono::seconds(seconds);
}

std::chrono::seconds lock_wait_bound() {
  const char* value = std::getenv(std::string(kLockWaitVariable).c_str());
  return lock_wait_bound(value ? std::optional<std::string_view>(value) : std::nullopt);
}

std::string lock_wait_failure(const std::optional<dos::LockHolder>& holder, std::chrono::milliseconds waited) {
  // Integer division cuts: 1299 ms gives 12 tenths, shown as 1.2.
  const auto tenths = waited.count() / 100;
  std::string text = "held by " + (holder ? dos::holder_text(*holder) : std::string("another process")) +
                     " through the run's wait of " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                     " s (" + std::string(kLockWaitVariable) + ")";
  return text;
}

}  // namespace distserver
