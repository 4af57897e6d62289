/*
 * Checks the serial line in two stages. The parameter byte is first tested as plain data: the
 * lookup by speed, the decoding, and the termios flags made from it. The line is then opened on
 * pseudo-terminals, which a PortTable names as COM1 and COM2, and the tests play the TNC2 at the
 * other end to see what is sent, received and left waiting.
 */
#include "serial_line.h"

#include <gtest/gtest.h>

#include <chrono>

#include "dos/serial_posix.h"
#include "pseudo_terminal.h"
#include "testkit/temp_dir.h"

namespace tncclock {
namespace {

using namespace std::chrono_literals;
using tnc2sim::PortTable;

TEST(ParameterByte, OnlyTheFiveLineSpeedsHaveARow) {
  const std::pair<int, std::optional<std::uint8_t>> cases[] = {
      {600, 0x7A}, {1200, 0x9A}, {2400, 0xBA}, {4800, 0xDA}, {9600, 0xFA},
      {110, std::nullopt}, {150, std::nullopt}, {300, std::nullopt}, {0, std::nullopt},
      {-9600, std::nullopt}, {19200, std::nullopt}, {9601, std::nullopt},
  };
  for (auto& [speed, byte] : cases) EXPECT_EQ(parameter_byte_for(speed), byte) << speed;
}

TEST(ParameterByte, DecodesInTheBiosLayout) {
  // The bytes outside the speed table reach the other branches. 0x4C is 010 01 1 00: rate index 2
  // (300), odd parity, two stop bits, 5 data bits. 0x31 has parity bits 10, which mean none
  // because the low one is clear.
  const std::pair<std::uint8_t, dos::LineSettings> cases[] = {
      {0x7A, {600, dos::Parity::even, 1, 7}},  {0x9A, {1200, dos::Parity::even, 1, 7}},
      {0xBA, {2400, dos::Parity::even, 1, 7}}, {0xDA, {4800, dos::Parity::even, 1, 7}},
      {0xFA, {9600, dos::Parity::even, 1, 7}}, {0x03, {110, dos::Parity::none, 1, 8}},
      {0x4C, {300, dos::Parity::odd, 2, 5}},   {0x31, {150, dos::Parity::none, 1, 6}},
  };
  for (auto& [byte, settings] : cases) {
    dos::LineSettings got = decode_parameter_byte(byte);
    EXPECT_EQ(got, settings) << "byte " << int(byte) << ": " << got.speed << " bit/s, parity "
                             << int(got.parity) << ", " << got.stop_bits << " stop, " << got.data_bits << " bits";
  }
}

// A pseudo-terminal keeps no word length or parity, so these are checked on what is handed
// to the device.
TEST(ParameterByte, EveryRowHandsSevenBitsEvenParityOneStopBitToTheDevice) {
  for (const LineSpeedRow& row : kLineSpeeds) {
    termios t{};
    // Starts from the opposite flags, so the checks fail if line_termios only adds bits and does
    // not clear the old ones.
    t.c_cflag = CS8 | PARODD | CSTOPB;
    ASSERT_TRUE(dos::line_termios(decode_parameter_byte(row.parameter_byte), t)) << row.speed;
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS7}) << row.speed;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), tcflag_t{PARENB}) << row.speed;
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << row.speed;
  }
}

TEST(SerialLine, InitialisesAtEachLineSpeed) {
  const std::pair<std::uint8_t, speed_t> rows[] = {
      {0x7A, B600}, {0x9A, B1200}, {0xBA, B2400}, {0xDA, B4800}, {0xFA, B9600}};
  for (auto& [byte, rate] : rows) {
    tnc2sim::PseudoTerminal com2(tnc2sim::Start::cooked);
    // Only the second entry names a device, so opening succeeds only if port number 1 selects
    // COM2.
    PortTable table("missing-com1", com2.device());
    SerialLine line;
    line.port_number = 1;
    EXPECT_EQ(line.initialise_port(byte), dos::kOk) << int(byte);
    EXPECT_EQ(line.port_marker, kPortInitialised);
    termios t = com2.settings();
    EXPECT_EQ(cfgetospeed(&t), rate) << int(byte);
    EXPECT_EQ(cfgetispeed(&t), rate) << int(byte);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << int(byte);
    // The terminal started cooked, so these flags are clear only because opening the port changed
    // them.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << int(byte);
  }
}

TEST(SerialLine, MarksThePortEvenWhenTheDeviceIsMissing) {
  testkit::TempDir dir;
  // The directory is new and empty, so neither path can exist.
  PortTable table(dir / "missing", dir / "missing");
  SerialLine line;
  EXPECT_NE(line.initialise_port(0xFA), dos::kOk);
  EXPECT_EQ(line.port_marker, kPortInitialised);
}

// A 9600 bit/s line on COM1 with the test holding the TNC2's end. The order of the members
// matters: the table needs the terminal's device name, and the constructor body opens the line
// once both are in place. Destruction runs in reverse, so the line goes before its terminal.
struct OpenLine {
  tnc2sim::PseudoTerminal tnc;
  PortTable table{tnc.device(), "missing-com2"};
  SerialLine line;
  OpenLine() { EXPECT_EQ(line.initialise_port(0xFA), dos::kOk); }
};

TEST(SerialLine, ReceiveIfReadyLeavesTheLineCharacterWhenNothingWaits) {
  OpenLine open;
  // A marker value: an unconditional receive would replace it with 0. The wait for the prompt
  // counts on the sent carriage return staying there until something arrives.
  open.line.line_character = '\r';
  open.line.receive_if_ready();
  EXPECT_EQ(open.line.line_character, '\r');
}

TEST(SerialLine, ReceiveIfReadyTakesExactlyOneWaitingCharacter) {
  OpenLine open;
  open.tnc.send_waiting("ab");
  EXPECT_TRUE(open.line.read_port_status() & kWordDataReady);
  open.line.line_character = '\r';
  open.line.receive_if_ready();
  EXPECT_EQ(open.line.line_character, 'a');
  // Reading the leftover also empties the line, which the next check relies on.
  EXPECT_EQ(open.tnc.left_unread(), "b");
  EXPECT_FALSE(open.line.read_port_status() & kWordDataReady);
}

TEST(SerialLine, SendsAndReceivesWithTheirLineStatus) {
  OpenLine open;
  EXPECT_EQ(open.line.send_character('D'), kTransmitterEmpty);
  EXPECT_EQ(open.tnc.receive(1, 1s), "D");

  open.tnc.send(":");
  EXPECT_EQ(open.line.receive_character(), 0);
  EXPECT_EQ(open.line.line_character, ':');

  // Nothing more was sent, so this receive times out and the earlier ":" gives way to 0.
  EXPECT_EQ(open.line.receive_character() & kTimeOut, kTimeOut);
  EXPECT_EQ(open.line.line_character, 0) << "the character handed back is stored in every case";
}

}  // namespace
}  // namespace tncclock
