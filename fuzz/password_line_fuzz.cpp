// The first line of a password file, as reltak and update take it: the bytes up to the first
// CR or Ctrl-Z, at most 255 of them; a line feed is part of the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/error_codes.h"
#include "dos/files.h"
#include "passtools/common/password_line.h"
#include "property.h"
#include "scratch_directory.h"

namespace {

// The rule's own bound, kept apart from the reader's constant so that the two are checked.
constexpr std::size_t kFirstLineMax = 255;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::hold;
  fuzz::InputFile input("PASSWORD", data, size);
  std::string_view bytes = input.bytes();

  dos::File file;
  hold(file.open("PASSWORD", dos::OpenMode::read) == dos::kOk, "the password file opens");
  std::string line = passtools::read_line_and_close(file);

  hold(line.size() <= kFirstLineMax, "the line holds at most 255 characters");
  hold(line.find_first_of("\r\x1A") == std::string::npos, "the line holds no CR and no Ctrl-Z");
  std::string_view plain = bytes.substr(0, bytes.find_first_of("\r\x1A")).substr(0, kFirstLineMax);
  hold(line == plain, "the line is the file's bytes up to the first CR or Ctrl-Z, cut at 255");
  return 0;
}
