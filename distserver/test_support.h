// What the process tests of distserver share: a station directory with INIT.SRV, a list and a
// request as the BBS leaves them, the run started there, and the helpers that hold a run at a step.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testkit/fault_injection.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"
#include "testkit/temp_dir.h"

namespace station_test {

using namespace std::chrono_literals;

// Text as the BBS writes it: every "\n" a CR LF.
inline std::string dos_text(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// INIT.SRV with a comment, the call line, twelve more settings lines (a blank one among
// them), the mail-in line and a line after it.
inline std::string settings_text(const std::string& call_line, const std::string& mail_in_line) {
  std::string text = "# Orvik BBS settings\n" + call_line + "\n";
  for (int line = 2; line < 14; ++line) text += line == 7 ? "\n" : "setting " + std::to_string(line) + "\n";
  return dos_text(text + "# mail-in file\n" + mail_in_line + "\nafter the mail-in line\n");
}

inline const std::string kRequest = dos_text(
    "SP dxnews < la9xyz\n"
    "Contest this weekend\n"
    "R:030105/0704Z @:LA1B.#SOR.NOR.EU\n"
    "Hello all,\n"
    "R:030105/0650Z @:LA2C\n"
    " R:and r: lines are text\n"
    "r:x\n"
    "73 de LA9XYZ\n"
    "/EX\n");

inline const std::string kBody = dos_text(
    "Hello all,\n"
    " R:and r: lines are text\n"
    "r:x\n"
    "73 de LA9XYZ\n"
    "/EX\n");

inline std::string copy_for(const std::string& member, const std::string& subject = "Contest this weekend",
                     const std::string& body = kBody) {
  return dos_text("SP " + member + " < LA1B\n" + subject + "\n") + body;
}

inline std::string acknowledgement(const std::string& cc_lines, const std::string& to = "dxnews",
                            const std::string& subject = "Contest this weekend") {
  return dos_text("SP la9xyz < SYSTEM\nAnswer\nFrom: [LA1B Orvik server]\nTo: " + to +
                  "\nSubject: " + subject + "\n" + cc_lines + "/EX\n");
}

// A station directory with INIT.SRV, the list DXNEWS and a request to it.
class Station {
 public:
  Station() {
    write("INIT.SRV", settings_text("LA1B.#SOR.NOR.EU", "MAIL.IN  imported by the BBS"));
    write("DXNEWS.DAT", dos_text("la1ab LA2C\nLA9XYZ\tla3d\n*END\nLA4E\n"));
    write("REQUEST.MSG", kRequest);
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& bytes) const { testkit::write_file(path(name), bytes); }
  std::string read(const std::string& name) const { return testkit::read_file(path(name)); }
  bool is_file(const std::string& name) const { return std::filesystem::is_regular_file(path(name)); }
  void make_directory(const std::string& name) const { std::filesystem::create_directory(path(name)); }
  void remove(const std::string& name) const { std::filesystem::remove(path(name)); }

  testkit::RunOptions options() const {
    testkit::RunOptions options;
    options.cwd = dir_.path();
    return options;
  }
  testkit::RunResult run(const std::vector<std::string>& args = {"REQUEST.MSG"}) const {
    return testkit::run("distserver", args, options());
  }
  // A complete run: status 0 and nothing on the console. A failure shows the whole run.
  testing::AssertionResult delivers(const std::vector<std::string>& args = {"REQUEST.MSG"}) const {
    testkit::RunResult result = run(args);
    if (result.status == 0 && result.out.empty() && !result.timed_out) return testing::AssertionSuccess();
    return testing::AssertionFailure() << result;
  }
  // A run in which no file may grow past `bytes`, as on a disk that is nearly full.
  testkit::RunResult run_with_room(std::uint64_t bytes) const {
    testkit::RunOptions limited = options();
    limited.file_size_limit = bytes;
    return testkit::run("distserver", {"REQUEST.MSG"}, limited);
  }

  // The names in the station directory.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (auto& entry : std::filesystem::directory_iterator(dir_.path())) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  testkit::TempDir dir_;
};

inline const std::string kMainCopies = copy_for("LA1AB") + copy_for("LA2C") + copy_for("LA3D");
inline const std::string kMainAcknowledgement = acknowledgement("cc  :LA1AB  LA2C  LA9XYZ  LA3D  \n");
// What the main request delivers: its copies, then its acknowledgement.
inline const std::string kMessages = kMainCopies + kMainAcknowledgement;
// A message the BBS put in the mail-in file before the run.
inline const std::string kEarlier = dos_text("SP LA5X < LA1B\nan earlier message\n/EX\n");

// A body of `lines` lines of 70 characters.
inline std::string long_body(int lines) {
  std::string body;
  for (int i = 0; i < lines; ++i) body += std::string(68, static_cast<char>('a' + i % 26)) + "\r\n";
  return body;
}

// A body longer than the block a run writes and reads in (512 KiB), by a few hundred bytes: a
// run reads it back in two reads at every copy and writes each copy in three writes (the send
// line and subject, then the body's two blocks), so that a fault can fall among the copies.
// A shorter body is read once and all its copies go out together.
inline const std::string kBodyPastABlock = long_body(7500);

// A descriptor of the test's own, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A descriptor that holds the exclusive lock on a file, as another run would.
inline int hold_lock(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  return fd;
}

// Opens a FIFO for writing once a run has opened it for reading; -1 after `limit`.
inline int open_fifo_for_writing(const std::string& path, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    std::this_thread::sleep_for(5ms);
  }
  return -1;
}

inline void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ASSERT_GT(written, 0);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads what a run writes into a FIFO up to its end.
inline std::string read_fifo(int fd) {
  std::string bytes;
  char block[65536];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) return bytes;
    ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) return bytes;
    if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
  }
}

// The run under strace, on its calls on file.tem and MAIL.IN, with `injections` (strace's
// "inject=..." rules): the run reads its copies back with pread64 from the file.tem it holds.
// `also`: a name a file of the run's takes meanwhile, which strace follows it to.
inline std::vector<std::string> traced_on_run_files(const Station& station, const std::vector<std::string>& injections,
                                                    const std::vector<std::string>& also = {}) {
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
  std::vector<std::string> names = {"file.tem", "MAIL.IN"};
  names.insert(names.end(), also.begin(), also.end());
  for (const std::string& name : names) command.insert(command.end(), {"-P", name, "-P", station.path(name)});
  for (const std::string& injection : injections) command.insert(command.end(), {"-e", injection});
  for (const std::string& word : testkit::program_command("distserver")) command.push_back(word);
  command.push_back("REQUEST.MSG");
  return command;
}

// Reading back the body for copy `copy` fails: the run holds file.tem, so no other hand can
// take it away, but its disk can fail. Copy 1's body is the first read, whatever the body; for
// a later copy the request's body is kBodyPastABlock, read in two reads at every copy.
inline testkit::RunResult run_with_spool_failing_in_copy(int copy, const Station& station,
                                                         const testkit::RunOptions& options) {
  if (std::string why = testkit::fault_injection_unavailable(); !why.empty()) {
    ADD_FAILURE() << "no fault injection: " << why;
    return {};
  }
  return testkit::run_command(
      traced_on_run_files(station, {"inject=pread64:error=EIO:when=" + std::to_string(2 * copy - 1)}),
      testkit::traceable(options));
}
inline testkit::RunResult run_with_spool_failing_in_copy_1(const Station& station, const testkit::RunOptions& options) {
  return run_with_spool_failing_in_copy(1, station, options);
}
inline testkit::RunResult run_with_spool_failing_in_copy_2(const Station& station, const testkit::RunOptions& options) {
  return run_with_spool_failing_in_copy(2, station, options);
}

}  // namespace station_test
