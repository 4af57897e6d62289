/*
 * Writes code page 437 text to standard output, converted to UTF-8 only when the constructor found
 * a terminal under a UTF-8 locale; raw bytes are never converted.
 */
#include "console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

#include "host_posix.h"

namespace dos {
namespace {

bool locale_is_utf8() {
  // A C program starts in the "C" locale, so without this call nl_langinfo would not tell the
  // user's codeset.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

Console::Console() : terminal_(isatty(STDOUT_FILENO) == 1) {
  utf8_terminal_ = terminal_ && locale_is_utf8();
}

Status Console::write(std::string_view cp437) {
  return utf8_terminal_ ? write_all(STDOUT_FILENO, cp437_to_utf8(cp437)) : write_all(STDOUT_FILENO, cp437);
}

Status Console::write_raw(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

Status Console::clear_screen() { return terminal_ ? write_all(STDOUT_FILENO, "\x1b[H\x1b[2J") : kOk; }

}  // namespace dos
