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

// What a line holds, read back from its device after it was set. A pseudo-terminal (a TNC2
// stand-in, a socat bridge, a network serial server's device) keeps no word length or parity
// and reports 8 bits without parity whatever it was given: its frame is not known.
struct HeldLine {
  LineSettings settings;
  bool frame_known = true;
};

// True when the line holds what was asked: the speed and the stop bits, and the word length
// and the parity where the device can tell them.
bool holds(const HeldLine& held, const LineSettings& asked);

// "7E1": the word length, the parity (N, E or O) and the stop bits.
std::string frame_text(const LineSettings& settings);
// "7E1 at 9600 bit/s"
std::string settings_text(const LineSettings& settings);
// The host's words for a line that kept other settings, for the operator's log line.
std::string kept_words(const HeldLine& held, const LineSettings& asked);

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
  // A device that keeps other settings than those asked (a UART without parity keeps 8N1) is
  // a line that did not open: kInvalidData, `held` saying what it kept (a second result, which
  // the failure needs most, so not a dos::Result).
  Status open(int port_number, const LineSettings& settings, HeldLine& held);
  Status open(int port_number, const LineSettings& settings) {
    HeldLine held;
    return open(port_number, settings, held);
  }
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
