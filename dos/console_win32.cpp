#include "console.h"

#include <windows.h>

#include "error_codes.h"
#include "host_win32.h"

namespace dos {
namespace {

HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

Status last_error(HostCall operation) { return error_from_win32(GetLastError(), operation); }

// The console shows wide characters whatever its code page, so the code page 437 texts read
// right on any Windows.
Status write_wide(std::string_view cp437) {
  std::wstring text = wide_from_cp437(cp437);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(output(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) return last_error("WriteConsoleW");
    if (written == 0) return kDiskWriteError;
    rest.remove_prefix(written);
  }
  return kOk;
}

}  // namespace

Console::Console() : terminal_(is_console(output())) { utf8_terminal_ = terminal_; }

Status Console::write(std::string_view cp437) { return terminal_ ? write_wide(cp437) : write_all(output(), cp437); }

// The programs' bytes are code page 437 here, file names included, so a console shows them
// as it shows the texts.
Status Console::write_raw(std::string_view bytes) { return write(bytes); }

Status Console::clear_screen() {
  if (!terminal_) return kOk;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output(), &screen)) return last_error("GetConsoleScreenBufferInfo");
  DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  COORD top_left{0, 0};
  DWORD done = 0;
  if (!FillConsoleOutputCharacterW(output(), L' ', cells, top_left, &done)) return last_error("FillConsoleOutputCharacterW");
  if (!FillConsoleOutputAttribute(output(), screen.wAttributes, cells, top_left, &done)) {
    return last_error("FillConsoleOutputAttribute");
  }
  if (!SetConsoleCursorPosition(output(), top_left)) return last_error("SetConsoleCursorPosition");
  return kOk;
}

}  // namespace dos
