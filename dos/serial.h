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

// The host's BIOS port table: the environment variable that names the device standing for
// COM1 (port number 0) and the one for COM2 (1). Unset or blank, a port is the host's own.
inline constexpr const char* kPortTableVariables[] = {"TNCCLOCK_COM1", "TNCCLOCK_COM2"};

// What the port table names for a port number, without leading or trailing blanks: empty
// when its variable is unset or blank, or when the BIOS has no such port.
std::string port_table_entry(int port_number);

// The device that stands for COM1 (port number 0) or COM2 (1): the port table's entry, or the
// host's own port. Empty for any other port number.
std::string port_device(int port_number);

// An open COM port. Closed when it goes out of scope; its settings are left as they are.
class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(SerialPort&&) noexcept = default;
  SerialPort& operator=(SerialPort&&) noexcept = default;

  // Opens the port's device and sets the line. Whatever arrived before is dropped: a bridge
  // or a port server keeps what the TNC2 said after the last run, and an old prompt must not
  // pass for an answer to this one. Returns a DOS error number; on an error the port stays
  // closed.
  Status open(int port_number, const LineSettings& settings);
  bool is_open() const { return handle_.is_open(); }

  // Sends one character. Returns a DOS error number.
  Status send(char c);
  // Takes one received character, waiting about a second for one. False when none came.
  bool receive(char& c);
  // A received character is waiting; it is not taken.
  bool waiting();
  // Returns once a character is waiting, blocking in the host meanwhile. On a line that has
  // gone (a device unplugged) it returns after about a second, so a caller's wait goes on
  // without spinning.
  void wait_for_character();

 private:
  Handle handle_;
};

}  // namespace dos
