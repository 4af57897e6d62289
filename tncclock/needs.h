// What a tncclock run needs of the station: the port's device, opened for reading and writing
// as a serial line. tncclock names its failure after this step, and stationcheck judges each
// COM port by it.
#pragma once

#include "dos/needs.h"

namespace tncclock {

inline constexpr dos::Step kPortStep{"the port's device", "open", dos::Need::read_write_device};

}  // namespace tncclock
