/*
 * Checks the POSIX serial code from the inside out: the termios built from a LineSettings, the
 * device chosen for a port number, then a SerialPort opened on a pseudo-terminal whose far end the
 * test holds. The port tests keep one order: make the terminal, name its device in a PortTable,
 * then open, because open looks the name up at that moment. The two tests of wait_for_character
 * measure processor time beside elapsed time, which tells a wait that blocks from one that spins.
 */
#include "serial_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "error_codes.h"
#include "pseudo_terminal.h"
#include "serial.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using namespace std::chrono_literals;

using tnc2sim::PortTable;

// User plus system time of the whole process, helper threads included. Blocked or sleeping threads
// add nothing, so the difference between two calls shows whether a wait was idle.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The line's output rate as the host reports it, in bit/s.
unsigned speed_of(const tnc2sim::PseudoTerminal& line) {
  termios t = line.settings();
  // Turns each candidate into a host rate through line_termios and compares the codes, since a
  // speed_t such as B1200 need not equal its bit/s. A line at a rate outside this list, 300 for
  // one, gives 0.
  for (unsigned speed : {600u, 1200u, 2400u, 4800u, 9600u}) {
    termios asked{};
    line_termios({speed, Parity::even, 1, 7}, asked);
    if (cfgetospeed(&asked) == cfgetospeed(&t)) return speed;
  }
  return 0;
}

// The rows cover the four word lengths, the three parities and both counts of stop bits. Even
// parity is PARENB alone; odd needs PARODD beside it.
TEST(LineTermios, StatesTheWordLengthParityAndStopBits) {
  struct Case {
    LineSettings settings;
    tcflag_t size;
    tcflag_t parity;
    tcflag_t stop;
  };
  const Case cases[] = {
      {{9600, Parity::even, 1, 7}, CS7, PARENB, 0},
      {{600, Parity::odd, 2, 8}, CS8, PARENB | PARODD, CSTOPB},
      {{110, Parity::none, 1, 5}, CS5, 0, 0},
      {{300, Parity::none, 2, 6}, CS6, 0, CSTOPB},
  };
  for (const Case& c : cases) {
    termios t{};
    // With these flags already on, a line_termios that merely added its own would fail: the 110
    // row expects CS5 and no parity, which cannot come from or-ing into CS8 and PARENB.
    t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CRTSCTS;  // whatever stood there before
    ASSERT_TRUE(line_termios(c.settings, t)) << c.settings.speed;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.settings.speed;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.settings.speed;
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.settings.speed;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL) << "receiver on, modem lines ignored";
  }
}

TEST(LineTermios, IsRawWithoutFlowControl) {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INPCK | BRKINT;
  // ONLCR is not checked below: with OPOST clear the host does no output processing, so the flag
  // may stay set without effect.
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  ASSERT_TRUE(line_termios({9600, Parity::even, 1, 7}, t));
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | INPCK | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(cfgetispeed(&t), B9600);
}

TEST(LineTermios, RefusesWhatTheBiosLayoutCannotState) {
  termios t{};
  // Each call breaks one rule: 19200 is missing from the rate table though its frame is valid, and
  // 9 data bits lie outside 5 to 8 though 9600 is a known rate.
  EXPECT_FALSE(line_termios({19200, Parity::even, 1, 7}, t));
  EXPECT_FALSE(line_termios({9600, Parity::even, 1, 9}, t));
}

TEST(PortDevice, IsTheEnvironmentsTableOrTheSerialDevices) {
  {
    PortTable table("ttyA", "ttyB");
    EXPECT_EQ(port_device(0), "ttyA");
    EXPECT_EQ(port_device(1), "ttyB");
  }
  {
    PortTable table(" \tttyA ", "ttyB\t");  // blanks around a name are no part of it
    EXPECT_EQ(port_device(0), "ttyA");
    EXPECT_EQ(port_device(1), "ttyB");
  }
  {
    PortTable table(" ", "\t \t");  // a blank entry names no device
    EXPECT_EQ(port_device(0), "/dev/ttyS0");
    EXPECT_EQ(port_device(1), "/dev/ttyS1");
  }
  // Both tables have ended with their blocks, so the port number itself completes the name. A
  // number other than 0 or 1 gives an empty string, which open reports as kFileNotFound.
  EXPECT_EQ(port_device(0), "/dev/ttyS0");
  EXPECT_EQ(port_device(1), "/dev/ttyS1");
  EXPECT_EQ(port_device(2), "");
  EXPECT_EQ(port_device(-1), "");
}

TEST(SerialPort, OpensAtEachRateRawWithOneStopBit) {
  for (unsigned speed : {600u, 1200u, 2400u, 4800u, 9600u}) {
    tnc2sim::PseudoTerminal line(tnc2sim::Start::cooked);
    // Port 1 must take the second entry; an open that used the first would fail on the missing
    // device.
    PortTable table("missing-com1", line.device());
    SerialPort port;
    ASSERT_EQ(port.open(1, {speed, Parity::even, 1, 7}), kOk) << speed;
    termios t = line.settings();
    // Serves for the two speeds alone. Word length and parity are left out of the comparison
    // because a pseudo-terminal does not keep them.
    termios expected{};
    line_termios({speed, Parity::even, 1, 7}, expected);
    EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&expected)) << speed;
    EXPECT_EQ(cfgetispeed(&t), cfgetispeed(&expected)) << speed;
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << speed;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << speed;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << speed;
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u) << speed;
  }
}

// A pseudo-terminal keeps no word length or parity; a second opening at the same speed
// changes nothing else, and the host then calls the setting failed.
TEST(SerialPort, OpensAPseudoTerminalAgainAtTheSameSpeedOrAnother) {
  tnc2sim::PseudoTerminal line;
  PortTable table(line.device(), "missing-com2");
  // The list has both changed and repeated speeds: 9600 to 1200 alters the line, 1200 to 1200 does
  // not. In the repeated case tcsetattr may fail, and set_line then accepts the line because
  // same_but_frame finds the rest as asked.
  for (unsigned speed : {9600u, 1200u, 1200u, 9600u, 9600u}) {
    SerialPort port;
    ASSERT_EQ(port.open(0, {speed, Parity::even, 1, 7}), kOk) << speed;
    EXPECT_EQ(speed_of(line), speed);
  }
}

// What the line kept, against 7E1 at 9600 bit/s: a device that tells its frame must keep it
// (the Pi's mini UART keeps 7N1, a driver without 7 bits 8N1); one that cannot tell it (a
// pseudo-terminal) must keep the rest.
TEST(HeldLine, HoldsWhatWasAskedWhereTheDeviceCanTell) {
  const LineSettings asked{9600, Parity::even, 1, 7};
  struct Case {
    HeldLine held;
    bool holds;
    std::string frame;
  };
  // With frame_known true, one differing setting is enough to refuse. With it false, 8N1 at 9600
  // passes against 7E1, but 4800 bit/s or a second stop bit still refuses. The text describes the
  // held frame without its speed, so the 4800 row reads 7E1 and yet does not hold.
  const Case cases[] = {
      {{{9600, Parity::even, 1, 7}, true}, true, "7E1"},
      {{{9600, Parity::none, 1, 8}, true}, false, "8N1"},
      {{{9600, Parity::none, 1, 7}, true}, false, "7N1"},
      {{{9600, Parity::odd, 1, 7}, true}, false, "7O1"},
      {{{9600, Parity::even, 2, 7}, true}, false, "7E2"},
      {{{4800, Parity::even, 1, 7}, true}, false, "7E1"},
      {{{9600, Parity::even, 1, 8}, true}, false, "8E1"},
      {{{9600, Parity::none, 1, 8}, false}, true, "8N1"},
      {{{4800, Parity::none, 1, 8}, false}, false, "8N1"},
      {{{9600, Parity::none, 2, 8}, false}, false, "8N2"},
  };
  for (const Case& c : cases) {
    std::string shown = settings_text(c.held.settings) + (c.held.frame_known ? "" : ", frame not known");
    EXPECT_EQ(holds(c.held, asked), c.holds) << shown;
    EXPECT_EQ(frame_text(c.held.settings), c.frame) << shown;
  }
  EXPECT_EQ(settings_text(asked), "7E1 at 9600 bit/s");
}

// A pseudo-terminal is known by its driver's major number, whatever name or link led to it:
// Unix98 slaves have the majors 136 to 143 (today's kernels put every one on 136, with minors
// past 255), the old BSD slaves 3. Every other terminal is a line whose frame can be read back.
TEST(PseudoTerminalDevice, IsKnownByItsDriversMajorNumber) {
  struct Case {
    // These names are also function-like macros in sys/sysmacros.h. They work as fields because
    // such a macro expands only when an opening parenthesis follows.
    unsigned major, minor;
    bool pseudo_terminal;
    const char* what;
  };
  // Eight majors from 136 end at 143, so 135 and 144 test both edges of the range. The minors 304
  // and 255 show that a large minor does not disturb the major taken out of the device number.
  const Case cases[] = {
      {136, 0, true, "/dev/pts/0"},
      {136, 304, true, "/dev/pts/304"},
      {137, 0, true, "a slave on the second Unix98 major"},
      {143, 255, true, "a slave on the last Unix98 major"},
      {3, 0, true, "/dev/ttyp0, an old BSD slave"},
      {135, 0, false, "the major below the Unix98 slaves"},
      {144, 0, false, "the major past the Unix98 slaves"},
      {2, 0, false, "/dev/ptyp0, an old BSD master"},
      {5, 2, false, "/dev/ptmx"},
      {4, 64, false, "/dev/ttyS0"},
      {188, 0, false, "/dev/ttyUSB0"},
      {204, 64, false, "/dev/ttyAMA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_pseudo_terminal_device(makedev(c.major, c.minor)), c.pseudo_terminal)
        << c.what << " (" << c.major << ", " << c.minor << ")";
  }
}

// Known by its device number, a pseudo-terminal's 8N1 is no refusal; its speed and stop bits
// are read back as set.
TEST(SerialPort, ReadsBackWhatAPseudoTerminalHolds) {
  tnc2sim::PseudoTerminal line;
  PortTable table(line.device(), "missing-com2");
  for (unsigned speed : {600u, 4800u}) {
    SerialPort port;
    HeldLine held;
    ASSERT_EQ(port.open(0, {speed, Parity::even, 1, 7}, held), kOk) << speed;
    EXPECT_FALSE(held.frame_known) << speed;
    // The request was 7E1 and the line reads back 8N1. The open still succeeds because read_back
    // has marked the frame as not known.
    EXPECT_EQ(held.settings, (LineSettings{speed, Parity::none, 1, 8})) << speed;
  }
}

TEST(SerialPort, ReportsADeviceThatCannotServe) {
  testkit::TempDir dir;
  testkit::write_file(dir / "plain", "not a line");
  struct Case {
    std::string device;
    int error;
  };
  // The host gives ENOENT for both a missing file and a missing directory, so errno alone cannot
  // separate the first two rows; open passes the path to error_from_errno as well.
  const Case cases[] = {
      {dir / "missing", kFileNotFound},
      {dir / "no-dir/missing", kPathNotFound},
      {dir.path(), kAccessDenied},
  };
  for (const Case& c : cases) {
    PortTable table(c.device, "missing-com2");
    SerialPort port;
    EXPECT_EQ(port.open(0, {9600, Parity::even, 1, 7}), c.error) << c.device;
    EXPECT_FALSE(port.is_open()) << c.device;
  }
  // A plain file can be opened for reading and writing, so the refusal comes from tcgetattr, after
  // which open closes the descriptor. The unchanged contents show that nothing was written on the
  // way.
  PortTable table(dir / "plain", "missing-com2");
  SerialPort port;
  EXPECT_NE(port.open(0, {9600, Parity::even, 1, 7}), kOk) << "a plain file is no line";
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(testkit::read_file(dir / "plain"), "not a line");
}

// A prompt left on the line from an earlier session is no answer to this one.
TEST(SerialPort, DropsWhatArrivedBeforeItOpened) {
  tnc2sim::PseudoTerminal line;
  PortTable table(line.device(), "missing-com2");
  // These characters reach the line before open, which discards pending input with tcflush once
  // the line is set.
  line.send_waiting("\r\ncmd:");
  SerialPort port;
  ASSERT_EQ(port.open(0, {9600, Parity::even, 1, 7}), kOk);
  EXPECT_FALSE(port.waiting());
  line.send_waiting("Q");
  char c = 0;
  EXPECT_TRUE(port.receive(c));
  EXPECT_EQ(c, 'Q') << "what comes after the opening is kept";
  EXPECT_FALSE(port.waiting());
}

TEST(SerialPort, SendsAndReceivesOneCharacterAtATime) {
  tnc2sim::PseudoTerminal line;
  PortTable table(line.device(), "missing-com2");
  SerialPort port;
  ASSERT_EQ(port.open(0, {9600, Parity::even, 1, 7}), kOk);
  EXPECT_EQ(port.send('\r'), kOk);
  // Were OPOST and ONLCR still in force, this line feed would leave as CR LF and the far end would
  // see CR CR LF.
  EXPECT_EQ(port.send('\n'), kOk) << "raw: no line end is translated";
  EXPECT_EQ(testkit::visible(line.receive(2, 1s)), testkit::visible("\r\n"));

  EXPECT_FALSE(port.waiting());
  line.send_waiting("ab");
  // waiting asks for the count of pending bytes with FIONREAD and reads none, so a second call
  // gives the same answer.
  EXPECT_TRUE(port.waiting());
  EXPECT_TRUE(port.waiting()) << "asking takes nothing";
  char c = 0;
  ASSERT_TRUE(port.receive(c));
  EXPECT_EQ(c, 'a');
  ASSERT_TRUE(port.receive(c));
  EXPECT_EQ(c, 'b');
  EXPECT_FALSE(port.waiting());
}

TEST(SerialPort, ReceiveGivesUpAfterAboutASecond) {
  tnc2sim::PseudoTerminal line;
  PortTable table(line.device(), "missing-com2");
  SerialPort port;
  ASSERT_EQ(port.open(0, {9600, Parity::even, 1, 7}), kOk);
  auto start = std::chrono::steady_clock::now();
  char c = 'x';
  EXPECT_FALSE(port.receive(c));
  auto waited = std::chrono::steady_clock::now() - start;
  // The poll in receive runs for 1000 ms; the bounds leave room for timer rounding below and a
  // busy machine above.
  EXPECT_GE(waited, 900ms);
  EXPECT_LT(waited, 3s);
}

TEST(SerialPort, WaitForCharacterBlocksUntilOneArrives) {
  tnc2sim::PseudoTerminal line;
  PortTable table(line.device(), "missing-com2");
  SerialPort port;
  ASSERT_EQ(port.open(0, {9600, Parity::even, 1, 7}), kOk);
  double cpu_before = cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  // The clock starts before this thread does, so a wait that blocks lasts at least the 400 ms
  // sleep, while one that returns at once misses the 350 ms floor.
  std::thread tnc([&] {
    std::this_thread::sleep_for(400ms);
    line.send(":");
  });
  port.wait_for_character();
  auto waited = std::chrono::steady_clock::now() - start;
  // Joined before the checks: destroying a thread that is still joinable ends the process.
  tnc.join();
  EXPECT_GE(waited, 350ms);
  EXPECT_TRUE(port.waiting()) << "the wait takes nothing off the line";
  EXPECT_LT(cpu_seconds() - cpu_before, 0.2) << "the wait spun instead of blocking";
}

TEST(SerialPort, WaitOnALineThatHasGonePausesInsteadOfSpinning) {
  // Made by hand so that the master can be closed while the port stays open. grantpt and unlockpt
  // have to come before the slave is opened.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  PortTable table(ptsname(master), "missing-com2");
  SerialPort port;
  ASSERT_EQ(port.open(0, {9600, Parity::even, 1, 7}), kOk);
  close(master);  // the cable is pulled

  double cpu_before = cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  // With the master gone, poll returns at once and waiting finds nothing, so each call falls
  // through to the 1000 ms pause. Two calls take about 2000 ms, above the 1800 ms floor.
  port.wait_for_character();
  port.wait_for_character();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 1800ms);
  EXPECT_LT(waited, 5s);
  EXPECT_FALSE(port.waiting());
  EXPECT_LT(cpu_seconds() - cpu_before, 0.2);
}

TEST(SerialPort, ClosesWithItsOwnerAndRestoresNothing) {
  tnc2sim::PseudoTerminal line(tnc2sim::Start::cooked);
  PortTable table(line.device(), "missing-com2");
  {
    SerialPort port;
    ASSERT_EQ(port.open(0, {1200, Parity::even, 1, 7}), kOk);
    // The move passes the open line to the new owner and must leave the old one closed, so that
    // one object alone has the descriptor to close.
    SerialPort moved = std::move(port);
    EXPECT_FALSE(port.is_open());
    EXPECT_TRUE(moved.is_open());
  }
  // Read after the port has gone: 1200 bit/s and a clear ICANON show that closing did not put the
  // earlier settings back.
  termios t = line.settings();
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_EQ(t.c_lflag & ICANON, 0u);
}

}  // namespace
}  // namespace dos
