// The pieces of a line that a chunk read from a station file holds, as the station's files
// library reads them.
#pragma once

#include "station/line_text.h"

namespace distserver {

using station::ends_line;
using station::line_text;
using station::line_words;

}  // namespace distserver
