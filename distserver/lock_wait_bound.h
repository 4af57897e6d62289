// How long a run waits for the station's lock and for the mail-in file's: a stuck run ahead
// of it (stopped, or blocked on a hung disk) must not queue every later run of the station,
// and the BBS behind each, without end. The BBS, or the unit that starts it, may set it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "dos/lock_wait.h"

namespace distserver {

inline constexpr std::string_view kLockWaitVariable = "DISTSERVER_LOCK_WAIT";
inline constexpr std::chrono::seconds kDefaultLockWait{600};

// The bound that `value` (the variable's text, none when unset) sets: whole seconds, 0 for
// no wait at all; a value that is no such number gives the default.
std::chrono::seconds lock_wait_bound(std::optional<std::string_view> value);
// The same, from the run's environment.
std::chrono::seconds lock_wait_bound();

// Why a run gave up a lock it waited `waited` for: who held it, where the host can tell.
std::string lock_wait_failure(const std::optional<dos::LockHolder>& holder, std::chrono::milliseconds waited);

}  // namespace distserver
