// Bytes shown so that CR, LF and other control codes can be told apart: in a test's failure
// message and in tnc2sim's account of the line. Inline, so that tnc2sim, built without the
// tests, needs no library of the test kit.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace testkit {

// LF also breaks the line, so that text reads as its lines.
inline std::string visible(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else if (c < 32 || c >= 127 || c == '\\') {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      shown += code;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace testkit
