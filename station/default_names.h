// update's built-in file names, used when it is started without arguments: a source and a
// destination in the current directory.
#pragma once

#include <string>
#include <string_view>

namespace station {

// The name a stored default stands for: copied into a file name, then every character
// raised by one code (the program keeps each one code lower, so it shows as no name in it).
std::string unscrambled(std::string_view stored);

std::string default_source_name();
std::string default_destination_name();

}  // namespace station
