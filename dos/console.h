// The screen and standard output of a program: code page 437 text, CR LF line ends, the bell,
// clearing the screen. Output goes out at once; nothing waits in a buffer.
#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace dos {

inline constexpr char kBell = 7;

class Console {
 public:
  Console();

  // Text in code page 437: converted for a UTF-8 terminal, as it stands to a file or a pipe.
  Status write(std::string_view cp437);
  // Bytes exactly as they came (a file name echoed from the command line).
  Status write_raw(std::string_view bytes);
  // CR LF.
  Status line_end();
  // Cursor to the top left corner of a cleared screen; nothing when the output is no terminal.
  Status clear_screen();

  // True when the text is converted for a UTF-8 terminal.
  bool converts() const { return utf8_terminal_; }

 private:
  bool terminal_ = false;
  bool utf8_terminal_ = false;
};

// The Unicode character that a code page 437 code shows; codes below 128 are ASCII.
char32_t cp437_code_point(unsigned char code);

// Code page 437 to UTF-8 for display; codes below 128 stay as they are.
std::string cp437_to_utf8(std::string_view cp437);

}  // namespace dos
