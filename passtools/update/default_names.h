// update's built-in file names, which the station's files library states: a source and a
// destination in the current directory.
#pragma once

#include "station/default_names.h"

namespace update {

using station::default_destination_name;
using station::default_source_name;
using station::unscrambled;

}  // namespace update
