// The host line settings that stand for a BIOS initialisation of a COM port, on POSIX.
#pragma once

#include <sys/sysmacros.h>
#include <sys/types.h>
#include <termios.h>

#include "serial.h"

namespace dos {

// Linux's device numbers of pseudo-terminal slaves: Unix98 (/dev/pts/N) and the old BSD kind.
inline constexpr unsigned kUnix98PtySlaveMajor = 136;
inline constexpr unsigned kUnix98PtySlaveMajors = 8;
inline constexpr unsigned kBsdPtySlaveMajor = 3;

// A pseudo-terminal is known by its driver's device number, whatever name or link led to it.
inline bool is_pseudo_terminal_device(dev_t device) {
  unsigned kind = major(device);
  return kind == kBsdPtySlaveMajor ||
         (kind >= kUnix98PtySlaveMajor && kind < kUnix98PtySlaveMajor + kUnix98PtySlaveMajors);
}

// `current` made raw and set to the line: the rate, the parity, the stop bits and the word
// length, no flow control, the receiver on, modem lines ignored. False for a rate the BIOS
// layout cannot state.
bool line_termios(const LineSettings& settings, termios& current);

}  // namespace dos
