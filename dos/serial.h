// A COM port as the BIOS serial services gave it to a program: initialised with a rate, a
// parity, stop bits and a word length, then one character sent or received at a time.
#pragma once

#include <string>

#include "handle.h"
#include "status.h"

namespace dos {

enum class Parity { none, odd, even };

// What the BIOS parameter byte states, in plain numbers.
struct LineSettings {
  unsigned speed = 9600;  // bit/s: 110, 150, 300, 600, 1200, 2400, 4800 or 9600
  Parity parity = Parity::even;
  unsigned stop_bits = 1;  // 1 or 2
  unsigned data_bits = 7;  // 5 to 8
  bool operator==(const LineSettings&) const = default;
};

// The host's BIOS port table: the variables naming the devices for COM1 (port number 0) and
// COM2 (1). Unset or blank, a port is the host's own.
inline constexpr const char* kPortTableVariables[] = {"TNCCLOCK_COM1", "TNCCLOCK_COM2"};

// What the port table names for a port number, blanks trimmed; empty if nothing.
std::string port_table_entry(int port_number);

// The device for COM1 (0) or COM2 (1): the port table's entry, else the host's own port.
std::string port_device(int port_number);

// An open COM port. Closed when it goes out of scope; its settings are left as they are.
class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(SerialPort&&) noexcept = default;
  SerialPort& operator=(SerialPort&&) noexcept = default;

  // Opens the port's device, sets the line, and drops what arrived before: a bridge keeps the
  // TNC2's words from the last run, and an old prompt must not pass for an answer to this one.
  Status open(int port_number, const LineSettings& settings);
  bool is_open() const { return handle_.is_open(); }

  Status send(char c);
  // Takes one received character, waiting about a second for one.
  bool receive(char& c);
  // A received character is waiting; it is not taken.
  bool waiting();
  // Blocks until a character is waiting; on a line that has gone (a device unplugged), for
  // about a second, so that a caller's wait does not spin.
  void wait_for_character();

 private:
  Handle handle_;
};

}  // namespace dos
