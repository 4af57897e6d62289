// The mail-in file on a failing disk or file system: each call that a run makes on it made to
// fail in turn, and what the run then answers, leaves in the file and says in the log.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/held_run.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace station_test;
using testkit::InjectedFault;
using testkit::visible;

// An end-of-file mark near the end: the run writes from there, a failed run puts it back.
const std::string kFoundWithMark = kEarlier + "\x1a" + "old tail\r\n";

// What stands in the mail-in file after the run.
struct Left {
  bool exists = true;
  std::string bytes;
};

struct Row {
  const char* what;
  std::vector<InjectedFault> faults;
  int status;
  Left left;
  std::vector<std::string> words;  // each found in the run's one log line
};

// A request whose copies each take several writes (kBodyPastABlock), so that a write can fail
// among them: its first copy and the start of its second.
const std::string kRequestPastABlock = dos_text("SP DXNEWS < la9xyz\nsubject\n") + kBodyPastABlock;
const std::string kLongCopy1 = copy_for("LA1AB", "subject", kBodyPastABlock);
const std::string kLongCopy2Lines = dos_text("SP LA2C < LA1B\nsubject\n");

void check_rows(const std::vector<Row>& rows, bool mail_in_exists, const std::string& request = kRequest) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Station station;
    station.write("REQUEST.MSG", request);
    auto setup = [&] {
      station.remove("MAIL.IN");
      station.remove("file.tem");
      if (mail_in_exists) station.write("MAIL.IN", kFoundWithMark);
    };
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    options.log = &log;
    testkit::RunResult result = testkit::run_with_faults("distserver", {"REQUEST.MSG"}, options, "MAIL.IN", row.faults, setup);
    EXPECT_EQ(result.status, row.status) << result;
    EXPECT_EQ(station.is_file("MAIL.IN"), row.left.exists);
    if (row.left.exists && station.is_file("MAIL.IN")) {
      EXPECT_EQ(visible(station.read("MAIL.IN")), visible(row.left.bytes));
    }
    std::vector<testkit::LogMessage> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u) << result;
    for (const std::string& word : row.words) {
      EXPECT_NE(lines[0].text.find(word), std::string::npos) << word << "\nin: " << lines[0].text;
    }
  }
}

InjectedFault by_name(const char* syscall, int nth, const char* error) { return {syscall, false, nth, error}; }
InjectedFault on_descriptor(const char* syscall, int nth, const char* error) { return {syscall, true, nth, error}; }
// The fault counted from the step whose call's traced line holds `words`.
InjectedFault after(const char* words, InjectedFault fault) {
  fault.after = words;
  return fault;
}
// The run's steps on the file, as their calls show them.
constexpr const char* kOpeningToAppend = "O_APPEND";
constexpr const char* kLock = "flock(";
constexpr const char* kOpeningToRead = "O_RDONLY";

TEST(DistserverMailInFaults, EachFailingCallOnAnExistingMailInFile) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const Left as_found{true, kFoundWithMark};
  const std::string left_as_it_was = "left: MAIL.IN as it was, file.tem kept";
  const std::vector<Row> rows = {
      {"nothing fails", {}, 0, {true, kEarlier + kMessages}, {"delivered"}},
      {"opening for appending", {by_name("openat", 1, "EACCES")}, 1, as_found,
       {"cannot open MAIL.IN: open: Permission denied", left_as_it_was}},
      {"the identity of the opened file", {after(kOpeningToAppend, on_descriptor("newfstatat", 2, "EIO"))}, 1, as_found,
       {"cannot open MAIL.IN: fstat: Input/output error", left_as_it_was}},
      {"the lock", {on_descriptor("flock", 1, "ENOLCK")}, 1, as_found,
       {"cannot lock MAIL.IN: flock: No locks available", left_as_it_was}},
      {"opening again for reading under the lock", {after(kLock, by_name("openat", 1, "EACCES"))}, 1, as_found,
       {"cannot open MAIL.IN: open: Permission denied", left_as_it_was}},
      {"the identity of the file opened again", {after(kOpeningToRead, on_descriptor("newfstatat", 2, "EIO"))}, 1,
       as_found,
       {"cannot open MAIL.IN: fstat: Input/output error", left_as_it_was}},
      {"the length under the lock", {after(kOpeningToRead, on_descriptor("newfstatat", 3, "EIO"))}, 1, as_found,
       {"cannot open MAIL.IN: fstat: Input/output error", left_as_it_was}},
      {"reading the end", {on_descriptor("read", 1, "EIO")}, 1, as_found,
       {"cannot read MAIL.IN: read: Input/output error", left_as_it_was}},
      // The first look finds no file: another station's run made it and wrote to it while
      // this run waited for its lock. The file is then not this run's to remove.
      {"reading the end of a file that another run made meanwhile",
       {by_name("newfstatat", 2, "ENOENT"), on_descriptor("read", 1, "EIO")}, 1, as_found,
       {"cannot read MAIL.IN: read: Input/output error", left_as_it_was}},
      // The room for all the run's bytes, before anything is cut or written.
      {"making room", {on_descriptor("fallocate", 1, "ENOSPC")}, 1, as_found,
       {"cannot write MAIL.IN: fallocate: No space left on device", left_as_it_was}},
      // Before its cut at the end-of-file mark, the run tries a cut that changes nothing.
      // Every message was complete when the sync failed: none of them is partial.
      {"the undo's cut, after a failed sync",
       {on_descriptor("fsync", 1, "EIO"), on_descriptor("ftruncate", 3, "EPERM")}, 1, {true, kEarlier + kMessages},
       {"cannot sync MAIL.IN: fsync: Input/output error",
        "left: MAIL.IN: 3 complete copies and the acknowledgement stayed: the undo could not cut the file"}},
      {"the trial cut", {on_descriptor("ftruncate", 1, "EPERM")}, 1, as_found,
       {"cannot write MAIL.IN: ftruncate: Operation not permitted", left_as_it_was}},
      {"cutting at the end-of-file mark", {on_descriptor("ftruncate", 2, "EIO")}, 1, as_found,
       {"cannot write MAIL.IN: ftruncate: Input/output error", left_as_it_was}},
      // The cut gave back the room past the mark: taken again, or the mark goes back.
      {"making room again after the cut", {on_descriptor("fallocate", 2, "ENOSPC")}, 1, as_found,
       {"cannot write MAIL.IN: fallocate: No space left on device", left_as_it_was}},
      // A short body's copies and the acknowledgement go in one write.
      {"the write of the copies and the acknowledgement", {on_descriptor("write", 1, "ENOSPC")}, 1, as_found,
       {"cannot write MAIL.IN: write: No space left on device", left_as_it_was}},
      {"making it durable", {on_descriptor("fsync", 1, "EIO")}, 1, as_found,
       {"cannot sync MAIL.IN: fsync: Input/output error", left_as_it_was}},
  };
  check_rows(rows, true);
}

// Each copy of a body past a block takes three writes (its send line and subject, its body's two
// blocks), the acknowledgement one more: writes 4 to 6 are the second copy's.
TEST(DistserverMailInFaults, EachFailingWriteAmongCopiesOfALongBody) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const Left as_found{true, kFoundWithMark};
  const std::string left_as_it_was = "left: MAIL.IN as it was, file.tem kept";
  const std::vector<Row> rows = {
      {"the second copy's body", {on_descriptor("write", 5, "EIO")}, 1, as_found,
       {"cannot write MAIL.IN: write: Input/output error", left_as_it_was}},
      {"the acknowledgement", {on_descriptor("write", 10, "ENOSPC")}, 1, as_found,
       {"cannot write MAIL.IN: write: No space left on device", left_as_it_was}},
      {"the undo's cut, after the second copy's body",
       {on_descriptor("write", 5, "EIO"), on_descriptor("ftruncate", 3, "EPERM")}, 1,
       {true, kEarlier + kLongCopy1 + kLongCopy2Lines},
       {"cannot write MAIL.IN: write: Input/output error",
        "left: MAIL.IN: 1 complete copy and a partial one stayed: the undo could not cut the file"}},
      {"the undo's writing back of the end-of-file mark",
       {on_descriptor("write", 5, "ENOSPC"), on_descriptor("write", 6, "ENOSPC")}, 1, {true, kEarlier},
       {"cannot write MAIL.IN: write: No space left on device",
        "left: MAIL.IN cut back, but the end-of-file mark and the 10 bytes after it could not be put back"}},
  };
  check_rows(rows, true, kRequestPastABlock);
}

TEST(DistserverMailInFaults, EachFailingCallOnAMailInFileTheRunCreates) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const Left none{false, ""};
  const std::string left_none = "left: no MAIL.IN, as before, file.tem kept";
  const std::vector<Row> rows = {
      {"nothing fails", {}, 0, {true, kMessages}, {"delivered"}},
      {"creating it", {by_name("openat", 1, "EACCES")}, 1, none, {"cannot open MAIL.IN: open: Permission denied", left_none}},
      {"the lock", {on_descriptor("flock", 1, "ENOLCK")}, 1, none,
       {"cannot lock MAIL.IN: flock: No locks available", left_none}},
      {"making room", {on_descriptor("fallocate", 1, "ENOSPC")}, 1, none,
       {"cannot write MAIL.IN: fallocate: No space left on device", left_none}},
      {"the write of the copies and the acknowledgement", {on_descriptor("write", 1, "ENOSPC")}, 1, none,
       {"cannot write MAIL.IN: write: No space left on device", left_none}},
      // The identity of the file the run made, which the undo needs to remove it by its name:
      // asked for again at the undo, and the file kept, and said so, when it still fails.
      {"the identity of the file the run made", {after(kOpeningToAppend, on_descriptor("newfstatat", 2, "EIO"))}, 1,
       none,
       {"cannot open MAIL.IN: fstat: Input/output error", left_none}},
      {"the identity of the file the run made, twice",
       {after(kOpeningToAppend, on_descriptor("newfstatat", 2, "EIO")),
        after(kOpeningToAppend, on_descriptor("newfstatat", 3, "EIO"))},
       1, {true, ""},
       {"cannot open MAIL.IN: fstat: Input/output error",
        "left: MAIL.IN, made empty by this run, stays: the run could not tell it is still its own to remove"}},
      {"making it durable", {on_descriptor("fsync", 1, "EIO")}, 1, none,
       {"cannot sync MAIL.IN: fsync: Input/output error", left_none}},
      {"the undo's removal", {on_descriptor("write", 1, "ENOSPC"), by_name("unlink", 1, "EPERM")}, 1, {true, ""},
       {"cannot write MAIL.IN: write: No space left on device",
        "left: MAIL.IN cut back to empty, but this run made it and could not remove it"}},
  };
  check_rows(rows, false);
}

// A signal that interrupts a call on the file (a slow file system's, a FIFO's) is no failure:
// the call is made again and the run delivers.
TEST(DistserverMailInFaults, InterruptedCallsOnTheMailInFileAreMadeAgain) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const Left delivered{true, kEarlier + kMessages};
  const std::vector<Row> rows = {
      {"making the file, which is there", {by_name("openat", 1, "EINTR")}, 0, delivered, {"delivered"}},
      {"opening the file that is there", {after(kOpeningToAppend, by_name("openat", 1, "EINTR"))}, 0, delivered,
       {"delivered"}},
      {"opening again for reading under the lock", {after(kLock, by_name("openat", 1, "EINTR"))}, 0, delivered,
       {"delivered"}},
      {"the lock", {on_descriptor("flock", 1, "EINTR")}, 0, delivered, {"delivered"}},
      {"making room", {on_descriptor("fallocate", 1, "EINTR")}, 0, delivered, {"delivered"}},
      {"the trial cut", {on_descriptor("ftruncate", 1, "EINTR")}, 0, delivered, {"delivered"}},
      {"cutting at the end-of-file mark", {on_descriptor("ftruncate", 2, "EINTR")}, 0, delivered, {"delivered"}},
      {"the write of the copies and the acknowledgement", {on_descriptor("write", 1, "EINTR")}, 0, delivered,
       {"delivered"}},
  };
  check_rows(rows, true);
}

}  // namespace

// A shutdown (SIGTERM), a closed terminal (SIGHUP), a break (SIGINT) or a quit (SIGQUIT) that
// comes while the run appends, undoes or logs waits for the run: the file ends delivered or
// given back, the run logs it and then ends at once, with the status of what it did, not of
// the signal: a BBS that took 143 for a failure would send every copy a second time.
TEST(DistserverMailInFaults, StopRequestWaitsForTheRunToDeliverOrGiveBackAndLog) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Case {
    const char* what;
    std::vector<std::string> injections;
    int status;
    std::string left;
    std::string logged;
    bool line_ends_so = false;  // nothing after it: the request is not named
    const char* removed = nullptr;  // a station file taken away first
  };
  const std::string delivered = "delivered (list dxnews, sender la9xyz): 3 copies and the acknowledgement";
  const std::string given_back = "cannot sync MAIL.IN: fsync: Input/output error; left: MAIL.IN as it was";
  const Case cases[] = {
      {"a shutdown while the copies are written", {"inject=write:signal=SIGTERM:when=1"}, 0, kEarlier + kMessages,
       delivered + ", 438 bytes appended to MAIL.IN; a stop request (terminate) came meanwhile"},
      {"a hang-up while the copies are made durable", {"inject=fsync:signal=SIGHUP:when=1"}, 0, kEarlier + kMessages,
       "(hang-up) came meanwhile and waited for the run's end"},
      {"a break while the copies are written", {"inject=write:signal=SIGINT:when=1"}, 0, kEarlier + kMessages,
       "(interrupt) came meanwhile"},
      {"a quit while room is made", {"inject=fallocate:signal=SIGQUIT:when=1"}, 0, kEarlier + kMessages,
       "(quit) came meanwhile"},
      {"a shutdown in the undo of a failed sync",
       {"inject=fsync:error=EIO:when=1", "inject=ftruncate:signal=SIGTERM:when=3"}, 1, kFoundWithMark,
       given_back + ", file.tem kept; a stop request (terminate) came meanwhile"},
      // After the last look: the line says what was done, and the request dies with the run.
      {"a shutdown while the line is sent", {"inject=sendto:signal=SIGTERM:when=1"}, 0, kEarlier + kMessages,
       delivered + ", 438 bytes appended to MAIL.IN", true},
      {"a shutdown while a failed run's line is sent",
       {"inject=fsync:error=EIO:when=1", "inject=sendto:signal=SIGTERM:when=1"}, 1, kFoundWithMark,
       given_back + ", file.tem kept", true},
      // Failed before the mail-in file was held: the request is held off from there all the same.
      {"a shutdown while the line of a run that never reached the mail-in file is sent",
       {"inject=sendto:signal=SIGTERM:when=1"}, 1, kFoundWithMark, "cannot open dxnews.DAT", false, "DXNEWS.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("MAIL.IN", kFoundWithMark);
    if (c.removed) station.remove(c.removed);
    testkit::LogSocket log;
    testkit::RunOptions options = testkit::traceable(station.options());
    options.log = &log;
    // strace knows no path for the connected log socket: a send to it is counted among all the
    // run's calls, the log line's being its only send, and the run's first sync is MAIL.IN's.
    const bool at_the_log = std::any_of(c.injections.begin(), c.injections.end(),
                                        [](const std::string& injection) { return injection.find("sendto") != std::string::npos; });
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
    if (!at_the_log) command.insert(command.end(), {"-P", "MAIL.IN", "-P", station.path("MAIL.IN")});
    for (const std::string& injection : c.injections) command.insert(command.end(), {"-e", injection});
    for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    testkit::RunResult result = testkit::run_command(command, options);
    EXPECT_EQ(result.status, c.status) << result;
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(c.left));
    std::vector<testkit::LogMessage> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u) << result;
    EXPECT_NE(lines[0].text.find(c.logged), std::string::npos) << lines[0].text;
    if (c.line_ends_so) {
      EXPECT_TRUE(lines[0].text.ends_with(c.logged)) << lines[0].text;
    }
  }
}

// Whether `pid` holds a lock (the station's, which a run takes first): from then on the run is
// under way, whatever the build. The moments before (the loader's) are the host's.
bool holds_a_lock(int pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, type, kind, access;
    int holder = 0;
    if (words >> number >> type >> kind >> access >> holder && type != "->" && holder == pid) return true;
  }
  return false;
}

// A shutdown at a random moment of a run, from its start to past its end: whatever step it
// falls in (reading the files, waiting for a lock, appending, undoing, logging), the run leaves
// exactly one line, and the line and the status agree with what is in the mail-in file.
TEST(DistserverMailInFaults, RunStoppedAtAnyMomentLeavesExactlyOneLine) {
  TESTKIT_POSIX_ONLY("signals, /proc");
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  // A longer body, so that the appending takes a share of the run's time.
  station.write("REQUEST.MSG", kRequest + long_body(3000));
  const std::string delivered = [&] {
    station.write("MAIL.IN", kEarlier);
    EXPECT_TRUE(station.delivers());
    return station.read("MAIL.IN");
  }();
  // A run, stopped `delay` after it holds the station's lock (none: not stopped), and how long it
  // took from then.
  auto run_stopped_after = [&](std::optional<std::chrono::microseconds> delay, testkit::LogSocket& log) {
    station.write("MAIL.IN", kEarlier);
    testkit::RunOptions options = station.options();
    options.log = &log;
    testkit::Child run("distserver", {"REQUEST.MSG"}, options);
    while (run.running() && !holds_a_lock(run.pid())) std::this_thread::sleep_for(20us);
    const auto ready = std::chrono::steady_clock::now();
    if (delay) {
      std::this_thread::sleep_until(ready + *delay);
      run.signal(SIGTERM);
    }
    testkit::RunResult result = run.wait();
    return std::pair{result, std::chrono::steady_clock::now() - ready};
  };
  // How long a run takes from there: the moments are spread over it and half as long again.
  testkit::LogSocket timing_log;
  const auto took = run_stopped_after(std::nullopt, timing_log).second;
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took) * 3 / 2;
  std::mt19937 random(20270104);
  std::map<std::string, int> outcomes;
  for (int i = 0; i < 30; ++i) {
    const auto delay = std::chrono::microseconds(random() % static_cast<unsigned>(span.count() + 1));
    SCOPED_TRACE("stopped " + std::to_string(delay.count()) + " us after the start");
    testkit::LogSocket log;
    const testkit::RunResult result = run_stopped_after(delay, log).first;
    const std::vector<testkit::LogMessage> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u) << result;
    const std::string& line = lines[0].text;
    const std::string mail_in = station.read("MAIL.IN");
    if (result.status == 0) {
      EXPECT_EQ(visible(mail_in), visible(delivered));
      EXPECT_NE(line.find(" delivered (list dxnews"), std::string::npos) << line;
      ++outcomes[line.find("(terminate) came meanwhile") != std::string::npos ? "delivered, request held" : "delivered"];
    } else {
      EXPECT_EQ(result.status, 128 + SIGTERM) << result;
      EXPECT_EQ(visible(mail_in), visible(kEarlier));
      EXPECT_NE(line.find("REQUEST.MSG not delivered: stopped by a shutdown or another stop request before "
                          "delivering; nothing written"),
                std::string::npos)
          << line;
      ++outcomes["stopped before delivering"];
    }
  }
  for (const auto& [outcome, count] : outcomes) std::cout << "[ stopped runs ] " << outcome << ": " << count << "\n";
}

// Every call that a run makes on the mail-in file, as a trace of a real run finds them, made to
// fail in turn with an I/O error and with a full disk. Whatever the call, the run answers 0 or 1,
// logs one line, leaves the file's mode, and leaves in the file either what it found (and then
// says so) or what it found followed by its own messages, whole or cut short (and then does not
// say "as it was"): never a foreign byte.
TEST(DistserverMailInFaults, EveryCallOnTheMailInFileFailingInTurn) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Start {
    const char* what;
    bool exists;
    std::string found;
    std::string kept;  // what stands before the run's messages
  };
  const Start starts[] = {
      {"an existing file with an end-of-file mark", true, kFoundWithMark, kEarlier},
      {"no file", false, "", ""},
  };
  for (const Start& start : starts) {
    Station station;
    auto setup = [&] {
      station.remove("MAIL.IN");
      station.remove("file.tem");
      if (start.exists) {
        station.write("MAIL.IN", start.found);
        ::chmod(station.path("MAIL.IN").c_str(), 0640);
      }
    };
    const std::vector<testkit::FileCall> calls =
        testkit::calls_on_file("distserver", {"REQUEST.MSG"}, station.options(), "MAIL.IN", setup);
    ASSERT_GT(calls.size(), 10u) << "the trace found too few calls on MAIL.IN";
    const std::string delivered = start.kept + kMessages;
    std::cout << "[ fault sweep ] " << start.what << ": " << calls.size() << " calls on MAIL.IN, each failed with EIO and ENOSPC\n";
    for (const testkit::FileCall& call : calls) {
      for (const char* error : {"EIO", "ENOSPC"}) {
        SCOPED_TRACE(std::string(start.what) + ": " + call.shown + " #" + std::to_string(call.position) + " fails with " + error);
        testkit::LogSocket log;
        testkit::RunOptions options = station.options();
        options.log = &log;
        options.timeout = std::chrono::seconds(5);
        testkit::RunResult result =
            testkit::run_with_failing_call("distserver", {"REQUEST.MSG"}, options, "MAIL.IN", call, error, setup);
        std::vector<testkit::LogMessage> lines = log.messages();
        ASSERT_EQ(lines.size(), 1u) << result;
        const std::string& line = lines[0].text;
        const bool exists = station.is_file("MAIL.IN");
        const std::string bytes = exists ? station.read("MAIL.IN") : "";
        const bool as_found = exists == start.exists && bytes == start.found;
        const bool says_as_found = line.find("MAIL.IN as it was") != std::string::npos ||
                                   line.find("no MAIL.IN, as before") != std::string::npos;
        if (result.status == 0) {
          EXPECT_EQ(visible(bytes), visible(delivered)) << line;
          EXPECT_NE(line.find(" delivered "), std::string::npos) << line;
        } else {
          EXPECT_EQ(result.status, 1) << result;
          EXPECT_EQ(says_as_found, as_found) << line << "\nfile: " << visible(bytes);
          if (!as_found && exists) {
            EXPECT_TRUE(bytes.starts_with(start.kept) && delivered.starts_with(bytes))
                << "bytes that are neither what the run found nor its own messages: " << visible(bytes);
          }
        }
        if (exists) {
          struct stat info {};
          ASSERT_EQ(::stat(station.path("MAIL.IN").c_str(), &info), 0);
          EXPECT_EQ(info.st_mode & 07777, start.exists ? 0640u : 0644u);
        }
      }
    }
  }
}

// The importer empties the file in place while the undo's cut is held (strace), after the run's
// look at the file found it as the run left it: the cut must not lengthen the emptied file
// with NUL bytes for the importer to take, nor end the run by the file-size limit's signal,
// and the log must say that another hand changed the file.
TEST(DistserverMailInFaults, UndoCutThatFindsTheFileEmptiedLeavesItEmpty) {
  TESTKIT_POSIX_ONLY("a call held and failed under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  station.write("MAIL.IN", kFoundWithMark);
  station.write("REQUEST.MSG", kRequestPastABlock);
  testkit::LogSocket log;
  testkit::RunOptions options = traceable(station.options());
  options.log = &log;
  // The second copy's body fails; the undo's cut (after the trial cut and the cut at the mark)
  // is held.
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "MAIL.IN", "-P",
                                      station.path("MAIL.IN"), "-e", "inject=write:error=EIO:when=5", "-e",
                                      "inject=ftruncate:delay_enter=1500000:when=3"};
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  testkit::Child run(command, options);
  // Once the file holds what the run wrote before its failing write, the trial cut and the cut
  // at the mark are behind it: the next ftruncate is the undo's, after its look at the file.
  const std::uint64_t left_by_the_run = kEarlier.size() + kLongCopy1.size() + kLongCopy2Lines.size();
  auto deadline = std::chrono::steady_clock::now() + 10s;
  std::error_code error;
  while (std::filesystem::file_size(station.path("MAIL.IN"), error) != left_by_the_run && run.running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(testkit::wait_for_call_entry(run.pid(), SYS_ftruncate, [&] { return run.running(); }))
      << "the run never came to its undo's cut";
  std::filesystem::resize_file(station.path("MAIL.IN"), 0);
  testkit::RunResult result = run.wait();
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), "");
  std::vector<testkit::LogMessage> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u) << result;
  EXPECT_NE(lines[0].text.find("cannot write MAIL.IN: write: Input/output error; left: MAIL.IN was emptied or cut by another "
                               "hand as the run cut it back: changed by another hand, nothing more undone"),
            std::string::npos)
      << lines[0].text;
}
