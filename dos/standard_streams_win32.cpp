#include "standard_streams.h"

#include <windows.h>

namespace dos {

// Windows keeps the standard handles apart from the numbering of other handles: a file the
// program opens never becomes its standard output. A missing one would make every console
// write fail, where a POSIX program writes to the null device: the same here.
void open_missing_standard_streams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD stream : streams) {
    HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(stream, null);
  }
}

}  // namespace dos
