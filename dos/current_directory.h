// The directory a program runs in, as the host names it: the station directory that a
// program's log line names, so that two stations on one host can be told apart.
#pragma once

#include <string>

namespace dos {

// Empty when the host cannot say (the directory was removed meanwhile).
std::string current_directory();

}  // namespace dos
