// The daily password tools' files as update and reltak will read them: the source and the
// destination that update is given (by the timer's settings file, or its built-in defaults),
// who may read them, whether update ran today, and the key the build was made with. Never a
// character of a password: lengths and yes or no only.
#pragma once

#include <string>

#include "finding.h"
#include "station_names.h"
#include "update_names.h"

namespace stationcheck {

// The first line of a password file as the tools read it, by the first-line rule, and
// whether the line goes on beyond the 255 characters they take.
struct PasswordLine {
  std::string line;
  bool longer = false;
};

// `user`: the user whose timer settings file names update's files; `station`: the station
// directory's names. The names it checked.
UpdateNames check_password_files(const std::string& user, const StationNames& station, Findings& findings);

}  // namespace stationcheck
