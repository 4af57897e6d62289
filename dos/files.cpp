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

}  // namespace dos
