// The line a distserver run leaves in the system log, read from a real datagram socket that
// stands in for the host's log socket.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace station_test;

constexpr int kMailFacility = 2;
constexpr int kErrorSeverity = 3;
constexpr int kInfoSeverity = 6;

// A run with the test's socket as its /dev/log, and the one line it logged.
struct LoggedRun {
  testkit::RunResult result;
  // Everything the socket received, not just the first line, so that a run that logs nothing or
  // logs twice is caught by expect_one_line.
  std::vector<testkit::LogMessage> messages;
};

// The socket must exist before the run starts and outlive it, as the options hold only a pointer
// to it; the messages are collected once the run has given its result.
LoggedRun run_logged(const Station& station, const std::vector<std::string>& args = {"REQUEST.MSG"}) {
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  LoggedRun run;
  run.result = testkit::run("distserver", args, options);
  run.messages = log.messages();
  return run;
}

// Every line opens with the station directory: two stations on one host log to one place.
std::string station_prefix(const Station& station) {
  // The canonical form has symbolic links resolved, so the comparison holds even where the
  // temporary directory is reached through a link. It throws if the station directory is gone.
  return "station " + std::filesystem::canonical(station.path(".")).string() + ": ";
}

// The ASSERT ends only this helper, not the test that called it. Callers therefore check that
// there is a message before they index the first one.
void expect_one_line(const LoggedRun& run, int severity) {
  ASSERT_EQ(run.messages.size(), 1u) << run.result;
  const testkit::LogMessage& line = run.messages[0];
  EXPECT_EQ(line.facility, kMailFacility) << line.raw;
  EXPECT_EQ(line.severity, severity) << line.raw;
  EXPECT_EQ(line.ident, "distserver") << line.raw;
  EXPECT_GT(line.pid, 0) << line.raw;
}

// A failed run's line: status 1, one error line that holds each of `words`.
void expect_failure_line(const LoggedRun& run, const std::vector<std::string>& words) {
  EXPECT_EQ(run.result.status, 1) << run.result;
  expect_one_line(run, kErrorSeverity);
  if (run.messages.empty()) return;
  // Each word is looked for on its own, anywhere in the line; their order is not checked. Text
  // that must stand together has to be given as one word.
  for (const std::string& word : words) {
    EXPECT_NE(run.messages[0].text.find(word), std::string::npos) << word << "\nin: " << run.messages[0].text;
  }
}

TEST(DistserverLog, DeliveryLogsTheListTheSenderTheCopiesTheMailInFileAndTheBytes) {
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  station.write("MAIL.IN", dos_text("SP LA5X < LA1B\nan earlier message\n/EX\n"));
  // Measured before the run, so that the expected byte count comes from the file's real growth and
  // the earlier message is not counted in it.
  const std::size_t before = station.read("MAIL.IN").size();
  LoggedRun run = run_logged(station);
  EXPECT_EQ(run.result.status, 0) << run.result;
  expect_one_line(run, kInfoSeverity);
  const std::size_t appended = station.read("MAIL.IN").size() - before;
  if (!run.messages.empty()) {
    // The whole line is compared, so any change to the wording of delivered_line has to be made
    // here too.
    EXPECT_EQ(run.messages[0].text, station_prefix(station) +
                                        "REQUEST.MSG delivered (list dxnews, sender la9xyz): 3 copies and the "
                                        "acknowledgement, " +
                                        std::to_string(appended) + " bytes appended to MAIL.IN");
  }
}

TEST(DistserverLog, FailureLogsTheFileTheOperationTheHostsWordsAndWhatTheRunLeft) {
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Case {
    const char* what;
    // Spoils a fresh station before its run. The lambdas in the table capture nothing, which is
    // what lets them convert to this plain function pointer.
    void (*prepare)(const Station&);
    std::string request;
    std::vector<std::string> words;
  };
  // The rows follow the run's steps: settings, spool file, request, list, mail-in file. A row that
  // fails before the spool file is made expects "nothing changed"; later ones expect "file.tem
  // kept" where they name what was left. Two rows lean on Linux files that open but then fail:
  // /proc/self/mem gives an input/output error when read from its start, and /dev/full refuses a
  // write as a full disk would.
  const Case cases[] = {
      {"no INIT.SRV", [](const Station& s) { s.remove("INIT.SRV"); }, "REQUEST.MSG",
       {"REQUEST.MSG not delivered: cannot open INIT.SRV: open: No such file or directory; left: nothing changed"}},
      {"fewer than 14 settings lines", [](const Station& s) { s.write("INIT.SRV", dos_text("LA1B\n2\n3\n")); },
       "REQUEST.MSG", {"cannot read INIT.SRV", "fewer than 14 settings lines", "left: nothing changed"}},
      {"file.tem is a directory", [](const Station& s) { s.make_directory("file.tem"); }, "REQUEST.MSG",
       {"cannot open file.tem: open: Is a directory", "left: nothing changed"}},
      {"no request message", [](const Station&) {}, "NOSUCH.MSG",
       {"NOSUCH.MSG not delivered: cannot open NOSUCH.MSG: open: No such file or directory",
        "left: no MAIL.IN, as before, file.tem kept"}},
      {"request message cannot be read", [](const Station&) {}, "/proc/self/mem",
       {"cannot read /proc/self/mem: read: Input/output error", "file.tem kept"}},
      {"no list file", [](const Station& s) { s.write("REQUEST.MSG", dos_text("SP NOLIST < LA9XYZ\nsubject\n")); },
       "REQUEST.MSG",
       {"(list NOLIST, sender LA9XYZ)", "cannot open NOLIST.DAT: open: No such file or directory",
        "left: no MAIL.IN, as before, file.tem kept"}},
      {"list name leading out of the station",
       [](const Station& s) { s.write("REQUEST.MSG", dos_text("SP ../OUT < LA9XYZ\nsubject\n")); }, "REQUEST.MSG",
       {"cannot open ../OUT.DAT: not a file of the station directory"}},
      {"mail-in directory missing", [](const Station& s) { s.write("INIT.SRV", settings_text("LA1B", "NODIR/MAIL.IN")); },
       "REQUEST.MSG", {"cannot open NODIR/MAIL.IN: open: No such file or directory", "left: no NODIR/MAIL.IN, as before"}},
      {"mail-in path naming INIT.SRV", [](const Station& s) { s.write("INIT.SRV", settings_text("LA1B", "init.srv")); },
       "REQUEST.MSG", {"cannot open init.srv: it is the run's own INIT.SRV", "left: init.srv as it was, file.tem kept"}},
      {"mail-in path naming file.tem", [](const Station& s) { s.write("INIT.SRV", settings_text("LA1B", "FILE.TEM")); },
       "REQUEST.MSG", {"cannot open FILE.TEM: it is the run's own file.tem"}},
      {"full disk", [](const Station& s) { s.write("INIT.SRV", settings_text("LA1B", "/dev/full")); }, "REQUEST.MSG",
       {"cannot write /dev/full: write: No space left on device", "left: /dev/full as it was, file.tem kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new station for each row, since a failed run leaves its file.tem behind and the next row
    // would find it.
    Station station;
    c.prepare(station);
    LoggedRun run = run_logged(station, {c.request});
    expect_failure_line(run, c.words);
    if (!run.messages.empty()) {
      // The words may match anywhere in the line, so the station's place at the very start needs a
      // check of its own.
      EXPECT_TRUE(run.messages[0].text.starts_with(station_prefix(station))) << run.messages[0].text;
    }
  }
}

// Failures in the middle of the copies, held at a step as the mail-in file's own tests hold them.
TEST(DistserverLog, FailureAmongTheCopiesSaysWhatTheMailInFileKeeps) {
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Case {
    const char* what;
    // Runs distserver with the given options; two of the runners make the read of file.tem fail at
    // a chosen copy.
    testkit::RunResult (*run)(const Station&, const testkit::RunOptions&);
    // In bytes; 0 sets no limit and also marks the rows that need fault injection, which the loop
    // skips where it is unavailable.
    std::uint64_t file_size_limit;
    std::vector<std::string> words;
    std::string mail_in_path = "";  // "": the station's MAIL.IN
  };
  // What is left depends on how far the copies got: failing in copy 1 leaves no mail-in file,
  // failing in copy 2 keeps the one complete copy. The file-size limit is met in fallocate rather
  // than in a write, and no copy stays.
  const Case cases[] = {
      {"file.tem cannot be read back for copy 1", run_with_spool_failing_in_copy_1, 0,
       {"cannot read file.tem: pread: Input/output error", "left: no MAIL.IN, as before, file.tem kept"}},
      {"file.tem cannot be read back for copy 2", run_with_spool_failing_in_copy_2, 0,
       {"cannot read file.tem: pread: Input/output error", "left: MAIL.IN keeps 1 copy, no acknowledgement, file.tem kept"}},
      {"the file-size limit",
       [](const Station&, const testkit::RunOptions& o) { return testkit::run("distserver", {"REQUEST.MSG"}, o); },
       1000000, {"cannot write MAIL.IN: fallocate: File too large", "left: no MAIL.IN, as before, file.tem kept"}},
      // A device cannot be cut back: what it took is gone (a device that took nothing, /dev/full,
      // is left as it was).
      {"file.tem cannot be read back for copy 2 to a device", run_with_spool_failing_in_copy_2, 0,
       {"cannot read file.tem: pread: Input/output error",
        "left: /dev/null, no file but a device or a pipe, has what the run wrote, file.tem kept"},
       "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the fault-injection rows are passed over; the file-size row needs nothing but the limit
    // and still runs.
    if (c.file_size_limit == 0 && !testkit::fault_injection_unavailable().empty()) continue;
    Station station;
    if (!c.mail_in_path.empty()) station.write("INIT.SRV", settings_text("LA1B.#SOR.NOR.EU", c.mail_in_path));
    station.write("REQUEST.MSG", dos_text("SP DXNEWS < la9xyz\nsubject\n") + kBodyPastABlock);
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    options.log = &log;
    options.file_size_limit = c.file_size_limit;
    // run_logged does not fit here, because each row brings its own runner and limit. The messages
    // start empty and are filled from the socket on the next line, after the run.
    LoggedRun run{c.run(station, options), {}};
    run.messages = log.messages();
    expect_failure_line(run, c.words);
  }
}

// Whatever the names, a run's line reaches the log and says them so that they can be read back:
// a name too long for a datagram by its start and end, a backslash escaped (a literal "\x0a"
// is no line feed), bytes of 0x80 and above as their code page 437 characters.
TEST(DistserverLog, NamesAreShownSoThatEveryRunIsLoggedAndReadsBackAsItWas) {
  TESTKIT_NEEDS_LOG_SOCKET();
  std::string long_path;
  // Builds "dir0/dir1/..." to just over 120000 bytes. That is far beyond the 4096 bytes Linux
  // takes as a path, so the open fails, yet below the 131072 bytes it allows for one argument, so
  // the program can still be started.
  for (int i = 0; long_path.size() < 120000; ++i) long_path += "dir" + std::to_string(i) + "/";
  long_path += "REQUEST.MSG";
  struct Case {
    const char* what;
    std::string request;
    std::vector<std::string> words;
  };
  // None of these requests can be opened, so each line names its path twice: before "not
  // delivered" and after "cannot open". The long path keeps 120 bytes at each end, hence size
  // minus 240 left out. Byte 0x82 is e with an acute accent in code page 437, which is C3 A9 in
  // UTF-8.
  const Case cases[] = {
      {"a request path of 120 000 characters", long_path,
       {long_path.substr(0, 120) + "[... " + std::to_string(long_path.size() - 240) + " bytes left out ...]" +
            long_path.substr(long_path.size() - 120) + " not delivered",
        "cannot open " + long_path.substr(0, 120) + "[..."}},
      {"a backslash", "RE\\x0aQ.MSG", {"RE\\\\x0aQ.MSG not delivered: cannot open RE\\\\x0aQ.MSG"}},
      {"code page 437", "R\x82PONSE.MSG", {"R\xc3\xa9PONSE.MSG not delivered"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    LoggedRun run = run_logged(station, {c.request});
    expect_failure_line(run, c.words);
  }
}

TEST(DistserverLog, WrongCommandLineIsLoggedToo) {
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  // Two arguments end the run before any request is read, so the line has no addressing part and
  // no "left:" part.
  LoggedRun run = run_logged(station, {"ONE", "TWO"});
  EXPECT_EQ(run.result.status, 1) << run.result;
  expect_one_line(run, kErrorSeverity);
  if (!run.messages.empty()) {
    EXPECT_EQ(run.messages[0].text,
              station_prefix(station) +
                  "wrong command line: 2 arguments where the path of one request message is expected; no file touched");
  }
}

// The log is a channel beside the run: with or without it, the same status, console and files.
TEST(DistserverLog, RunIsTheSameWithAndWithoutALogSocket) {
  TESTKIT_NEEDS_LOG_SOCKET();
  // The first path lets the run deliver; the second names a directory that does not exist, so the
  // comparison covers a failing run as well.
  for (const std::string mail_in : {"MAIL.IN", "NODIR/MAIL.IN"}) {
    SCOPED_TRACE(mail_in);
    Station logged, unlogged;
    for (const Station* station : {&logged, &unlogged}) station->write("INIT.SRV", settings_text("LA1B", mail_in));
    LoggedRun with = run_logged(logged);
    testkit::RunResult without = unlogged.run();
    EXPECT_EQ(with.result.status, without.status) << with.result << without;
    EXPECT_EQ(with.result.out, without.out);
    EXPECT_EQ(with.result.err, without.err);
    // The names are compared before the contents: the loop below goes through one station's names
    // only and would not notice an extra file in the other.
    EXPECT_EQ(logged.names(), unlogged.names());
    for (const std::string& name : unlogged.names()) {
      if (unlogged.is_file(name)) {
        EXPECT_EQ(logged.read(name), unlogged.read(name)) << name;
      }
    }
  }
}

}  // namespace

// A list of 100 000 members under address-space limits from tight to ample: wherever memory
// runs out (reading the list, counting the messages' room, the copies), the run fails like
// any other, logs where, and leaves no mail-in file it made; with room enough, it delivers.
TEST(DistserverLog, MemoryRunningOutAtAnyStepIsLogged) {
  TESTKIT_POSIX_ONLY("an address-space limit");
  TESTKIT_NOT_EMULATED("the address-space limit would bind the emulator's own reservations");
  TESTKIT_NEEDS_LOG_SOCKET();
  std::string list;
  // Counting from 100000 keeps each number at six digits, so each line has 29 bytes, its CR LF
  // included, and the list comes to 2 900 000 bytes.
  for (int i = 0; i < 100000; ++i) list += "LA" + std::to_string(100000 + i) + "-MEMBER-OF-THE-LIST\r\n";
  int out_of_memory = 0;
  // Which of these limits suffices depends on the build and the host, so no single one is tied to
  // an outcome; the loop accepts a delivery or a properly logged failure for each.
  for (int megabytes : {8, 12, 16, 20, 24, 28, 64}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    Station station;
    station.write("DXNEWS.DAT", list);
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    options.log = &log;
    // prlimit sets the limit on itself and then becomes distserver, so the test's own process is
    // not bound by it. --as takes bytes: 8 << 20 is 8388608.
    std::vector<std::string> command = {"prlimit", "--as=" + std::to_string(megabytes << 20)};
    for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    testkit::RunResult result = testkit::run_command(command, options);
    // AddressSanitizer reserves far more address space than these limits give. The skip leaves the
    // whole test, not just this limit.
    if (result.err.find("AddressSanitizer") != std::string::npos || result.err.find("libasan") != std::string::npos) {
      GTEST_SKIP() << "ASan cannot start under the limit";
    }
    std::vector<testkit::LogMessage> lines = log.messages();
    // Holds for both outcomes: a run that is out of memory must still get its one line to the log.
    ASSERT_EQ(lines.size(), 1u) << result;
    if (result.status == 0) {
      EXPECT_NE(lines[0].text.find("delivered"), std::string::npos) << lines[0].text;
      continue;
    }
    EXPECT_EQ(result.status, 1) << result;
    // The text begins at the reason, leaving open which operation and file were under way.
    // "file.tem kept" does require that the spool file was already made when memory ran out.
    EXPECT_NE(lines[0].text.find(": out of memory; left: no MAIL.IN, as before, file.tem kept"), std::string::npos)
        << lines[0].text;
    EXPECT_FALSE(station.is_file("MAIL.IN")) << lines[0].text;
    ++out_of_memory;
  }
  // Without this, limits that were all ample would let the test pass with no failure ever tried.
  EXPECT_GT(out_of_memory, 0) << "no limit was tight enough";
}
