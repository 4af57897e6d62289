// The Windows line settings that stand for a BIOS initialisation of a COM port.
#pragma once

#include <windows.h>

#include <string>

#include "serial.h"

namespace dos {

// `dcb` set to the line: the rate, the parity, the stop bits and the word length, binary,
// no flow control of either kind, DTR and RTS on. False for a rate the BIOS layout cannot state.
bool line_dcb(const LineSettings& settings, DCB& dcb);

// The name CreateFile opens for a device that the port table names: a bare "COM5" or
// "com12" gets the "\\.\" prefix, without which Windows opens no port above COM9; any other
// name ("\\.\COM12") is used as it stands.
std::string windows_device(const std::string& name);

}  // namespace dos
