// The Windows line settings that stand for a BIOS initialisation of a COM port.
#pragma once

#include <windows.h>

#include "serial.h"

namespace dos {

// `dcb` set to the line: the rate, the parity, the stop bits and the word length, binary,
// no flow control of either kind, DTR and RTS on. False for a rate the BIOS layout cannot state.
bool line_dcb(const LineSettings& settings, DCB& dcb);

}  // namespace dos
