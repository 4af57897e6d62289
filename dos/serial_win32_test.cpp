/*
 * Checks the two steps that come before a port is used on Windows: filling a DCB from a
 * LineSettings, and turning a port number or a table entry into the name for CreateFileW. No port
 * is opened, so no serial hardware is needed. The port table lives in the process environment, so
 * the tests that expect the default names need its variables unset.
 */
#include "serial_win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace dos {
namespace {

TEST(LineDcb, EachLineSpeedOfTheTncIsSevenBitsEvenParityOneStopBit) {
  for (unsigned speed : {600u, 1200u, 2400u, 4800u, 9600u}) {
    DCB dcb{};
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = TRUE;  // whatever stood there before
    // Handshake mode lets the driver drop RTS as its buffer fills, so line_dcb must replace it
    // with RTS held on.
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(line_dcb({speed, Parity::even, 1, 7}, dcb)) << speed;
    EXPECT_EQ(dcb.BaudRate, speed);
    EXPECT_EQ(dcb.ByteSize, 7) << speed;
    EXPECT_EQ(dcb.Parity, EVENPARITY) << speed;
    EXPECT_TRUE(dcb.fParity) << speed;
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT) << speed;
    EXPECT_TRUE(dcb.fBinary) << speed;
    EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutxDsrFlow || dcb.fOutX || dcb.fInX) << speed << ": no flow control";
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE)) << speed;
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE)) << speed;
    EXPECT_EQ(dcb.DCBlength, sizeof dcb);
  }
}

TEST(LineDcb, StatesWhatTheParameterByteStatesAndRefusesTheRest) {
  struct Case {
    LineSettings settings;
    BYTE size, parity, stop;
  } cases[] = {
      {{600, Parity::odd, 2, 8}, 8, ODDPARITY, TWOSTOPBITS},
      {{110, Parity::none, 1, 5}, 5, NOPARITY, ONESTOPBIT},
      {{150, Parity::none, 2, 6}, 6, NOPARITY, TWOSTOPBITS},
  };
  for (auto& c : cases) {
    DCB dcb{};
    ASSERT_TRUE(line_dcb(c.settings, dcb)) << c.settings.speed;
    EXPECT_EQ(dcb.BaudRate, c.settings.speed);
    EXPECT_EQ(dcb.ByteSize, c.size) << c.settings.speed;
    EXPECT_EQ(dcb.Parity, c.parity) << c.settings.speed;
    // Parity picks the kind and fParity turns checking on; the two must agree, true for the odd
    // row and false for the others.
    EXPECT_EQ(dcb.fParity, c.parity != NOPARITY) << c.settings.speed;
    EXPECT_EQ(dcb.StopBits, c.stop) << c.settings.speed;
  }
  DCB dcb{};
  EXPECT_FALSE(line_dcb({19200, Parity::even, 1, 7}, dcb));
  EXPECT_FALSE(line_dcb({9600, Parity::even, 1, 9}, dcb));
}

// COM1 and COM2 stand for the given devices while it lives.
struct PortTable {
  // Do not nest these: the end of the inner one clears both variables instead of bringing back the
  // outer one's values.
  PortTable(const char* com1, const char* com2) { set(com1, com2); }
  ~PortTable() { set("", ""); }  // an empty value removes the variable
  static void set(const char* com1, const char* com2) {
    _putenv_s(kPortTableVariables[0], com1);
    _putenv_s(kPortTableVariables[1], com2);
  }
};

TEST(PortDevice, IsTheWindowsComPortUnlessThePortTableNamesAnother) {
  // Port numbers count from 0 and Windows names from 1, so port 0 is COM1.
  EXPECT_EQ(port_device(0), "\\\\.\\COM1");
  EXPECT_EQ(port_device(1), "\\\\.\\COM2");
  EXPECT_EQ(port_device(2), "");
  EXPECT_EQ(port_device(-1), "");
  {
    PortTable table("COM12", "\\\\.\\CNCA0");
    EXPECT_EQ(port_device(0), "\\\\.\\COM12");
    EXPECT_EQ(port_device(1), "\\\\.\\CNCA0");
    EXPECT_EQ(port_device(2), "");
  }
  {
    // cmd keeps the blank before "&&": "set TNCCLOCK_COM1=COM12 && tncclock 1,9600".
    PortTable table("COM12 ", " \tCOM5");
    // Blanks must go before the prefix is chosen: with its trailing blank the name would fail the
    // digits test and get none.
    EXPECT_EQ(port_device(0), "\\\\.\\COM12");
    EXPECT_EQ(port_device(1), "\\\\.\\COM5");
  }
  {
    PortTable table(" ", "\t");  // a blank entry names no device
    EXPECT_EQ(port_device(0), "\\\\.\\COM1");
    EXPECT_EQ(port_device(1), "\\\\.\\COM2");
  }
  EXPECT_EQ(port_device(0), "\\\\.\\COM1");
}

TEST(WindowsDevice, ABareComPortGetsThePrefixThatOpensPortsAboveNine) {
  // The prefix needs "com" in either case followed by digits alone. "COM" has no digit, "COM1:"
  // and "COMX" have another character, and a name already prefixed does not start with c, so it is
  // not prefixed twice.
  const std::pair<std::string, std::string> cases[] = {
      {"COM5", "\\\\.\\COM5"},
      {"com12", "\\\\.\\com12"},
      {"Com3", "\\\\.\\Com3"},
      {"\\\\.\\COM12", "\\\\.\\COM12"},
      {"COM", "COM"},
      {"COM1:", "COM1:"},
      {"COMX", "COMX"},
      {"C:\\ports\\COM5", "C:\\ports\\COM5"},
  };
  for (auto& [name, device] : cases) EXPECT_EQ(windows_device(name), device) << name;
}

}  // namespace
}  // namespace dos
