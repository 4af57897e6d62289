#include "files.h"

#include "error_codes.h"

namespace dos {

int File::check_open() const { return is_open() ? kOk : kFileNotOpen; }

int File::check_input() const {
  if (!is_open()) return kFileNotOpen;
  return mode_ == OpenMode::read ? kOk : kFileNotOpenForInput;
}

int File::check_output() const {
  if (!is_open()) return kFileNotOpen;
  return mode_ == OpenMode::read ? kFileNotOpenForOutput : kOk;
}

}  // namespace dos
