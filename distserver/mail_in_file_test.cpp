// What a run leaves in the mail-in file, on real files: where its messages start, and what a
// run that fails at each step gives back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/held_run.h"
#include "testkit/lock_waiter.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace station_test;
using testkit::visible;

const std::string kEndMark = "\x1a";

// A mail-in file as a run may find it, and what stands before the run's first message then.
struct Opening {
  const char* what;
  bool exists;
  std::string bytes;
  std::string kept;  // the bytes before the run's messages: up to the end mark, a line end added
};

const Opening kOpenings[] = {
    {"no mail-in file", false, "", ""},
    {"complete messages", true, kEarlier, kEarlier},
    {"a torn last message", true, kEarlier + "SP LA6Y < LA1B\r\nhalf a mess", kEarlier + "SP LA6Y < LA1B\r\nhalf a mess\r\n"},
    {"an end mark with old bytes after it", true, kEarlier + kEndMark + "old tail\r\n" + kEndMark, kEarlier},
    {"a torn line before an end mark", true, kEarlier + "half" + kEndMark, kEarlier + "half\r\n"},
    {"an end mark alone", true, kEndMark, ""},
    {"an end mark opening the last 128 bytes, after a line end", true,
     kEarlier + kEndMark + std::string(127, 'y'), kEarlier},
};

const std::string kLongBody = kBodyPastABlock;  // far more than a pipe holds
const std::string kLongRequest = dos_text("SP DXNEWS < la9xyz\nsubject\n") + kLongBody;
std::string long_copy(const std::string& member) { return copy_for(member, "subject", kLongBody); }
const std::string kLongAcknowledgement =
    acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "DXNEWS", "subject");

// The step of a run that fails.
enum class Step {
  nothing,
  limit_in_copy_2,            // the file-size limit is reached (SIGXFSZ at its default action)
  limit_in_acknowledgement,
  spool_fails_in_copy_1,      // file.tem cannot be read back for the first copy
  spool_fails_in_copy_2,
};

testkit::RunResult run_failing_at(Step step, const Station& station, const Opening& opening) {
  testkit::RunOptions limited = station.options();
  const std::string copy = long_copy("LA1AB");
  switch (step) {
    case Step::nothing: return station.run();
    case Step::limit_in_copy_2:
      limited.file_size_limit = opening.kept.size() + copy.size() + copy.size() / 2;
      return testkit::run("distserver", {"REQUEST.MSG"}, limited);
    case Step::limit_in_acknowledgement:
      limited.file_size_limit = opening.kept.size() + 3 * copy.size() + kLongAcknowledgement.size() / 2;
      return testkit::run("distserver", {"REQUEST.MSG"}, limited);
    case Step::spool_fails_in_copy_1: return run_with_spool_failing_in_copy_1(station, station.options());
    case Step::spool_fails_in_copy_2: return run_with_spool_failing_in_copy_2(station, station.options());
  }
  return {};
}

TEST(DistserverMailIn, EachFailedStepLeavesTheMailInFileAsItsRuleSays) {
  struct Case {
    const char* step_name;
    Step step;
    int status;
    // The mail-in file afterwards, from what stood before the run's messages and the file
    // as the run found it; nullptr: as the run found it, or absent if it found none.
    std::string (*after)(const Opening&);
  };
  const Case cases[] = {
      {"nothing fails", Step::nothing, 0,
       [](const Opening& o) {
         return o.kept + long_copy("LA1AB") + long_copy("LA2C") + long_copy("LA3D") + kLongAcknowledgement;
       }},
      {"the file-size limit is reached in copy 2", Step::limit_in_copy_2, 1, nullptr},
      {"the file-size limit is reached in the acknowledgement", Step::limit_in_acknowledgement, 1, nullptr},
      {"file.tem cannot be read back for copy 1", Step::spool_fails_in_copy_1, 1, nullptr},
      {"file.tem cannot be read back for copy 2", Step::spool_fails_in_copy_2, 1,
       [](const Opening& o) { return o.kept + long_copy("LA1AB"); }},
  };
  for (const Case& c : cases) {
    if (c.step != Step::nothing && testkit::windows_programs()) continue;  // faults and file-size limits
    const bool spool_fails = c.step == Step::spool_fails_in_copy_1 || c.step == Step::spool_fails_in_copy_2;
    if (spool_fails && !testkit::fault_injection_unavailable().empty()) continue;
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(std::string(c.step_name) + ", mail-in file with " + opening.what);
      Station station;
      station.write("REQUEST.MSG", kLongRequest);
      if (opening.exists) station.write("MAIL.IN", opening.bytes);
      testkit::RunResult result = run_failing_at(c.step, station, opening);
      EXPECT_EQ(result.status, c.status) << result;
      bool left_as_found = c.after == nullptr;
      if (left_as_found && !opening.exists) {
        EXPECT_FALSE(testkit::exists(station.path("MAIL.IN")));
        continue;
      }
      const std::string expected = left_as_found ? opening.bytes : c.after(opening);
      const std::string found = station.read("MAIL.IN");
      EXPECT_EQ(found.size(), expected.size());
      if (found != expected) {
        ADD_FAILURE() << "first 300 bytes found:    " << visible(found.substr(0, 300))
                      << "\nfirst 300 bytes expected: " << visible(expected.substr(0, 300));
      }
    }
  }
}

// A long list of a short body: the copies are gathered into writes of about 512 KiB, and one
// that ends in the middle of a copy goes on with the rest of it in the next. Every copy stands
// whole and in order, in a few writes; the body read back once.
TEST(DistserverMailIn, LongListOfAShortBodyGoesOutWholeInAFewWrites) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  Station station;
  constexpr int kMembers = 9000;  // about 650 KB of copies: two writes, a copy cut between them
  std::string list, copies;
  for (int i = 1; i <= kMembers; ++i) {
    const std::string member = "LA" + std::to_string(i) + "XX";
    list += member + "\n";
    copies += copy_for(member);
  }
  station.write("DXNEWS.DAT", dos_text(list));
  station.write("MAIL.IN", kEarlier);
  const std::string trace = station.path("calls");
  std::vector<std::string> command = {"strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=write,pread64"};
  for (const char* name : {"MAIL.IN", "file.tem"}) command.insert(command.end(), {"-P", name, "-P", station.path(name)});
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  testkit::RunResult result = testkit::run_command(command, testkit::traceable(station.options()));
  ASSERT_EQ(result.status, 0) << result;
  const std::string found = station.read("MAIL.IN");
  ASSERT_TRUE(found.starts_with(kEarlier + copies)) << found.size() << " bytes, " << (kEarlier + copies).size()
                                                    << " of them the copies";
  EXPECT_TRUE(found.substr(kEarlier.size() + copies.size()).starts_with("SP la9xyz < SYSTEM\r\n"));
  int writes = 0, reads = 0;
  std::istringstream calls(testkit::read_file(trace));
  for (std::string line; std::getline(calls, line);) {
    line.erase(0, line.find_first_not_of("0123456789 "));  // the process id
    if (line.starts_with("write(") && line.find("MAIL.IN>") != std::string::npos) ++writes;
    if (line.starts_with("pread64(")) ++reads;
  }
  const std::size_t appended = found.size() - kEarlier.size();
  EXPECT_GE(writes, 2);
  EXPECT_LE(writes, static_cast<int>(appended / (512 * 1024)) + 2) << appended << " bytes";
  EXPECT_EQ(reads, 1);
}

// The short body is read back once, at the first copy: a failure there leaves the file as it was.
TEST(DistserverMailIn, ShortBodyThatCannotBeReadBackLeavesTheFileAsItWas) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  Station station;
  station.write("MAIL.IN", kEarlier);
  testkit::RunResult result = run_with_spool_failing_in_copy_1(station, station.options());
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kEarlier));
}

TEST(DistserverMailIn, MailInPathNamingTheRunsOwnFileIsAFileThatCannotBeOpened) {
  for (const std::string path : {"INIT.SRV", "init.srv", "./INIT.SRV", "file.tem", "FILE.TEM", "./file.tem"}) {
    SCOPED_TRACE(path);
    Station station;
    const std::string settings = settings_text("LA1B", path);
    station.write("INIT.SRV", settings);
    testkit::RunOptions options = station.options();
    // A run that waited for its own lock would wait for ever, one that copied file.tem into
    // itself would fill the disk.
    options.timeout = std::chrono::seconds(5);
    options.file_size_limit = 1 << 20;
    testkit::RunResult result = testkit::run("distserver", {"REQUEST.MSG"}, options);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(visible(station.read("INIT.SRV")), visible(settings));
    EXPECT_EQ(visible(station.read("file.tem")), visible(kBody));
  }
}

// As a failed run that made the file does, the lock's holder removes the file, then lets go of
// its lock; another station's run may have made it anew meanwhile. The waiting run appends to
// the file that the name names then, or makes it.
TEST(DistserverMailIn, RunWaitingForAMailInFileThatIsRemovedAppendsToTheFileItsNameNames) {
  TESTKIT_POSIX_ONLY("the test holds the lock with flock, which Windows locks do not see");
  struct Case {
    const char* what;
    bool made_anew;
    std::string before;  // what stands before the run's messages
  };
  const Case cases[] = {
      {"removed", false, ""},
      {"removed and made anew", true, kEarlier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("MAIL.IN", "");
    Descriptor lock(hold_lock(station.path("MAIL.IN")));
    testkit::Child run("distserver", {"REQUEST.MSG"}, station.options());
    EXPECT_TRUE(testkit::wait_for_lock_waiter(station.path("MAIL.IN"), [&] { return run.running(); }))
        << "the run never waited for the mail-in file's lock";
    station.remove("MAIL.IN");
    if (c.made_anew) station.write("MAIL.IN", kEarlier);
    lock.close();
    testkit::RunResult result = run.wait();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(c.before + kMainCopies + kMainAcknowledgement));
  }
}

// The run logged one line, and it holds `words`.
testing::AssertionResult logged_once_with(const std::vector<testkit::LogMessage>& lines, const std::string& words) {
  if (lines.size() != 1) return testing::AssertionFailure() << lines.size() << " log lines";
  if (lines[0].text.find(words) == std::string::npos) {
    return testing::AssertionFailure() << "no \"" << words << "\" in: " << lines[0].text;
  }
  return testing::AssertionSuccess();
}

// The BBS's importer takes no lock: while a run is held in its first copy (strace holds the
// write of its body, the mail-in file open and locked), the importer does its work, then that
// write fails. The run's undo must not touch what the importer left.
const std::string kCopy1Lines = dos_text("SP LA1AB < LA1B\nsubject\n");

struct HeldRun {
  testkit::LogSocket log;
  testkit::RunResult result;
  std::vector<testkit::LogMessage> lines;
};

// The copies of a body past a block go one by one: MAIL.IN's first write is copy 1's send and
// subject lines, its second the first block of its body, held, then failed.
void run_held_in_copy_1(const Station& station, std::uint64_t mail_in_before, const std::function<void()>& importer,
                        HeldRun& held, const std::vector<std::string>& renamed_to = {}) {
  station.write("REQUEST.MSG", kLongRequest);
  testkit::RunOptions options = testkit::traceable(station.options());
  options.log = &held.log;
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
  std::vector<std::string> names = {"MAIL.IN"};
  names.insert(names.end(), renamed_to.begin(), renamed_to.end());
  for (const std::string& name : names) command.insert(command.end(), {"-P", name, "-P", station.path(name)});
  command.insert(command.end(), {"-e", "inject=write:error=EFBIG:delay_enter=1500000:when=2"});
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  testkit::Child run(command, options);
  const std::uint64_t held_at = mail_in_before + kCopy1Lines.size();
  auto deadline = std::chrono::steady_clock::now() + 10s;
  std::error_code error;
  while (std::filesystem::file_size(station.path("MAIL.IN"), error) != held_at && run.running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(std::filesystem::file_size(station.path("MAIL.IN"), error), held_at) << "the run never reached copy 1";
  importer();
  held.result = run.wait();
  held.lines = held.log.messages();
}

TEST(DistserverMailIn, UndoLeavesAMailInFileThatTheImporterRenamedAwayAndAnotherRunMadeAnew) {
  TESTKIT_POSIX_ONLY("a read held and a write failed under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station, other;
  // The other station appends to this station's mail-in file.
  const std::string shared = "../" + std::filesystem::path(station.path("MAIL.IN")).parent_path().filename().string() +
                             "/MAIL.IN";
  other.write("INIT.SRV", settings_text("LA1B", shared));
  HeldRun held;
  run_held_in_copy_1(station, 0, [&] {
    std::filesystem::rename(station.path("MAIL.IN"), station.path("MAIL.OLD"));
    EXPECT_TRUE(other.delivers());
  }, held, {"MAIL.OLD"});
  EXPECT_EQ(held.result.status, 1) << held.result;
  ASSERT_TRUE(station.is_file("MAIL.IN")) << "the undo removed the other station's messages";
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kMainCopies + kMainAcknowledgement));
  // The run still held the renamed file's lock: its bytes were its own to take back.
  EXPECT_EQ(visible(station.read("MAIL.OLD")), "");
  EXPECT_TRUE(logged_once_with(held.lines, "cannot write MAIL.IN: write: File too large; left: the file MAIL.IN named, "
                                            "renamed or removed by another hand since, made by this run and left empty"));
}

TEST(DistserverMailIn, UndoLeavesAMailInFileThatTheImporterEmptiedInPlace) {
  TESTKIT_POSIX_ONLY("a read held and a write failed under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  station.write("MAIL.IN", kEarlier);
  HeldRun held;
  run_held_in_copy_1(station, kEarlier.size(), [&] { std::filesystem::resize_file(station.path("MAIL.IN"), 0); },
                     held);
  EXPECT_EQ(held.result.status, 1) << held.result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), "");
  EXPECT_TRUE(logged_once_with(held.lines, "left: MAIL.IN is 0 bytes where the run left " +
                                                std::to_string(kEarlier.size() + kCopy1Lines.size()) +
                                                ": changed by another hand, nothing more undone"));
}

// The run makes the mail-in file and is held (strace) before it takes the file's lock; another
// station's run appends its messages meanwhile. The file is then not this run's own: a run that
// fails (here on a full disk, before its first byte) leaves it, and says so.
TEST(DistserverMailIn, MailInFileThatAnotherRunWroteToBeforeTheLockIsNotTheRunsToRemove) {
  TESTKIT_POSIX_ONLY("a run held under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  testkit::HeldRun run("distserver", {"REQUEST.MSG"}, options, {"MAIL.IN"},
                       {"openat", 1, "", {"fallocate:error=ENOSPC:when=1"}});
  ASSERT_TRUE(run.wait_until_held()) << "the run never opened MAIL.IN";
  ASSERT_TRUE(station.is_file("MAIL.IN")) << "the run's first opening did not make the file";
  station.write("MAIL.IN", kEarlier);
  run.release();
  testkit::RunResult result = run.wait();
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kEarlier));
  EXPECT_TRUE(logged_once_with(log.messages(), "cannot write MAIL.IN: fallocate: No space left on device; left: "
                                               "MAIL.IN as it was, file.tem kept"));
}

// A writer that takes no lock appends a message while the run is held just after its failing
// write (strace): the file is no longer as long as the run left it, so the undo takes nothing,
// not the other hand's message with the run's bytes, and says why.
TEST(DistserverMailIn, UndoLeavesWhatAWriterWithoutTheLockAppendedMeanwhile) {
  TESTKIT_POSIX_ONLY("a run held under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const std::string by_hand = dos_text("SP LA7Q < LA6P\nwritten by hand\n/EX\n");
  Station station;
  station.write("MAIL.IN", kEarlier);
  // A body past a block: each copy takes three writes, and the fourth is the second copy's.
  station.write("REQUEST.MSG", dos_text("SP DXNEWS < la9xyz\nsubject\n") + kLongBody);
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  testkit::HeldRun run("distserver", {"REQUEST.MSG"}, options, {"MAIL.IN"}, {"write", 4, "EIO"});
  ASSERT_TRUE(run.wait_until_held()) << "the run never came to its fourth write";
  const std::string left_by_the_run = station.read("MAIL.IN");
  ASSERT_GT(left_by_the_run.size(), kEarlier.size()) << "the run had written nothing yet";
  std::ofstream(station.path("MAIL.IN"), std::ios::binary | std::ios::app) << by_hand;
  run.release();
  testkit::RunResult result = run.wait();
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(left_by_the_run + by_hand));
  EXPECT_TRUE(logged_once_with(log.messages(), "left: MAIL.IN is " + std::to_string(left_by_the_run.size() + by_hand.size()) +
                                                   " bytes where the run left " + std::to_string(left_by_the_run.size()) +
                                                   ": changed by another hand, nothing more undone"));
}

// The run's close of the mail-in file fails (its messages synced) and the run is held there
// (strace); meanwhile the importer takes the file away and another station's run makes it anew.
// The undo must not open the new file in place of the run's: both stay as they are.
TEST(DistserverMailIn, UndoAfterAFailedCloseLeavesTheFileThatTheNameNamesNow) {
  TESTKIT_POSIX_ONLY("a run held under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const std::string other = dos_text("SP LA7Q < LA2C\nfrom another station\n/EX\n");
  Station station;
  station.write("MAIL.IN", kEarlier);
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  // The first close on the file is that of the run's look at its end.
  testkit::HeldRun run("distserver", {"REQUEST.MSG"}, options, {"MAIL.IN", "MAIL.OLD"}, {"close", 2, "EIO"});
  ASSERT_TRUE(run.wait_until_held()) << "the run never closed MAIL.IN";
  std::filesystem::rename(station.path("MAIL.IN"), station.path("MAIL.OLD"));
  station.write("MAIL.IN", other);
  run.release();
  testkit::RunResult result = run.wait();
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(other));
  EXPECT_EQ(visible(station.read("MAIL.OLD")), visible(kEarlier + kMainCopies + kMainAcknowledgement));
  EXPECT_TRUE(logged_once_with(log.messages(), "cannot close MAIL.IN: close: Input/output error; left: MAIL.IN could "
                                               "not be opened again after its close failed: changed by another hand"));
}

// The importer cuts the file, or empties it, after the run has read how it ends (held there by
// strace) and before the run cuts it at its end-of-file mark: the run's record of the file no
// longer holds, so the run writes nothing and leaves the file as the importer left it.
TEST(DistserverMailIn, MailInFileCutAfterTheRunReadItsEndIsLeftAsTheImporterLeftIt) {
  TESTKIT_POSIX_ONLY("a run held under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const std::string found = kEarlier + kEndMark + "old tail\r\n";
  for (const std::uint64_t cut_to : {std::uint64_t{0}, std::uint64_t{kEarlier.size() + 4}}) {
    SCOPED_TRACE("cut to " + std::to_string(cut_to) + " bytes");
    Station station;
    station.write("MAIL.IN", found);
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    options.log = &log;
    testkit::HeldRun run("distserver", {"REQUEST.MSG"}, options, {"MAIL.IN"}, {"read", 1, ""});
    ASSERT_TRUE(run.wait_until_held()) << "the run never read the end of MAIL.IN";
    std::filesystem::resize_file(station.path("MAIL.IN"), cut_to);
    run.release();
    testkit::RunResult result = run.wait();
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(found.substr(0, cut_to)));
    EXPECT_TRUE(logged_once_with(log.messages(), "cannot write MAIL.IN: another hand cut it while the run opened it; "
                                                 "left: MAIL.IN was cut by another hand before the run wrote: changed "
                                                 "by another hand, nothing more undone"));
  }
}

// The run's first write to the mail-in file is held (strace) and then fails on a full disk:
// nothing of the run's is in the file, and the undo has only the end-of-file mark to write back,
// or the empty file it made to remove. Meanwhile the importer empties the file in place, or
// takes it away (a rename) and another station's run makes it anew. The undo must then leave
// the emptied file and the new one as that other hand left them, and put the renamed file,
// whose lock the run still holds, back as the run found it.
TEST(DistserverMailIn, UndoOfAFailedFirstWriteLeavesWhatTheImporterDidMeanwhile) {
  TESTKIT_POSIX_ONLY("a write held and failed under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const std::string found = kEarlier + kEndMark + "old tail\r\n";
  const std::string other = dos_text("SP LA7Q < LA2C\nfrom another station\n/EX\n");
  const std::string changed = ": changed by another hand, nothing more undone";
  struct Case {
    const char* what;
    bool exists;    // MAIL.IN, with an end-of-file mark near its end, is there before the run
    bool in_place;  // the importer empties it in place; else renames it to MAIL.OLD, and
                    // another station's run makes MAIL.IN anew
    std::string mail_in, old;  // MAIL.IN and MAIL.OLD afterwards
    std::string logged;
  };
  const Case cases[] = {
      {"a file with a mark, emptied in place", true, true, "", "",
       "left: MAIL.IN is 0 bytes where the run left " + std::to_string(kEarlier.size()) + changed},
      {"a file with a mark, taken away and made anew", true, false, other, found,
       "left: the file MAIL.IN named, renamed or removed by another hand since, put back as it was"},
      {"a file that the run made, taken away and made anew", false, false, other, "",
       "left: the file MAIL.IN named, renamed or removed by another hand since, made by this run and left empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    if (c.exists) station.write("MAIL.IN", found);
    testkit::LogSocket log;
    testkit::RunOptions options = traceable(station.options());
    options.log = &log;
    // The write is counted on the file under either name: the rename may come before it.
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
    for (const char* name : {"MAIL.IN", "MAIL.OLD"}) command.insert(command.end(), {"-P", name, "-P", station.path(name)});
    command.insert(command.end(), {"-e", "inject=write:error=ENOSPC:delay_enter=500000:when=1"});
    for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    testkit::Child run(command, options);
    // Just before its first write, the run has cut the found file back to its mark, or made
    // room in the file it made.
    auto at_first_write = [&] {
      struct stat info {};
      if (::stat(station.path("MAIL.IN").c_str(), &info) != 0) return false;
      return c.exists ? static_cast<std::uint64_t>(info.st_size) == kEarlier.size() : info.st_blocks > 0;
    };
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!at_first_write() && run.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(at_first_write()) << "the run never came to its first write";
    if (c.in_place) {
      std::filesystem::resize_file(station.path("MAIL.IN"), 0);
    } else {
      std::filesystem::rename(station.path("MAIL.IN"), station.path("MAIL.OLD"));
      station.write("MAIL.IN", other);
    }
    testkit::RunResult result = run.wait();
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(c.mail_in));
    if (!c.in_place) {
      EXPECT_EQ(visible(station.read("MAIL.OLD")), visible(c.old));
    }
    EXPECT_TRUE(logged_once_with(log.messages(), "cannot write MAIL.IN: write: No space left on device; " + c.logged));
  }
}

// A mail-in file that the station's user may write but not read: the run cannot see how the
// file ends (an end-of-file mark, a last line without its end), so it fails at once, where a
// retry of the opening would fail for ever.
TEST(DistserverMailIn, MailInFileThatTheUserMayWriteButNotReadFailsTheRun) {
  TESTKIT_POSIX_ONLY("file modes and an unprivileged user");
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  station.write("MAIL.IN", kEarlier);
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // The station is the unprivileged user's; the mail-in file is root's, writable by others only.
  ASSERT_EQ(::chown(station.path(".").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  for (const std::string& name : station.names()) {
    ASSERT_EQ(::chown(station.path(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  ASSERT_EQ(::chown(station.path("MAIL.IN").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(station.path("MAIL.IN").c_str(), 0602), 0);
  testkit::LogSocket log;
  ASSERT_EQ(::chmod(std::filesystem::path(log.path()).parent_path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(log.path().c_str(), 0666), 0);
  testkit::RunOptions options = station.options();
  options.log = &log;
  options.timeout = std::chrono::seconds(5);
  std::vector<std::string> command = testkit::program_command_as_nobody("distserver");
  command.push_back("REQUEST.MSG");
  testkit::RunResult result = testkit::run_command(command, options);
  EXPECT_FALSE(result.timed_out) << "the run kept opening the file again";
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(kEarlier));
  EXPECT_TRUE(logged_once_with(log.messages(), "cannot open MAIL.IN: open: Permission denied; left: MAIL.IN as it was"));
}

// Memory that runs out in the middle of the copies (a member name of 15 MB, under an
// address-space limit that the list's reading stays within) is a failure like any other:
// the file given back, the end-of-file mark put back, the run logged.
TEST(DistserverMailIn, MemoryRunningOutAmongTheCopiesGivesTheFileBack) {
  TESTKIT_POSIX_ONLY("an address-space limit");
  TESTKIT_NOT_EMULATED("the address-space limit would bind the emulator's own reservations");
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  const std::string found = kEarlier + "\x1a" + "old tail\r\n";
  station.write("MAIL.IN", found);
  station.write("DXNEWS.DAT", "LA1AB\r\n" + std::string(15 << 20, 'M') + "\r\n");
  testkit::LogSocket log;
  testkit::RunOptions options = station.options();
  options.log = &log;
  std::vector<std::string> command = {"prlimit", "--as=" + std::to_string(80 << 20)};
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  testkit::RunResult result = testkit::run_command(command, options);
  if (result.err.find("AddressSanitizer") != std::string::npos) GTEST_SKIP() << "ASan cannot start under the limit";
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(found));
  EXPECT_TRUE(logged_once_with(log.messages(), "cannot write MAIL.IN: out of memory; left: MAIL.IN as it was"));
}

// A file-size limit below the file's length: the run's first write fails, and the end-of-file
// mark and the bytes after it, which the run's messages would have replaced, must not be
// lost to a write-back that the same limit refuses.
TEST(DistserverMailIn, FileSizeLimitBelowTheFilesLengthLeavesItWhole) {
  TESTKIT_POSIX_ONLY("a file-size limit");
  Station station;
  const std::string found = std::string(908, 'x') + "\r\n" + kEndMark + std::string(17, 'y') + "\r\n";  // 930 bytes
  station.write("MAIL.IN", found);
  testkit::RunResult result = station.run_with_room(900);
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(station.read("MAIL.IN").size(), found.size());
  EXPECT_EQ(visible(station.read("MAIL.IN")), visible(found));
}

// The room that a run makes before its first byte is what it then writes, to the byte: under a
// file-size limit of exactly the file's length after the run, it delivers; one byte less, and
// it fails before its first write, which an append-only file (chattr +a) shows, since no undo
// could take a write back there. The undo's writing back of an end-of-file mark needs room for
// the bytes after it, which may be more than the run writes.
TEST(DistserverMailIn, RoomMadeBeforeTheFirstByteIsWhatTheRunWrites) {
  TESTKIT_POSIX_ONLY("an append-only file and a file-size limit");
  const std::string half_line = "SP LA6Y < LA1B\r\nhalf a mess";
  const std::string open_request = dos_text("SP dxnews < la9xyz\nsubject\nlast line without its end");
  const std::string open_body = dos_text("last line without its end\n");
  struct Case {
    const char* what;
    std::string found, request, after;
    bool append_only;  // the run needs no cut: the file can be append-only
  };
  const Case cases[] = {
      {"complete messages before, a body whose last line ends", kEarlier, kRequest,
       kEarlier + kMainCopies + kMainAcknowledgement, true},
      {"a torn last line before, a body whose last line has no end", kEarlier + half_line, open_request,
       kEarlier + half_line + "\r\n" + copy_for("LA1AB", "subject", open_body) +
           copy_for("LA2C", "subject", open_body) + copy_for("LA3D", "subject", open_body) +
           acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n", "dxnews", "subject"),
       true},
      {"an end mark with more bytes after it than the run writes", kEarlier + kEndMark + std::string(127, 'y'),
       dos_text("SP EMPTY < la9xyz\n\n"), kEarlier + acknowledgement("cc  :\n", "EMPTY", ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("EMPTY.DAT", dos_text("*END\n"));
    station.write("REQUEST.MSG", c.request);
    const std::uint64_t exact = std::max(c.after.size(), c.found.size());
    auto run_with_limit = [&](std::uint64_t limit) {
      testkit::run_command({"chattr", "-a", station.path("MAIL.IN")});
      station.write("MAIL.IN", c.found);
      if (c.append_only) testkit::run_command({"chattr", "+a", station.path("MAIL.IN")});
      testkit::RunResult result = station.run_with_room(limit);
      const std::string left = station.read("MAIL.IN");
      testkit::run_command({"chattr", "-a", station.path("MAIL.IN")});
      return std::make_pair(result, left);
    };
    if (c.append_only && testkit::run_command({"chattr", "+a", station.path("REQUEST.MSG")}).status != 0) {
      GTEST_SKIP() << "no append-only files here";
    }
    testkit::run_command({"chattr", "-a", station.path("REQUEST.MSG")});
    auto [delivered, after] = run_with_limit(exact);
    EXPECT_EQ(delivered.status, 0) << delivered;
    EXPECT_EQ(visible(after), visible(c.after));
    if (!c.append_only) continue;
    auto [refused, left] = run_with_limit(exact - 1);
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_EQ(visible(left), visible(c.found));
  }
}

// An append-only mail-in file (chattr +a): a file-size limit that the run's messages would
// pass fails the run before its first byte, so nothing needs cutting; an I/O error in the
// third copy leaves bytes that cannot be cut away. The log line then says what stayed, not "as
// it was", so that no one retries the run into duplicates unknowingly.
TEST(DistserverMailIn, UndoThatCannotCutAnAppendOnlyFileSaysWhatStayed) {
  TESTKIT_POSIX_ONLY("an append-only file and a file-size limit");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const std::string copy = long_copy("LA1AB");
  const std::string header_3 = dos_text("SP LA3D < LA1B\nsubject\n");
  struct Case {
    const char* what;
    std::uint64_t file_size_limit;
    std::vector<testkit::InjectedFault> faults;
    std::string left;
    std::string logged;
  };
  const Case cases[] = {
      {"a file-size limit in the third copy", kEarlier.size() + 2 * copy.size() + copy.size() / 2, {}, kEarlier,
       "cannot write MAIL.IN: fallocate: File too large; left: MAIL.IN as it was"},
      // Each copy is three writes: its send and subject lines, then its body's two blocks.
      {"an I/O error in the third copy's body", 0, {{"write", true, 8, "EIO"}},
       kEarlier + long_copy("LA1AB") + long_copy("LA2C") + header_3,
       "cannot write MAIL.IN: write: Input/output error; left: MAIL.IN: 2 complete copies and a partial one stayed: the "
       "undo could not cut the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("REQUEST.MSG", kLongRequest);
    auto setup = [&] {
      testkit::run_command({"chattr", "-a", station.path("MAIL.IN")});
      station.write("MAIL.IN", kEarlier);
      testkit::run_command({"chattr", "+a", station.path("MAIL.IN")});
    };
    setup();
    if (testkit::run_command({"lsattr", station.path("MAIL.IN")}).out.find('a') == std::string::npos) {
      GTEST_SKIP() << "no append-only files here";
    }
    testkit::LogSocket log;
    testkit::RunOptions options = station.options();
    options.log = &log;
    options.file_size_limit = c.file_size_limit;
    testkit::RunResult result = testkit::run_with_faults("distserver", {"REQUEST.MSG"}, options, "MAIL.IN", c.faults, setup);
    const std::string left = station.read("MAIL.IN");
    testkit::run_command({"chattr", "-a", station.path("MAIL.IN")});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_TRUE(left == c.left) << left.size() << " bytes where " << c.left.size() << " were expected";
    EXPECT_TRUE(logged_once_with(log.messages(), c.logged));
  }
}

}  // namespace

// A careful importer renames MAIL.IN away, then takes the renamed file's lock before it reads
// it. A run that fails after the rename (its sync fails) still holds that file's lock: it takes
// its bytes back through its own handle, and the importer, let in once the run has ended,
// reads the file as the run found it: no copy of a run that reported failure.
TEST(DistserverMailIn, RenamingImporterTakesNoByteOfARunThatFailed) {
  TESTKIT_POSIX_ONLY("a sync held and failed under strace, flock");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  struct Case {
    const char* what;
    bool exists;
    std::string found;
    std::string before_messages;  // what the file holds before the run's bytes
    std::string logged;
  };
  const std::string moved = "left: the file MAIL.IN named, renamed or removed by another hand since, ";
  const Case cases[] = {
      {"a file with an end-of-file mark", true, kEarlier + kEndMark + "old tail\r\n", kEarlier,
       moved + "put back as it was"},
      {"a file that the run made", false, "", "", moved + "made by this run and left empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    if (c.exists) station.write("MAIL.IN", c.found);
    testkit::LogSocket log;
    testkit::RunOptions options = traceable(station.options());
    options.log = &log;
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
    for (const char* name : {"MAIL.IN", "TAKEN"}) command.insert(command.end(), {"-P", name, "-P", station.path(name)});
    command.insert(command.end(), {"-e", "inject=fsync:error=EIO:delay_enter=400000:when=1"});
    for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    testkit::Child run(command, options);
    // Every message is written once the file holds them all: the run is in its sync.
    const std::uint64_t written = c.before_messages.size() + kMessages.size();
    auto all_written = [&] {
      struct stat info {};
      return ::stat(station.path("MAIL.IN").c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) == written;
    };
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!all_written() && run.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(all_written()) << "the run never wrote its messages";
    std::filesystem::rename(station.path("MAIL.IN"), station.path("TAKEN"));
    Descriptor taken(hold_lock(station.path("TAKEN")));  // waits for the run to let go
    const std::string imported = station.read("TAKEN");
    taken.close();
    testkit::RunResult result = run.wait();
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(visible(imported), visible(c.found)) << "the importer took bytes of a failed run";
    EXPECT_TRUE(logged_once_with(log.messages(), "cannot sync MAIL.IN: fsync: Input/output error; " + c.logged));
  }
}

// A mail-in file found longer than the file-size limit, with an end-of-file mark under it and
// a tail past it: the run's messages go over the mark, and where they end under the limit the
// run delivers (the file ends with them). A run that fails there puts the mark back and what
// followed it as far as the limit lets, so that the file reads as it did, and says what is
// missing past the mark.
TEST(DistserverMailIn, FileFoundPastTheSizeLimitTakesMessagesThatEndUnderIt) {
  TESTKIT_POSIX_ONLY("a file-size limit");
  TESTKIT_NEEDS_LOG_SOCKET();
  constexpr std::uint64_t kLimit = 1024;
  const std::string text = std::string(900, 'Z') + "\r\n";
  const std::string tail = kEndMark + std::string(127, 'Q');  // the file ends at 1 030
  // An empty list: the acknowledgement alone, which ends the file at 1 012.
  const std::string messages = acknowledgement("cc  :\n");
  ASSERT_LE(text.size() + messages.size(), kLimit);
  struct Case {
    const char* what;
    std::vector<std::string> injections;
    int status;
    std::string left;
    std::string logged;
  };
  const Case cases[] = {
      {"delivered", {}, 0, text + messages, "0 copies and the acknowledgement, 110 bytes appended to MAIL.IN"},
      {"its sync fails", {"inject=fsync:error=EIO:when=1"}, 1, (text + tail).substr(0, kLimit),
       "left: MAIL.IN cut back and its end-of-file mark put back, but the last 6 of the 127 bytes after it could "
       "not be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    station.write("DXNEWS.DAT", "");
    station.write("MAIL.IN", text + tail);
    testkit::LogSocket log;
    testkit::RunOptions options = traceable(station.options());
    options.log = &log;
    options.file_size_limit = kLimit;
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "MAIL.IN"};
    for (const std::string& injection : c.injections) command.insert(command.end(), {"-e", injection});
    for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
    command.push_back("REQUEST.MSG");
    testkit::RunResult result = testkit::run_command(command, options);
    EXPECT_EQ(result.status, c.status) << result;
    EXPECT_EQ(visible(station.read("MAIL.IN")), visible(c.left));
    EXPECT_TRUE(logged_once_with(log.messages(), c.logged));
  }
}

// A mail-in path that is a link to nothing: the run makes the link's target, and a failed run
// removes that file again, leaving the link as the operator made it.
TEST(DistserverMailIn, FailedRunRemovesTheFileItMadeThroughALink) {
  TESTKIT_POSIX_ONLY("symbolic links, a file-size limit");
  Station station;
  station.write("INIT.SRV", settings_text("LA1B.#SOR.NOR.EU", "LINK.IN"));
  station.make_directory("sub");
  std::filesystem::create_symlink("sub/MAIL.IN", station.path("LINK.IN"));
  testkit::RunResult result = station.run_with_room(100);
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_FALSE(std::filesystem::exists(station.path("sub/MAIL.IN"))) << "the made file stayed";
  EXPECT_TRUE(std::filesystem::is_symlink(station.path("LINK.IN"))) << "the operator's link went";
  // And a run that can deliver makes it there.
  EXPECT_TRUE(station.delivers());
  EXPECT_EQ(visible(station.read("sub/MAIL.IN")), visible(kMessages));
}

// The run lowers its file-size limit for a cut that must never lengthen the file, and raises it
// again. Where raising it fails, the run fails there and says so, and puts the file back: it
// does not go on under the lowered limit to fail later with a cause that is not the cause.
TEST(DistserverMailIn, LimitThatCannotBeRaisedAfterACutFailsTheRunThere) {
  TESTKIT_POSIX_ONLY("a system call failed under strace");
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  Station station;
  const std::string found = kEarlier + kEndMark + "old tail\r\n";
  station.write("MAIL.IN", found);
  // The call that raises the limit after the cut at the mark, counted among the run's calls.
  std::vector<std::string> plain = testkit::program_command("distserver");
  plain.push_back("REQUEST.MSG");
  testkit::TracedRun traced = testkit::run_traced(plain, "prlimit64,ftruncate", traceable(station.options()));
  ASSERT_EQ(traced.error, "");
  ASSERT_EQ(traced.result.status, 0) << traced.result;
  int prlimits = 0, cuts = 0, raise_after_cut = 0;
  for (const testkit::SystemCall& call : traced.calls) {
    if (call.name == "ftruncate" && testkit::traced_number(call.arguments.at(1)) == kEarlier.size()) ++cuts;
    if (call.name != "prlimit64") continue;
    ++prlimits;
    if (cuts == 1 && !raise_after_cut && call.arguments.at(2) != "NULL") raise_after_cut = prlimits;
  }
  ASSERT_GT(raise_after_cut, 0) << "no raise of the limit after the cut at the mark";
  station.write("MAIL.IN", found);
  station.remove("file.tem");
  testkit::LogSocket log;
  testkit::RunOptions options = traceable(station.options());
  options.log = &log;
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                      "inject=prlimit64:error=EPERM:when=" + std::to_string(raise_after_cut)};
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  testkit::RunResult result = testkit::run_command(command, options);
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_TRUE(logged_once_with(log.messages(), "cannot write MAIL.IN: setrlimit: Operation not permitted; left: "));
  std::vector<testkit::LogMessage> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text.find("fallocate"), std::string::npos) << lines[0].text;
}

// An editor that saves INIT.SRV again and again (a new file put in its place each time) while
// runs make MAIL.IN anew: the file system may give a new MAIL.IN the number that the old
// INIT.SRV has just freed. The run holds its own files while it compares, so that number is
// never free then, and no run is refused for a file that merely had its own file's number.
TEST(DistserverMailIn, MailInFileMadeWhileAnEditorSavesInitSrvIsNeverTakenForIt) {
  TESTKIT_POSIX_ONLY("hundreds of runs, each in a fraction of a second");
  Station station;
  std::atomic<bool> stop = false;
  std::thread editor([&] {
    const std::string settings = station.read("INIT.SRV");
    while (!stop) {
      station.write(".INIT.SRV.new", settings);
      std::filesystem::rename(station.path(".INIT.SRV.new"), station.path("INIT.SRV"));
    }
  });
  int refused = 0;
  testkit::RunResult last_refused;
  for (int run = 0; run < 300; ++run) {
    station.remove("MAIL.IN");
    testkit::RunResult result = station.run();
    if (result.status != 0) {
      ++refused;
      last_refused = result;
    }
  }
  stop = true;
  editor.join();
  EXPECT_EQ(refused, 0) << "of 300 runs; the last: " << last_refused;
}
