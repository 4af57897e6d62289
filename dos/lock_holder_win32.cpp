#include "lock_wait.h"

namespace dos {

// Windows names no lock's holder to a program that is not the holder: the wait's line then
// says how long it waited, without a name.
std::optional<LockHolder> lock_holder(const FileIdentity&) { return std::nullopt; }

}  // namespace dos
