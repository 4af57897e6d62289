// What the POSIX side of the platform layer shares: host failures as the layer's status, the
// directory of a path, a lock, and all of a text written out, as host_win32.h does for Windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "status.h"

namespace dos {

// An errno value of the host call `operation` as the layer's status: its DOS number, the call
// and the host's words. `path` is the name the call was given, if any: DOS tells a missing
// file from a missing directory.
Status error_from_errno(int host_error, HostCall operation, std::string_view path = {});

// The directory that holds `path`: "." for a bare name.
std::string directory_of(std::string_view path);

// An exclusive flock on an open descriptor, waited for or not: a lock that another holds,
// asked for without waiting, is DOS's lock violation.
Status lock_descriptor(int fd, bool wait);
// The same lock waited for at most `bound`, then DOS's lock violation; `waited` is how long.
Status lock_descriptor_within(int fd, std::chrono::milliseconds bound, std::chrono::milliseconds& waited);

// Writes all of `bytes` to an open descriptor; `written`, if given, counts what went, failed or not.
Status write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace dos
