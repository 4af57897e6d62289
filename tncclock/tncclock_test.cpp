// tncclock as a process, on pseudo-terminals that stand for COM1 and COM2.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "pseudo_terminal.h"
#include "dos/serial_posix.h"
#include "testkit/fault_injection.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"
#include "testkit/wine_event_log.h"

namespace {

using namespace std::chrono_literals;
using testkit::visible;

const std::string kParameterMessage = "\aErreur de param\x8A" "tres : N\xF8 serie , vitesse";
const std::string kPortMessage = "\aPas E/S sur le port ";
const std::string kSpeedMessage = "\aVitesse incorrecte ou trop faible ";

std::string switch_on_request(const std::string& port_text) {
  return "Mettez votre TNC2 sous tension pour la mise a jour via COM" + port_text + "\r\n";
}

std::string done_message(const std::string& port_text) {
  return "DAYTIME mis \x85 jour sur votre TNC2 via COM" + port_text + " - tncclock, horloge du TNC2\r\n";
}

// A run in `dir` whose COM1 and COM2 are the given devices.
testkit::RunOptions in_directory(const testkit::TempDir& dir, const std::string& com1, const std::string& com2,
                                 const std::string& fake_time = "") {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = {{"TNCCLOCK_COM1", com1}, {"TNCCLOCK_COM2", com2}};
  options.fake_time = fake_time;
  return options;
}

// A station whose COM1 and COM2 are pseudo-terminals, and a directory to run in.
struct Station {
  testkit::TempDir dir;
  tnc2sim::PseudoTerminal com1;
  tnc2sim::PseudoTerminal com2;

  testkit::RunOptions options(const std::string& fake_time = "") const {
    return in_directory(dir, com1.device(), com2.device(), fake_time);
  }
  tnc2sim::PseudoTerminal& com(int number) { return number == 1 ? com1 : com2; }
};

// Nothing was sent on the line, and its settings are still those of before the run.
void expect_untouched(tnc2sim::PseudoTerminal& line, const std::string& what) {
  EXPECT_EQ(visible(line.receive_all(0ms)), "") << what;
  termios t = line.settings();
  EXPECT_EQ(cfgetospeed(&t), B300) << what << ": the port was initialised";
}

// The TNC2 shows its prompt: the run, pinned at 2003-01-05 07:04, sends its DAYTIME command
// and ends with both messages.
void expect_clock_set_at_prompt(testkit::Child& child, tnc2sim::PseudoTerminal& tnc, const std::string& port_text) {
  tnc.send("\r\ncmd:");
  EXPECT_EQ(visible(tnc.receive(15, 5s)), visible("\rDA 0301050704\r"));
  testkit::RunResult result = child.wait();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(visible(result.out), visible(switch_on_request(port_text) + done_message(port_text))) << result;
}

TEST(Tncclock, RefusesBadArgumentsBeforeTouchingAPort) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{}, kParameterMessage},
      {{"1", "9600"}, kParameterMessage},
      {{"1\t9600"}, kParameterMessage},
      {{std::string(80, '1'), ",9600"}, kParameterMessage},  // the comma is the 81st character
      {{",9600"}, kPortMessage},
      {{"3,9600"}, kPortMessage + "3"},
      {{"0,9600"}, kPortMessage + "0"},
      {{"-1,9600"}, kPortMessage + "-1"},
      {{"1234,9600"}, kPortMessage + "123"},
      {{"x1,9600"}, kPortMessage + "x1"},
      {{"$25,9600"}, kPortMessage + "$25"},
      {{"1,300"}, kSpeedMessage + "1"},
      {{"1,"}, kSpeedMessage + "1"},
      {{"2,9600,1"}, kSpeedMessage + "2"},
      {{"01,19200"}, kSpeedMessage + "01"},
      {{"1,$2581"}, kSpeedMessage + "1"},
      {{"2", ",", "96OO"}, kSpeedMessage + "2"},
      {{"1,", std::string(75, '0'), "9600"}, kSpeedMessage + "1"},  // cut to 960
  };
  for (const Case& c : cases) {
    Station station;
    std::string shown = visible(testing::PrintToString(c.args));
    testkit::RunResult result = testkit::run("tncclock", c.args, station.options());
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(visible(result.out), visible(c.out)) << shown;
    EXPECT_EQ(result.err, "") << shown;
    expect_untouched(station.com1, shown + " on COM1");
    expect_untouched(station.com2, shown + " on COM2");
  }
}

TEST(Tncclock, SetsTheClockThroughTheWholeDialogue) {
  struct Case {
    std::vector<std::string> args;
    int com;
    speed_t rate;
    std::string port_text;
    std::string fake_time;
    std::string stamp;
  };
  const Case cases[] = {
      {{"1,9600"}, 1, B9600, "1", "2003-01-05 07:04:00", "0301050704"},
      {{"1", ",", "9600"}, 1, B9600, "1", "2003-01-05 07:04:00", "0301050704"},
      {{"1,", "$2580"}, 1, B9600, "1", "2000-02-03 04:05:00", "0002030405"},
      {{"1,75136"}, 1, B9600, "1", "2000-01-01 00:00:00", "0001010000"},
      {{"01,1200"}, 1, B1200, "01", "1999-12-31 23:58:00", "9912312358"},
      {{"2,600"}, 2, B600, "2", "2024-10-11 12:13:00", "2410111213"},
      {{"2,9600"}, 2, B9600, "2", "2038-06-01 00:00:00", "3806010000"},  // past a 32-bit clock's end
      {{"2,2400"}, 2, B2400, "2", "2003-01-05 07:04:00", "0301050704"},
      {{"+2,4800"}, 2, B4800, "+2", "2003-01-05 07:04:00", "0301050704"},
  };
  for (const Case& c : cases) {
    std::string shown = testing::PrintToString(c.args);
    Station station;
    tnc2sim::PseudoTerminal& tnc = station.com(c.com);
    tnc.send_waiting(":");  // waiting from before the run: taken off the line and dropped
    testkit::Child child("tncclock", c.args, station.options(c.fake_time));

    EXPECT_EQ(visible(tnc.receive(1, 5s)), visible("\r")) << shown;
    EXPECT_EQ(visible(tnc.receive_all(300ms)), "") << shown << ": the wait ended before the prompt";
    // The wait ends at the first ":"; "X" waits at the closing carriage return and is dropped.
    tnc.send("\r\nTNC2 ver 1.1.9\r\ncmd:XY");
    std::string sent = tnc.receive(15, 5s);
    testkit::RunResult result = child.wait();

    EXPECT_EQ(visible(sent), visible("\rDA " + c.stamp + "\r")) << shown;
    EXPECT_EQ(tnc.left_unread(), "Y") << shown;
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(visible(result.out), visible(switch_on_request(c.port_text) + done_message(c.port_text))) << shown;
    termios t = tnc.settings();
    EXPECT_EQ(cfgetospeed(&t), c.rate) << shown;
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << shown;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << shown;
    EXPECT_EQ(visible(station.com(3 - c.com).receive_all(0ms)), "") << shown << " on the other port";
  }
}

// A bridge or a port server keeps what the TNC2 said after the last session: that prompt is
// no answer to this run, which waits until a TNC2 answers its own carriage return.
TEST(Tncclock, APromptLeftOnTheLineFromBeforeTheRunIsNoAnswer) {
  Station station;
  station.com1.send_waiting("\r\nTNC2 ver 1.1.9\r\ncmd:");
  testkit::Child child("tncclock", {"1,9600"}, station.options("2003-01-05 07:04:00"));
  EXPECT_EQ(visible(station.com1.receive(1, 10s)), visible("\r"));
  EXPECT_EQ(visible(station.com1.receive_all(1500ms)), "") << "the old prompt was taken for an answer";
  EXPECT_TRUE(child.running());
  expect_clock_set_at_prompt(child, station.com1, "1");
}

// A run whose line is a UART that keeps `frame` ("8N1", as a UART without parity does) whatever
// it is set to; "asked" keeps what it was set to.
testkit::RunOptions on_uart(testkit::RunOptions options, const std::string& frame) {
  options.env.push_back({"LD_PRELOAD", UART_STAND_IN});
  options.env.push_back({"UART_KEPT_FRAME", frame});
  options.env.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"});
  return options;
}

// The Pi's mini UART takes 7E1 without a word and keeps 8N1: the TNC2 would get a command it
// cannot read. A port that kept other settings is a port that did not open, whichever part of
// the frame it kept; a pseudo-terminal, which keeps no frame at all, is known as one and opens
// (every other case here).
TEST(Tncclock, APortThatKeptOtherSettingsIsRefusedBeforeAnythingIsSent) {
  TESTKIT_POSIX_ONLY("a serial driver stood in for by a preloaded library");
  TESTKIT_NOT_EMULATED("a host library preloaded into the program");
  struct Case {
    std::string kept;
    std::string args;
    int com;
    std::string out;
  };
  const Case cases[] = {
      {"8N1", "1,9600", 1, "\aLe port garde 8N1 \x85 9600 au lieu de 7E1 \x85 9600 : Pas E/S sur le port 1"},
      {"8N1", "02,$4B0", 2, "\aLe port garde 8N1 \x85 1200 au lieu de 7E1 \x85 1200 : Pas E/S sur le port 02"},
      {"7O1", "1,2400", 1, "\aLe port garde 7O1 \x85 2400 au lieu de 7E1 \x85 2400 : Pas E/S sur le port 1"},
      {"8E1", "2,4800", 2, "\aLe port garde 8E1 \x85 4800 au lieu de 7E1 \x85 4800 : Pas E/S sur le port 2"},
      {"7N1", "1,600", 1, "\aLe port garde 7N1 \x85 600 au lieu de 7E1 \x85 600 : Pas E/S sur le port 1"},
      {"7E2", "2,9600", 2, "\aLe port garde 7E2 \x85 9600 au lieu de 7E1 \x85 9600 : Pas E/S sur le port 2"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.args + " on a UART that keeps " + c.kept;
    Station station;
    testkit::RunResult result = testkit::run("tncclock", {c.args}, on_uart(station.options(), c.kept));
    EXPECT_EQ(result.status, 0) << shown << result;
    EXPECT_EQ(visible(result.out), visible(c.out)) << shown << result;
    EXPECT_EQ(visible(station.com(c.com).receive_all(300ms)), "") << shown << ": sent on a line that kept it";
    expect_untouched(station.com(3 - c.com), shown + " on the other port");
  }
}

// A UART that can do 7E1 keeps it; its frame, read back, is the one asked, and the run goes
// through the dialogue as on a pseudo-terminal.
TEST(Tncclock, AUartThatKeepsSevenBitsEvenParityGetsTheCommand) {
  TESTKIT_POSIX_ONLY("a serial driver stood in for by a preloaded library");
  TESTKIT_NOT_EMULATED("a host library preloaded into the program");
  for (const std::string args : {"1,9600", "2,1200"}) {
    Station station;
    tnc2sim::PseudoTerminal& tnc = station.com(args[0] - '0');
    testkit::Child child("tncclock", {args}, on_uart(station.options(), "asked"));
    EXPECT_EQ(visible(tnc.receive(1, 5s)), visible("\r")) << args;
    tnc.send("\r\ncmd:");
    const std::string sent = tnc.receive(15, 5s);
    EXPECT_TRUE(std::regex_match(sent, std::regex("\rDA [0-9]{10}\r"))) << args << ": " << visible(sent);
    testkit::RunResult result = child.wait();
    EXPECT_EQ(result.status, 0) << args << result;
    const std::string port_text(1, args[0]);
    EXPECT_EQ(visible(result.out), visible(switch_on_request(port_text) + done_message(port_text))) << args << result;
  }
}

// The host calls the setting failed (tcsetattr, made to fail by strace) on a line that holds
// every setting asked but one flag: what the line kept is read back, and a line that kept
// turning the TNC2's carriage returns into line feeds (ICRNL), taking its ^S and ^Q (IXON),
// changing what is sent (OPOST) or echoing (ECHO) did not open.
TEST(Tncclock, ALineThatRefusedItsSettingAndKeptAnotherFlagIsRefused) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  struct Case {
    const char* flag;
    tcflag_t termios::*field;
    tcflag_t bits;
  };
  const Case cases[] = {
      {"ICRNL", &termios::c_iflag, ICRNL},
      {"IXON", &termios::c_iflag, IXON},
      {"OPOST", &termios::c_oflag, OPOST},
      {"ECHO", &termios::c_lflag, ECHO},
  };
  // A run that is not refused waits for the TNC2's prompt: a short time suffices for the trace.
  auto short_run = [](testkit::RunOptions options) {
    options.timeout = 2s;
    return options;
  };
  Station traced;
  const testkit::FileCall setting = testkit::call_on_file_doing("tncclock", {"1,9600"}, short_run(traced.options()),
                                                                traced.com1.device(), "ioctl", "TCSETS", [] {});
  ASSERT_GT(setting.position, 0) << "tncclock never set its line";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Station station;
    const int line = ::open(station.com1.device().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    termios kept{};
    const bool set = ::tcgetattr(line, &kept) == 0 && dos::line_termios({9600, dos::Parity::even, 1, 7}, kept) &&
                     (kept.*c.field |= c.bits, ::tcsetattr(line, TCSANOW, &kept) == 0);
    ::close(line);
    ASSERT_TRUE(set) << "the line could not be given its settings";
    testkit::RunResult result = testkit::run_with_failing_call("tncclock", {"1,9600"}, short_run(station.options()),
                                                               station.com1.device(), setting, "EIO", [] {});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(visible(result.out), visible(kPortMessage + "1")) << result;
    EXPECT_EQ(visible(station.com1.receive_all(100ms)), "") << "sent on a line that kept " << c.flag;
  }
}

TEST(Tncclock, APortWithoutADeviceIsRefusedBeforeAnythingIsSent) {
  struct Case {
    std::string device;
    std::string what;
  };
  const Case cases[] = {
      {"missing", "no such device"},
      {"nodir/missing", "no such directory"},
      {"adir", "a directory"},
      {"plain", "a plain file"},
      {"fifo", "a FIFO"},
  };
  for (const Case& c : cases) {
    Station station;
    ASSERT_EQ(mkdir((station.dir / "adir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((station.dir / "fifo").c_str(), 0644), 0);
    testkit::write_file(station.dir / "plain", "cmd:");
    testkit::RunOptions options = station.options();
    options.env[0].second = c.device;
    testkit::RunResult result = testkit::run("tncclock", {"1,9600"}, options);
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(visible(result.out), visible(kPortMessage + "1")) << c.what;
    EXPECT_EQ(testkit::read_file(station.dir / "plain"), "cmd:") << c.what;
    expect_untouched(station.com2, c.what + ", COM2");
  }
  Station station;
  testkit::RunOptions options = station.options();
  options.env[1].second = "missing";
  testkit::RunResult result = testkit::run("tncclock", {"2,1200"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(visible(result.out), visible(kPortMessage + "2"));
  expect_untouched(station.com1, "COM1 when COM2 is missing");
}

// Processor time of a process so far, in clock ticks.
long cpu_ticks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST(Tncclock, ABreakDuringTheWaitEndsWith255AndSendsNothingMore) {
  Station station;
  testkit::Child child("tncclock", {"1,9600"}, station.options());
  ASSERT_EQ(visible(station.com1.receive(1, 5s)), visible("\r"));
  long before = cpu_ticks(child.pid());
  std::this_thread::sleep_for(700ms);
  long used = cpu_ticks(child.pid()) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 10) << "the wait for the prompt spins";
  EXPECT_TRUE(child.running());

  child.signal(SIGINT);
  testkit::RunResult result = child.wait();
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(visible(result.out), visible(switch_on_request("1")));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(visible(station.com1.receive_all(200ms)), "");
}

// Started with its standard output (or all three standard streams) closed, the port must not
// take that number: the screen text would go down the line to the TNC2.
TEST(Tncclock, ScreenTextNeverGoesDownTheLineWhenStartedWithoutStandardStreams) {
  TESTKIT_POSIX_ONLY("descriptors closed at the start");
  const std::vector<int> closed_sets[] = {{1}, {0, 1, 2}};
  for (const auto& closed : closed_sets) {
    SCOPED_TRACE(testing::PrintToString(closed));
    Station station;
    // On the real clock: a preloaded faketime opens files of its own that would fill the
    // closed numbers first.
    testkit::RunOptions options = station.options();
    options.closed_descriptors = closed;
    testkit::Child child("tncclock", {"1,9600"}, options);
    EXPECT_EQ(visible(station.com1.receive(1, 5s)), visible("\r"));
    station.com1.send("\r\ncmd:");
    const std::string sent = station.com1.receive(15, 5s);
    testkit::RunResult result = child.wait();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_TRUE(std::regex_match(sent, std::regex("\rDA [0-9]{10}\r"))) << visible(sent);
    EXPECT_EQ(visible(station.com1.receive_all(200ms)), "");
  }
}

TEST(Tncclock, AFailedConsoleWriteEndsWithTheRuntimeErrorReport) {
  constexpr int kDiskWriteError = 101;
  {
    Station station;
    testkit::RunOptions options = station.options();
    options.stdout_device = "/dev/full";
    testkit::RunResult result = testkit::run("tncclock", {}, options);
    EXPECT_EQ(result.status, kDiskWriteError) << "a refusal's message\n" << visible(result.err);
  }
  Station station;
  testkit::RunOptions options = station.options();
  options.stdout_device = "/dev/full";
  testkit::RunResult result = testkit::run("tncclock", {"1,9600"}, options);
  EXPECT_EQ(result.status, kDiskWriteError) << "the switch-on request\n" << visible(result.err);
  EXPECT_EQ(visible(station.com1.receive_all(100ms)), "") << "the request comes before the line is used";
}

// A service manager's file-size limit on a screen sent to a file: the signal's default action
// would end the run in the middle of a message, with no word of why.
TEST(Tncclock, FileSizeLimitOnTheScreenEndsWithTheWriteErrorReport) {
  TESTKIT_POSIX_ONLY("resource limits");
  Station station;
  testkit::RunOptions options = station.options();
  options.stdout_device = station.dir / "screen";
  testkit::write_file(options.stdout_device, "");
  options.file_size_limit = 10;
  testkit::RunResult result = testkit::run("tncclock", {}, options);
  EXPECT_EQ(result.status, 101) << result;
  EXPECT_EQ(visible(testkit::read_file(options.stdout_device)), visible("\aErreur de")) << result;
}

// A long-running TNC2 stand-in (or a socat bridge) keeps its line open from one run to the
// next, at the same speed or another.
TEST(Tncclock, SetsTheClockRunAfterRunOnALineThatStaysOpen) {
  Station station;
  const std::pair<std::string, speed_t> runs[] = {{"9600", B9600}, {"1200", B1200}, {"1200", B1200}, {"9600", B9600}};
  int minute = 0;
  for (auto& [speed, rate] : runs) {
    std::string shown = "run " + std::to_string(++minute) + " at " + speed;
    std::string stamp = "03010507" + std::string(minute < 10 ? "0" : "") + std::to_string(minute);
    testkit::Child child("tncclock", {"1," + speed}, station.options("2003-01-05 07:0" + std::to_string(minute) + ":00"));
    EXPECT_EQ(visible(station.com1.receive(1, 5s)), visible("\r")) << shown;
    station.com1.send("\r\ncmd:");
    std::string sent = station.com1.receive(15, 5s);
    testkit::RunResult result = child.wait();
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(visible(result.out), visible(switch_on_request("1") + done_message("1"))) << shown << "\n"
                                                                                        << visible(result.err);
    EXPECT_EQ(visible(sent), visible("\rDA " + stamp + "\r")) << shown;
    termios t = station.com1.settings();
    EXPECT_EQ(cfgetospeed(&t), rate) << shown;
  }
}

// An entry typed with blanks around its name still names the device.
TEST(Tncclock, APortTableEntryIsTakenWithoutItsBlanks) {
  TESTKIT_POSIX_ONLY("host device names; the Windows names are the next test's");
  Station station;
  testkit::RunOptions options = station.options("2003-01-05 07:04:00");
  options.env = {{"TNCCLOCK_COM1", "missing"}, {"TNCCLOCK_COM2", " \t" + station.com2.device() + " "}};
  testkit::Child child("tncclock", {"2,1200"}, options);
  EXPECT_EQ(visible(station.com2.receive(1, 5s)), visible("\r"));
  expect_clock_set_at_prompt(child, station.com2, "2");
}

// A USB serial adapter on Windows is COM3 or higher; the port table lets tncclock reach it.
TEST(WindowsBuild, TncclockReachesAComPortAboveNineThroughThePortTable) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "the Windows build's port names";
  // cmd keeps the blank before "&&" in "set TNCCLOCK_COM1=COM12 && tncclock 1,2400".
  for (std::string named : {"COM12", "com12", "\\\\.\\COM12", "COM12 ", " \tCOM12"}) {
    Station station;
    testkit::RunOptions options = station.options("2003-01-05 07:04:00");
    options.env = {{"TNCCLOCK_COM1", named}};
    // COM1 is mapped too: the run must take the port table's COM12 over it.
    options.wine_ports = {{"COM12", station.com2.device()}, {"COM1", station.com1.device()}};
    testkit::Child child("tncclock", {"1,2400"}, options);
    EXPECT_EQ(visible(station.com2.receive(1, 10s)), visible("\r")) << named;
    station.com2.send("cmd:");
    std::string sent = station.com2.receive(15, 5s);
    testkit::RunResult result = child.wait();
    EXPECT_EQ(visible(sent), visible("\rDA 0301050704\r")) << named;
    EXPECT_EQ(result.status, 0) << named;
    EXPECT_EQ(visible(result.out), visible(switch_on_request("1") + done_message("1"))) << named;
    termios t = station.com2.settings();
    EXPECT_EQ(cfgetospeed(&t), B2400) << named;
    expect_untouched(station.com1, named + ": the Windows COM1");
  }
}

// The Windows build logs to the event log: the line names the station directory as Windows
// names it, after the port once that is known; a refusal is a warning.
TEST(WindowsBuild, TncclocksEventLogLineNamesTheStationDirectory) {
  if (!testkit::windows_programs()) GTEST_SKIP() << "the Windows build's event log";
  const std::pair<std::string, std::string> cases[] = {
      {"3,9600", ": refused: port \"3\" is neither 1 nor 2"},
      {"1,300", ": refused: speed \"300\""},
  };
  for (auto& [args, words] : cases) {
    Station station;
    testkit::RunOptions options = station.options();
    options.env.emplace_back("WINEDEBUG", testkit::kWineEventLogDebug);
    testkit::RunResult result = testkit::run("tncclock", {args}, options);
    EXPECT_EQ(result.status, 0) << args << result;
    std::vector<testkit::WineEvent> events = testkit::wine_events(result.err);
    ASSERT_EQ(events.size(), 1u) << args << result;
    const std::string in = "in " + testkit::wine_directory_as_logged(station.dir.path()) + words;
    EXPECT_NE(events[0].text.find(in), std::string::npos) << args << ": no \"" << in << "\" in " << events[0].text;
    EXPECT_EQ(events[0].id, testkit::kWarningEvent) << std::hex << args << result;
  }
}

TEST(Tncclock, SetsTheStandInsClock) {
  testkit::TempDir dir;
  testkit::Child sim("tnc2sim", {"--link", "TNC2", "--once"}, in_directory(dir, "missing", "missing"));
  for (int i = 0; i < 100 && !testkit::exists(dir / "TNC2"); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(testkit::exists(dir / "TNC2"));

  testkit::RunResult result =
      testkit::run("tncclock", {"1,4800"}, in_directory(dir, "TNC2", "missing", "2003-01-05 07:04:00"));
  testkit::RunResult told = sim.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(visible(result.out), visible(switch_on_request("1") + done_message("1")));
  EXPECT_NE(told.out.find("line: 4800 bit/s\n"), std::string::npos) << told.out;
  EXPECT_NE(told.out.find("in : DA 0301050704\\r\n"), std::string::npos) << told.out;
  EXPECT_NE(told.out.find("clock set to 0301050704"), std::string::npos) << told.out;
  EXPECT_EQ(told.status, 0) << told.err;
  EXPECT_FALSE(testkit::exists(dir / "TNC2")) << "the stand-in removes its link";
}

}  // namespace

namespace {

constexpr int kUserFacility = 1;
constexpr int kError = 3, kWarning = 4, kInfo = 6;

// Every line the run logged, as sent, for a failure message.
std::string all_lines(const std::vector<testkit::LogMessage>& messages) {
  std::string lines;
  for (const testkit::LogMessage& message : messages) lines += "\n  " + message.raw;
  return lines.empty() ? " (none)" : lines;
}

// A station whose runs log to a socket of the test's own.
struct LoggedStation : Station {
  testkit::LogSocket log;
  testkit::RunOptions options(const std::string& fake_time = "") {
    testkit::RunOptions logged = Station::options(fake_time);
    logged.log = &log;
    return logged;
  }
  // As the host resolves it, and so as a run in it names it.
  std::string directory() const { return std::filesystem::canonical(dir.path()).string(); }
};

// The line names tncclock, its own process, the user facility and the station directory, and
// holds each of `words`.
void expect_line(const testkit::LogMessage& message, int pid, int severity, const std::vector<std::string>& words,
                 const std::string& what, const LoggedStation& station) {
  EXPECT_NE(message.text.find("in " + station.directory() + ": "), std::string::npos)
      << what << ": no station directory in " << message.raw;
  EXPECT_EQ(message.ident, "tncclock") << what << ": " << message.raw;
  EXPECT_EQ(message.pid, pid) << what << ": " << message.raw;
  EXPECT_EQ(message.facility, kUserFacility) << what << ": " << message.raw;
  EXPECT_EQ(message.severity, severity) << what << ": " << message.raw;
  for (const std::string& word : words) {
    EXPECT_NE(message.text.find(word), std::string::npos) << what << ": no \"" << word << "\" in " << message.raw;
  }
}

TEST(TncclockLog, NamesThePortItsDeviceTheSpeedAndTheCommandSent) {
  TESTKIT_NEEDS_LOG_SOCKET();
  LoggedStation station;
  testkit::Child child("tncclock", {"1,$2580"}, station.options("2003-01-05 07:04:00"));
  ASSERT_EQ(visible(station.com1.receive(1, 5s)), visible("\r"));
  expect_clock_set_at_prompt(child, station.com1, "1");

  auto messages = station.log.messages();
  ASSERT_EQ(messages.size(), 1u) << all_lines(messages);
  std::string place = "COM1 (" + station.com1.device() + ") at 9600 bit/s in " + station.directory();
  expect_line(messages[0], child.pid(), kInfo, {place + ": DAYTIME command sent: DA 0301050704"}, "after the send",
              station);
}

TEST(TncclockLog, SaysWhyARunRefused) {
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Case {
    std::vector<std::string> args;
    std::string com1;  // what the port table names for COM1, "" for the station's line
    std::string out;
    int severity;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{}, "", kParameterMessage, kWarning, {"refused", "no comma", "\"\""}},
      {{"1", "9600"}, "", kParameterMessage, kWarning, {"refused", "no comma", "\"19600\""}},
      {{"3,9600"}, "", kPortMessage + "3", kWarning, {"refused", "port \"3\" is neither 1 nor 2"}},
      {{",9600"}, "", kPortMessage, kWarning, {"refused", "port \"\""}},
      {{"1,300"}, "", kSpeedMessage + "1", kWarning,
       {"COM1 (", "refused", "speed \"300\" is not 600, 1200, 2400, 4800 or 9600 bit/s"}},
      {{"2,9600,1"}, "", kSpeedMessage + "2", kWarning, {"COM2 (", "refused", "speed \"9600,1\""}},
      {{"1,9600"}, "missing", kPortMessage + "1", kError,
       {"COM1 (missing) at 9600 bit/s", "refused", "does not open", "open: " + std::string(std::strerror(ENOENT))}},
      {{"1,9600"}, "nodir/missing", kPortMessage + "1", kError, {"COM1 (nodir/missing)", std::strerror(ENOENT)}},
      {{"1,1200"}, "plain", kPortMessage + "1", kError,
       {"COM1 (plain) at 1200 bit/s", "does not open", "tcgetattr: " + std::string(std::strerror(ENOTTY))}},
      {{"1,9600"}, "adir", kPortMessage + "1", kError, {"COM1 (adir)", "open: " + std::string(std::strerror(EISDIR))}},
  };
  for (const Case& c : cases) {
    std::string shown = visible(testing::PrintToString(c.args)) + " with COM1 " + c.com1;
    LoggedStation station;
    ASSERT_EQ(mkdir((station.dir / "adir").c_str(), 0755), 0);
    testkit::write_file(station.dir / "plain", "cmd:");
    testkit::RunOptions options = station.options();
    if (!c.com1.empty()) options.env[0].second = c.com1;
    testkit::Child child("tncclock", c.args, options);
    testkit::RunResult result = child.wait();
    EXPECT_EQ(result.status, 0) << shown << result;
    EXPECT_EQ(visible(result.out), visible(c.out)) << shown << result;
    auto messages = station.log.messages();
    ASSERT_EQ(messages.size(), 1u) << shown << all_lines(messages);
    expect_line(messages[0], child.pid(), c.severity, c.words, shown, station);
    EXPECT_EQ(testkit::read_file(station.dir / "plain"), "cmd:") << shown;
  }
}

TEST(TncclockLog, NamesWhatAPortThatKeptOtherSettingsGave) {
  TESTKIT_NEEDS_LOG_SOCKET();
  TESTKIT_NOT_EMULATED("a host library preloaded into the program");
  LoggedStation station;
  testkit::Child child("tncclock", {"1,4800"}, on_uart(station.options(), "8N1"));
  testkit::RunResult result = child.wait();
  EXPECT_EQ(result.status, 0) << result;
  auto messages = station.log.messages();
  ASSERT_EQ(messages.size(), 1u) << all_lines(messages);
  expect_line(messages[0], child.pid(), kError,
              {"COM1 (" + station.com1.device() + ") at 4800 bit/s", "refused", "does not open",
               "tcsetattr: the line keeps 8N1 at 4800 bit/s when set to 7E1 at 4800 bit/s"},
              "the port that kept 8N1", station);
}

// The break ends the process at once, with the line that was made ready for it.
TEST(TncclockLog, ABreakDuringTheWaitIsLoggedAsSuch) {
  TESTKIT_NEEDS_LOG_SOCKET();
  LoggedStation station;
  testkit::Child child("tncclock", {"2,4800"}, station.options());
  ASSERT_EQ(visible(station.com2.receive(1, 5s)), visible("\r"));
  child.signal(SIGINT);
  testkit::RunResult result = child.wait();
  EXPECT_EQ(result.status, 255) << result;
  auto messages = station.log.messages();
  ASSERT_EQ(messages.size(), 1u) << all_lines(messages);
  expect_line(messages[0], child.pid(), kWarning,
              {"COM2 (" + station.com2.device() + ") at 4800 bit/s", "ended by a break while waiting", "nothing sent"},
              "the break", station);
}

TEST(TncclockLog, NamesTheRuntimeErrorThatEndedARun) {
  TESTKIT_NEEDS_LOG_SOCKET();
  LoggedStation station;
  testkit::RunOptions options = station.options();
  options.stdout_device = "/dev/full";
  testkit::Child child("tncclock", {"1,9600"}, options);
  testkit::RunResult result = child.wait();
  EXPECT_EQ(result.status, 101) << result;
  auto messages = station.log.messages();
  ASSERT_EQ(messages.size(), 1u) << all_lines(messages);
  expect_line(messages[0], child.pid(), kError, {"COM1 (", "run-time error", "101", "write: " + std::string(std::strerror(ENOSPC))},
              "the failed switch-on request", station);
}

}  // namespace
