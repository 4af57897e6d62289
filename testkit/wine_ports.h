// The Windows ports that a run of the Windows build under Wine reaches: links, shared by the
// whole test stage, that stand for the devices a run's port table names.
#pragma once

#include "process.h"

namespace testkit {

// `options` with its port table pointed at the links, the links at the run's devices, and
// every other mapped port at nothing, so that no run reaches the machine's own ports. As it
// stands when the programs are not the Windows build or the stage maps no ports.
RunOptions with_wine_ports(const RunOptions& options);

}  // namespace testkit
