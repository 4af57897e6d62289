#include "serial_win32.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(LineDcb, EachLineSpeedOfTheTncIsSevenBitsEvenParityOneStopBit) {
  for (unsigned speed : {600u, 1200u, 2400u, 4800u, 9600u}) {
    DCB dcb{};
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = TRUE;  // whatever stood there before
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
    EXPECT_EQ(dcb.fParity, c.parity != NOPARITY) << c.settings.speed;
    EXPECT_EQ(dcb.StopBits, c.stop) << c.settings.speed;
  }
  DCB dcb{};
  EXPECT_FALSE(line_dcb({19200, Parity::even, 1, 7}, dcb));
  EXPECT_FALSE(line_dcb({9600, Parity::even, 1, 9}, dcb));
}

TEST(PortDevice, IsTheWindowsComPort) {
  EXPECT_EQ(port_device(0), "\\\\.\\COM1");
  EXPECT_EQ(port_device(1), "\\\\.\\COM2");
  EXPECT_EQ(port_device(2), "");
  EXPECT_EQ(port_device(-1), "");
}

}  // namespace
}  // namespace dos
