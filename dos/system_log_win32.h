// What the Windows log writer shares with the break's line: a line's event type and ID.
#pragma once

#include "system_log.h"

namespace dos {

unsigned short event_type(LogPriority priority);

// The ID of the line's message in the programs' message table, whose one insertion string is
// the line.
unsigned long event_id(LogPriority priority);

}  // namespace dos
