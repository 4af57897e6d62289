// What the Windows side of the platform layer shares: the programs' bytes are code page 437,
// as on the DOS machine, and Win32 failures become the layer's status.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "status.h"

namespace dos {

// A name or text of the programs as the wide characters Windows takes.
std::wstring wide_from_cp437(std::string_view cp437);
// Wide characters back to code page 437; one that has no code there becomes "?".
std::string cp437_from_wide(std::wstring_view wide);

// A Win32 error code of the host call `operation` as the layer's status: its DOS number, the
// call and the host's words.
Status error_from_win32(unsigned long host_error, HostCall operation);

// Writes all of `bytes` to an open handle; `written`, if given, counts what went, failed or not.
Status write_all(void* handle, std::string_view bytes, std::size_t* written = nullptr);

// What follows the program's name on a Windows command line: the raw command tail.
std::wstring_view command_tail(std::wstring_view command_line);

}  // namespace dos
