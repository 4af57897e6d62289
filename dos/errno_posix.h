// The DOS error number for a failed host call, for the POSIX side of the platform layer.
#pragma once

#include <string_view>

namespace dos {

// `path` is the name the call was given, when it had one: a missing file whose directory is
// missing too is "path not found", as DOS tells them apart.
int error_from_errno(int host_error, std::string_view path = {});

// Keeps a failed call's host error for last_host_error_text(); error_from_errno does it too.
void note_host_error(int host_error);

}  // namespace dos
