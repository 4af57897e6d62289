// The TNC2's serial line as the BIOS serial services gave it to tncclock: their five
// operations, on the one COM port that the clock setting chose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dos/serial.h"

namespace tncclock {

inline constexpr char kPortNotInitialised = ' ';
inline constexpr char kPortInitialised = '*';

// One row of the serial parameter byte table: seven data bits, even parity, one stop bit.
struct LineSpeedRow {
  int speed;  // bit/s
  std::uint8_t parameter_byte;
};
inline constexpr std::array<LineSpeedRow, 5> kLineSpeeds = {{
    {600, 0x7A},
    {1200, 0x9A},
    {2400, 0xBA},
    {4800, 0xDA},
    {9600, 0xFA},
}};

// The parameter byte of a line speed that has a row in the table.
std::optional<std::uint8_t> parameter_byte_for(int speed);

// What a parameter byte states, in the BIOS's layout: bits 7 to 5 the rate, 4 and 3 the
// parity, 2 the stop bits, 1 and 0 the word length.
dos::LineSettings decode_parameter_byte(std::uint8_t parameter_byte);

// Bits of the line status that BIOS functions 1 to 3 return.
inline constexpr std::uint8_t kDataReady = 0x01;
inline constexpr std::uint8_t kTransmitterEmpty = 0x60;  // holding and shift registers empty
inline constexpr std::uint8_t kTimeOut = 0x80;
// Data ready in the port status word, whose high byte is the line status.
inline constexpr std::uint16_t kWordDataReady = kDataReady << 8;

// The port and the variables that the clock setting shares with it.
struct SerialLine {
  std::int16_t port_number = 0;  // 0 is COM1, 1 is COM2
  char port_marker = kPortNotInitialised;
  char line_character = 0;
  dos::SerialPort port;
  dos::HeldLine held;  // what the device kept of the settings, read back

  // Hands the parameter byte to the port and marks it initialised, whatever the host
  // answered. Returns how the host's device opened: where the BIOS always took an
  // initialisation, a host may have no such device, or one that keeps other settings
  // (dos::kInvalidData, `held` saying which).
  dos::Status initialise_port(std::uint8_t parameter_byte);
  // Returns the line status after the send.
  std::uint8_t send_character(char c);
  // Stores what was received in the line character in every case (0 on a time-out) and
  // returns the line status.
  std::uint8_t receive_character();
  std::uint16_t read_port_status();
  // Takes one waiting character into the line character; leaves it alone when none waits.
  void receive_if_ready();
  // Returns once a character is waiting, blocking in the host meanwhile.
  void wait_for_character() { port.wait_for_character(); }
};

}  // namespace tncclock
