// A run seen waiting for a lock, for the tests that hold one: the kernel lists every waiter
// in /proc/locks, so a test waits for that instead of a guess at how long a start takes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace testkit {

// True once a process waits for a lock on the file or directory at `path`; false when
// `still_running` turns false first, or after `limit`.
bool wait_for_lock_waiter(const std::string& path, const std::function<bool()>& still_running,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testkit
