// The directories of a station as the programs name them: entering one, the current one, and
// the names one holds, each name in the programs' own bytes (code page 437 on Windows), so that
// a name shown or looked up is the one the programs use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "status.h"

namespace dos {

// Makes `path` the current directory.
Status enter_directory(std::string_view path);

// The current directory's full path.
Result<std::string> current_directory();

// `path` as a full path from the host's root, "." and ".." taken out.
Result<std::string> full_path(std::string_view path);

// The names `directory` holds, "." and ".." left out, in the host's order.
Result<std::vector<std::string>> directory_names(std::string_view directory);

}  // namespace dos
