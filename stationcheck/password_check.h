// The daily password tools' files as update and reltak will read them: the default source and
// destination, who may read the day's password, whether update ran today, and the key the
// build was made with. Never a character of a password: lengths and yes or no only.
#pragma once

#include <cstdint>
#include <string>

#include "finding.h"

namespace stationcheck {

// The first line of a password file by the first-line rule, and its whole length: the tools
// use only the first 255 characters of it.
struct PasswordLine {
  std::string line;
  std::uint64_t length = 0;
};

void check_password_files(Findings& findings);

}  // namespace stationcheck
