// The two names update is given at this station: by the timer's settings file, when it exists
// and runs update in this station directory, or update's built-in names.
#pragma once

#include <string>

#include "finding.h"

namespace stationcheck {

struct UpdateNames {
  std::string source;
  std::string destination;  // empty: update writes none
};

// What the timer's settings file of `user` gives update; what it says of them goes to `findings`.
UpdateNames update_names(const std::string& user, Findings& findings);

}  // namespace stationcheck
