/*
 * Writes a whole buffer to a Windows handle, repeating WriteFile until no bytes are left.
 */
#include <windows.h>

#include "error_codes.h"
#include "host_win32.h"

namespace dos {

Status write_all(void* handle, std::string_view bytes, std::size_t* written_so_far) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return error_from_win32(GetLastError(), "WriteFile");
    }
    // Success with nothing written would otherwise repeat forever, so it counts as a disk error.
    if (written == 0) return kDiskWriteError;
    if (written_so_far) *written_so_far += written;
    bytes.remove_prefix(written);
  }
  return kOk;
}

}  // namespace dos
