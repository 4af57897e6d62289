#include "console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "errno_posix.h"

namespace dos {
namespace {

bool locale_is_utf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

int write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

Console::Console() : terminal_(isatty(STDOUT_FILENO) == 1) {
  utf8_terminal_ = terminal_ && locale_is_utf8();
}

int Console::write(std::string_view cp437) {
  return utf8_terminal_ ? write_all(cp437_to_utf8(cp437)) : write_all(cp437);
}

int Console::write_raw(std::string_view bytes) { return write_all(bytes); }

int Console::clear_screen() { return terminal_ ? write_all("\x1b[H\x1b[2J") : 0; }

}  // namespace dos
