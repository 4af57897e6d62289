/*
 * Puts BIOS-style serial calls on top of a host port. A parameter byte is decoded into line
 * settings to open the port, and later calls turn the port's answers into line status bits.
 * Received characters pass through line_character, which callers read afterwards.
 */
#include "serial_line.h"

#include "dos/error_codes.h"

namespace tncclock {
namespace {

constexpr std::array<unsigned, 8> kRates = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// The low bit switches parity on, so 0 and 2 both mean none.
dos::Parity parity_of(std::uint8_t bits) {
  if ((bits & 1) == 0) return dos::Parity::none;
  return bits == 3 ? dos::Parity::even : dos::Parity::odd;
}

}  // namespace

std::optional<std::uint8_t> parameter_byte_for(int speed) {
  for (const LineSpeedRow& row : kLineSpeeds) {
    if (row.speed == speed) return row.parameter_byte;
  }
  return std::nullopt;
}

// 0xFA is 111 11 0 10 in binary: rate index 7 (9600), even parity, one stop bit, 5 + 2 data bits.
dos::LineSettings decode_parameter_byte(std::uint8_t parameter_byte) {
  dos::LineSettings settings;
  settings.speed = kRates[parameter_byte >> 5];
  settings.parity = parity_of((parameter_byte >> 3) & 3);
  settings.stop_bits = (parameter_byte & 0x04) ? 2 : 1;
  settings.data_bits = 5 + (parameter_byte & 3);
  return settings;
}

dos::Status SerialLine::initialise_port(std::uint8_t parameter_byte) {
  dos::Status opened = port.open(port_number, decode_parameter_byte(parameter_byte), held);
  port_marker = kPortInitialised;
  return opened;
}

std::uint8_t SerialLine::send_character(char c) {
  return port.send(c) == dos::kOk ? kTransmitterEmpty : kTimeOut;
}

std::uint8_t SerialLine::receive_character() {
  char c = 0;
  bool got = port.receive(c);
  line_character = c;
  return got ? 0 : kTimeOut;
}

std::uint16_t SerialLine::read_port_status() {
  std::uint8_t line_status = kTransmitterEmpty | (port.waiting() ? kDataReady : 0);
  return static_cast<std::uint16_t>(line_status << 8);
}

// Asking first matters, because receive_character would overwrite line_character with 0 on a
// time-out.
void SerialLine::receive_if_ready() {
  if (read_port_status() & kWordDataReady) receive_character();
}

}  // namespace tncclock
