#include "files.h"

#include "error_codes.h"

namespace dos {

Status File::check_open() const { return is_open() ? kOk : kFileNotOpen; }

namespace {

bool for_input(OpenMode mode) { return mode == OpenMode::read || mode == OpenMode::inspect; }

}  // namespace

Status File::check_input() const {
  if (!is_open()) return kFileNotOpen;
  return for_input(mode_) ? kOk : kFileNotOpenForInput;
}

Status File::check_output() const {
  if (!is_open()) return kFileNotOpen;
  return for_input(mode_) ? kFileNotOpenForOutput : kOk;
}

Status File::write(std::string_view bytes) {
  std::size_t written = 0;
  return write(bytes, written);
}

bool same_file_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace dos
