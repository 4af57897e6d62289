// The host line settings that stand for a BIOS initialisation of a COM port, on POSIX.
#pragma once

#include <termios.h>

#include "serial.h"

namespace dos {

// `current` made raw and set to the line: the rate, the parity, the stop bits and the word
// length, no flow control, the receiver on, modem lines ignored. False for a rate the BIOS
// layout cannot state.
bool line_termios(const LineSettings& settings, termios& current);

}  // namespace dos
