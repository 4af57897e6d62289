// What the Windows log writer shares with the break's line: a line's event type.
#pragma once

#include "system_log.h"

namespace dos {

unsigned short event_type(LogPriority priority);

}  // namespace dos
