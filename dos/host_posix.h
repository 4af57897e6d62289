// What the POSIX side of the platform layer shares: host failures reported as DOS error
// numbers, and all of a text written out, as host_win32.h does for Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "status.h"

namespace dos {

// The DOS error number for an errno value, kept for last_host_error_text(). `path` is the
// name the call was given, when it had one: a missing file whose directory is missing too is
// "path not found", as DOS tells them apart.
Status error_from_errno(int host_error, std::string_view path = {});
// Keeps a failed call's host error for last_host_error_text(); error_from_errno does it too.
void note_host_error(int host_error);

// The directory that holds `path`: "." for a bare name.
std::string directory_of(std::string_view path);

// Sends the line that a BreakLogLine holds, if one does; safe in a signal handler.
void send_break_log_line();

// An exclusive flock on an open descriptor, waited for or not: a lock that another holds,
// asked for without waiting, is DOS's lock violation. Returns a DOS error number.
Status lock_descriptor(int fd, bool wait);

// Writes all of `bytes` to an open descriptor (a file, a pipe, a terminal). Returns a DOS
// error number; `written`, if given, counts the bytes that went, also when it fails.
Status write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace dos
