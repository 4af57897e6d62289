// COM1 and COM2 as tncclock will find them: the device each stands for, judged from its kind
// and access rights alone, since opening a serial port can change its modem lines.
#pragma once

#include "finding.h"

namespace stationcheck {

void check_ports(Findings& findings);

}  // namespace stationcheck
