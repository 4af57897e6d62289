// update under a failing disk and a station that stops it: every system call of a real run
// that touches the source, the destination, the new file or their directory is made to fail in
// turn (an I/O error, a full disk) or to bring a stop signal, and each time the destination is
// the old one or the new one, whole, with its own bytes, mode, marks and time, no new file is
// left, and the one log line says which. The calls are taken from a trace of the run itself,
// so a call that the code gains is covered without a new row.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/files.h"
#include "passtools/test_support.h"
#include "testkit/fault_injection.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/system_call_trace.h"
#include "testkit/temp_dir.h"

namespace {

using passtools_test::kSourceTime;
using testkit::visible;

const std::string kYesterday = "yesterday's line\r\n";

// The destination as a caller finds it; nothing when it is missing.
struct FoundDestination {
  std::string bytes;
  mode_t mode = 0;
  int attributes = 0;
  timespec time{};
};

std::optional<FoundDestination> found(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  const dos::Result<std::uint8_t> read = dos::get_attributes(path);
  EXPECT_TRUE(read.ok()) << path << ": " << dos::failure_text(read.status());
  const std::uint8_t attributes = read.ok() ? *read : 0;
  return FoundDestination{testkit::read_file(path), info.st_mode & 07777, attributes, info.st_mtim};
}

// The day's line as a run on the real clock writes it: today's, or, for a test that began
// before midnight, the day's when it began.
std::string days_line_now() {
  return passtools_test::shifted_on(passtools_test::PinnedDay{"", dos::local_now()}, "Password") + "\r\n";
}
const std::string kDaysLineAtStart = days_line_now();

bool is_days_line(const std::string& bytes) { return bytes == days_line_now() || bytes == kDaysLineAtStart; }

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::vector<std::string> new_files_in(const testkit::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("~")) names.push_back(entry.path().filename());
  }
  return names;
}

// The station before a run: the source, and yesterday's destination as update left it (hidden,
// read-only, for its owner and group) or none.
struct Station {
  bool existing = true;

  void set_up(const testkit::TempDir& dir) const {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    testkit::write_file(dir / "SRC", "Password\r\nsecond line\r\n");
    timespec times[2] = {kSourceTime, kSourceTime};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "SRC").c_str(), times, 0), 0);
    if (!existing) return;
    testkit::write_file(dir / "DST", kYesterday);
    ASSERT_EQ(::chmod((dir / "DST").c_str(), 0640), 0);
    ASSERT_EQ(dos::set_attributes(dir / "DST", dos::kHidden | dos::kReadOnly), 0);  // 0440, hidden
  }
  // What a complete run leaves: the line, hidden alone, the old mode with its owner's write
  // bit back (no longer read-only), or owner-only for a new destination.
  mode_t new_mode() const { return existing ? 0640 : 0600; }
};

// update under strace with `strace_options`; its trace, if wanted, to `trace`.
std::vector<std::string> update_command(const std::vector<std::string>& strace_options,
                                        const std::string& trace = "/dev/null") {
  std::vector<std::string> command = {"strace", "-f", "-qq", "-y", "-o", trace};
  command.insert(command.end(), strace_options.begin(), strace_options.end());
  command.push_back("--");
  for (const std::string& word : testkit::program_command("update")) command.push_back(word);
  command.insert(command.end(), {"SRC", "DST"});
  return command;
}

// On the real clock: a preloaded faketime opens its shared memory in a number of calls that
// varies from run to run, which would shift the places of the calls to fail.
testkit::RunOptions options_in(const testkit::TempDir& dir, testkit::LogSocket* log) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.log = log;
  return testkit::traceable(options);
}

// One call of the run: its name, and which of the run's calls of that name it is, as strace
// counts them for an injection.
struct Call {
  std::string name;
  int nth = 0;
  std::string line;
};

// Whether a traced call names the station directory or something in it: a relative name, a
// path under it, or a descriptor open on it.
// Whether a traced call names the source, the destination, the new file or their directory,
// by name or through a descriptor open on one of them (the directory of an openat, which is
// the current directory of every relative name, only with the name that it comes with).
bool touches(const testkit::SystemCall& call, const std::string& directory) {
  auto ours = [&](const std::string& name) {
    return name == "SRC" || name == "DST" || name == "." || name.starts_with("./") || name.starts_with("~") ||
           name.starts_with(directory);
  };
  const bool at_call = call.name.ends_with("at") || call.name.ends_with("at2");
  if (call.name == "getcwd") return false;  // it only tells the directory's name
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    const std::string& argument = call.arguments[i];
    if (auto descriptor = testkit::traced_descriptor(argument)) {
      const bool directory_of_a_name = at_call && i + 1 < call.arguments.size() &&
                                       testkit::traced_bytes(call.arguments[i + 1]).has_value();
      if (descriptor->path.starts_with(directory) && !directory_of_a_name) return true;
      continue;
    }
    if (auto bytes = testkit::traced_bytes(argument); bytes && ours(*bytes)) return true;
  }
  return false;
}

// The calls of one complete run that touch the station, each with its place among the run's
// calls of its name.
std::vector<Call> station_calls(const testkit::TempDir& dir, const Station& station, testkit::LogSocket& log,
                                std::string& error) {
  station.set_up(dir);
  std::vector<std::string> command = testkit::program_command("update");
  command.insert(command.end(), {"SRC", "DST"});
  // With the log socket, as the runs with faults have it: its calls count too.
  testkit::TracedRun traced = testkit::run_traced(command, "%file,%desc", options_in(dir, &log));
  error = traced.error;
  if (traced.result.status != 0) error += " the traced run failed: " + testkit::readable(traced.result.err);
  const std::string directory = std::filesystem::canonical(dir.path()).string();
  std::map<std::string, int> seen;
  std::vector<Call> calls;
  for (const testkit::SystemCall& call : traced.calls) {
    const int nth = ++seen[call.name];
    if (touches(call, directory)) calls.push_back({call.name, nth, testkit::readable(call.line)});
  }
  return calls;
}

// The invariants of one run with `fault` injected at `call`.
void expect_whole(const testkit::TempDir& dir, const Station& station, const std::optional<FoundDestination>& before,
                  const Call& call, bool signal, const testkit::RunResult& result,
                  const std::vector<testkit::LogMessage>& lines) {
  std::string log_text;
  for (const auto& line : lines) log_text += visible(line.text) + "\n";
  SCOPED_TRACE(call.line + "\n" + testing::PrintToString(result.status) + " " + visible(result.out) + "\nlog: " +
               log_text);
  ASSERT_EQ(lines.size(), 1u) << result;
  const std::string& line = lines.front().text;

  const std::optional<FoundDestination> after = found(dir / "DST");
  const bool is_new = after && is_days_line(after->bytes);
  if (is_new) {
    // A failure to give the time is ignored, as the DOS program ignored it: the line is in
    // place with the time of its writing.
    if (call.name != "utimensat") {
      EXPECT_TRUE(same_time(after->time, kSourceTime));
    }
    EXPECT_EQ(after->mode, station.new_mode());
    EXPECT_EQ(after->attributes, dos::kHidden);
    EXPECT_NE(line.find("the day's line"), std::string::npos) << "the line is in place, the log must say so";
  } else {
    ASSERT_EQ(after.has_value(), before.has_value()) << "the destination appeared or vanished";
    if (after) {
      EXPECT_EQ(visible(after->bytes), visible(before->bytes));
      EXPECT_EQ(after->mode, before->mode);
      EXPECT_EQ(after->attributes, before->attributes);
      EXPECT_TRUE(same_time(after->time, before->time));
    }
    EXPECT_EQ(line.find("the day's line"), std::string::npos) << "the old line is in place";
  }

  if (signal && is_new) {
    // The day's line went: the status says so, and the line names the request that waited.
    EXPECT_EQ(result.status, 0) << "a line in place with a break's status";
    EXPECT_NE(line.find("a break or a stop request came meanwhile"), std::string::npos);
  } else if (signal) {
    EXPECT_EQ(result.status, 255);
    EXPECT_NE(line.find("stopped by a break or a stop request"), std::string::npos);
  } else if (result.status == 0) {
    EXPECT_TRUE(is_new);
  } else if (result.status == 1) {
    EXPECT_EQ(result.out, "sourcename non trouve\r\n");
  } else {
    EXPECT_NE(result.status, 255);
    char number[4];
    std::snprintf(number, sizeof number, "%03d", result.status);
    EXPECT_TRUE(std::regex_search(result.out, std::regex(std::string("^Runtime error ") + number + " at ")));
    EXPECT_NE(line.find(std::string("Runtime error ") + number), std::string::npos);
  }
  if (line.find("cannot be removed") == std::string::npos) {
    EXPECT_EQ(new_files_in(dir), std::vector<std::string>{});
  }
}

TEST(UpdateFaults, EveryCallOnTheStationFailsOrBringsAStopAndTheDestinationStaysWhole) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  TESTKIT_NEEDS_LOG_SOCKET();
  const auto started = std::chrono::steady_clock::now();
  testkit::LogSocket log;
  testkit::TempDir dir;
  testkit::TempDir trace_dir;
  const std::string directory = std::filesystem::canonical(dir.path()).string();
  std::size_t tried = 0;
  for (const Station station : {Station{true}, Station{false}}) {
    SCOPED_TRACE(station.existing ? "yesterday's destination" : "no destination yet");
    std::string error;
    const std::vector<Call> calls = station_calls(dir, station, log, error);
    ASSERT_EQ(error, "");
    // A second trace must count alike, or the places would miss their calls.
    std::string again_error;
    const std::vector<Call> again = station_calls(dir, station, log, again_error);
    ASSERT_EQ(again.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      ASSERT_EQ(again[i].name + std::to_string(again[i].nth), calls[i].name + std::to_string(calls[i].nth));
    }
    // The run's own steps must be among them, or the filter missed the station.
    std::set<std::string> names;
    for (const Call& call : calls) names.insert(call.name);
    for (const char* step : {"openat", "read", "write", "fsync", "rename", "close"}) {
      EXPECT_TRUE(names.count(step)) << step;
    }

    const struct {
      std::string what;
      bool signal;
    } faults[] = {{"error=EIO", false}, {"error=ENOSPC", false}, {"signal=SIGTERM", true}};
    tried += calls.size();
    for (const Call& call : calls) {
      for (const auto& fault : faults) {
        station.set_up(dir);
        const std::optional<FoundDestination> before = found(dir / "DST");
        const std::size_t logged = log.messages().size();
        const auto command = update_command(
            {"-e", "inject=" + call.name + ":" + fault.what + ":when=" + std::to_string(call.nth)}, trace_dir / "trace");
        const testkit::RunResult result = testkit::run_command(command, options_in(dir, &log));
        const auto all = log.messages();
        const std::vector<testkit::LogMessage> lines(all.begin() + static_cast<std::ptrdiff_t>(logged), all.end());
        SCOPED_TRACE(fault.what);
        // The failure struck the call it was meant for, or the run would prove nothing of it.
        if (!fault.signal) {
          const std::string traced = testkit::read_file(trace_dir / "trace");
          const auto injected = traced.rfind("(INJECTED)");
          ASSERT_NE(injected, std::string::npos) << call.line;
          const std::string line = traced.substr(traced.rfind('\n', injected) + 1, injected - traced.rfind('\n', injected));
          EXPECT_NE(line.find(" " + call.name + "("), std::string::npos) << line << " for " << call.line;
          const bool on_station = line.find(directory) != std::string::npos || line.find("(\"./") != std::string::npos ||
                                  line.find("(\"SRC\"") != std::string::npos ||
                                  line.find("(\"DST\"") != std::string::npos;
          EXPECT_TRUE(on_station) << line << " for " << call.line;
        }
        expect_whole(dir, station, before, call, fault.signal, result, lines);
      }
    }
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  std::cout << tried << " calls of two runs, three faults each, in " << seconds.count() << " s\n";
}


bool on_new_file(const Call& call, const char* name) {
  return call.name == name && call.line.find("~") != std::string::npos;
}

// A run with chosen calls made to fail, on yesterday's destination, with its log.
class UpdateFaultRun : public testing::Test {
 protected:
  void SetUp() override {
    TESTKIT_NEEDS_FAULT_INJECTION();
    TESTKIT_NEEDS_LOG_SOCKET();
    log_.emplace();
  }

  // The calls of a complete run on the station.
  std::vector<Call> calls() {
    std::string error;
    auto traced = station_calls(dir_, station_, *log_, error);
    EXPECT_EQ(error, "");
    return traced;
  }
  // The first call on the new file of the syscall `name`.
  std::optional<Call> new_file_call(const char* name) {
    for (const Call& call : calls()) {
      if (on_new_file(call, name)) return call;
    }
    ADD_FAILURE() << "no " << name << " on the new file";
    return std::nullopt;
  }
  // Runs with the injections ("write:error=EIO:when=3"); lines_ gets what it logged.
  testkit::RunResult run(const std::vector<std::string>& injections) {
    station_.set_up(dir_);
    std::vector<std::string> options;
    for (const std::string& injection : injections) options.insert(options.end(), {"-e", "inject=" + injection});
    const std::size_t logged = log_->messages().size();
    testkit::RunResult result = testkit::run_command(update_command(options), options_in(dir_, &*log_));
    const auto all = log_->messages();
    lines_.assign(all.begin() + static_cast<std::ptrdiff_t>(logged), all.end());
    return result;
  }
  std::string destination() const { return visible(testkit::read_file(dir_ / "DST")); }
  // The one line logged, or "" after a failed expectation.
  std::string logged_line() const {
    EXPECT_EQ(lines_.size(), 1u);
    return lines_.size() == 1 ? lines_[0].text : "";
  }

  std::optional<testkit::LogSocket> log_;
  testkit::TempDir dir_;
  const Station station_;
  std::vector<testkit::LogMessage> lines_;
};

std::string when(const Call& call) { return ":when=" + std::to_string(call.nth); }

// A directory that refuses a new file (its user may write the destination only, a read-only
// file system) still gets the day's line, where it stands; a failing disk does not, and the
// destination keeps yesterday's line.
TEST_F(UpdateFaultRun, OnlyADirectoryThatRefusesTheNewFileGetsTheLineWrittenWhereItStands) {
  auto made = new_file_call("openat");
  ASSERT_TRUE(made);
  const struct {
    const char* error;
    int status;
    bool written;
  } cases[] = {
      {"EACCES", 0, true}, {"EPERM", 0, true}, {"EROFS", 0, true},
      {"EIO", 1, false},   {"ENOSPC", 1, false}, {"EDQUOT", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto result = run({"openat:error=" + std::string(c.error) + when(*made)});
    EXPECT_EQ(result.status, c.status) << result;
    if (c.written) {
      EXPECT_TRUE(is_days_line(testkit::read_file(dir_ / "DST"))) << destination();
    } else {
      EXPECT_EQ(destination(), visible(kYesterday));
    }
    const std::string line = logged_line();
    EXPECT_NE(line.find(c.written ? "the day's line written where it stands" : "the destination cannot be created (open: "),
              std::string::npos)
        << line;
    EXPECT_EQ(new_files_in(dir_), std::vector<std::string>{});
  }
}

// Written where it stands, the destination must keep its read-only mark when it cannot be
// opened after all: the mark is taken off only for a writing that takes place.
TEST_F(UpdateFaultRun, ADestinationThatCannotBeWrittenWhereItStandsKeepsItsMarks) {
  auto made = new_file_call("openat");
  ASSERT_TRUE(made);
  // The new file refused, as by the directory, then the destination's own opening after it.
  auto result = run({"openat:error=EACCES:when=" + std::to_string(made->nth) + ".." + std::to_string(made->nth + 1)});
  EXPECT_EQ(result.status, 1) << result;
  EXPECT_EQ(result.out, "sourcename non trouve\r\n") << result;
  const std::optional<FoundDestination> after = found(dir_ / "DST");
  ASSERT_TRUE(after);
  EXPECT_EQ(visible(after->bytes), visible(kYesterday));
  EXPECT_EQ(after->mode, 0440u);
  EXPECT_EQ(after->attributes, dos::kHidden | dos::kReadOnly);
  EXPECT_NE(logged_line().find("the destination cannot be created"), std::string::npos);
}

// Written where it stands (a second name of the file), the day's line is made durable after
// its last write: the file, then its directory entry.
TEST(UpdateTrace, TheLineWrittenWhereItStandsIsMadeDurable) {
  TESTKIT_NEEDS_FAULT_INJECTION();
  testkit::TempDir dir;
  testkit::write_file(dir / "SRC", "Password\r\n");
  testkit::write_file(dir / "JOUR", kYesterday);
  ASSERT_EQ(::link((dir / "JOUR").c_str(), (dir / "DST").c_str()), 0);
  std::vector<std::string> command = testkit::program_command("update");
  command.insert(command.end(), {"SRC", "DST"});
  testkit::TracedRun traced = testkit::run_traced(command, "%desc", options_in(dir, nullptr));
  ASSERT_EQ(traced.error, "");
  ASSERT_EQ(traced.result.status, 0) << traced.result;
  ASSERT_TRUE(is_days_line(testkit::read_file(dir / "JOUR")));
  const std::string directory = std::filesystem::canonical(dir.path()).string();
  auto on = [](const testkit::SystemCall& call, const std::string& path) {
    auto descriptor = call.arguments.empty() ? std::nullopt : testkit::traced_descriptor(call.arguments[0]);
    return descriptor && descriptor->path == path;
  };
  std::size_t last_write = traced.calls.size();
  for (std::size_t i = 0; i < traced.calls.size(); ++i) {
    if (traced.calls[i].name == "write" && on(traced.calls[i], directory + "/DST")) last_write = i;
  }
  ASSERT_LT(last_write, traced.calls.size()) << "no write on the destination";
  bool file_synced = false, entry_synced = false;
  for (std::size_t i = last_write + 1; i < traced.calls.size(); ++i) {
    const testkit::SystemCall& call = traced.calls[i];
    if (call.name != "fsync" || call.result != 0) continue;
    file_synced = file_synced || on(call, directory + "/DST");
    entry_synced = entry_synced || (file_synced && on(call, directory));
  }
  EXPECT_TRUE(file_synced) << "no fsync of the destination after its last write";
  EXPECT_TRUE(entry_synced) << "no fsync of its directory after the file's";
}

// The day's line is in place once the new file took the destination's place; a directory
// that then fails to make that durable is reported, and the line is not written again.
TEST_F(UpdateFaultRun, AFailedSyncAfterTheReplacementIsReportedWithTheNewLineInPlace) {
  bool renamed = false;
  std::optional<Call> directory_sync;
  for (const Call& call : calls()) {
    renamed = renamed || call.name == "rename";
    if (renamed && call.name == "fsync" && !directory_sync) directory_sync = call;
  }
  ASSERT_TRUE(directory_sync);
  auto result = run({"fsync:error=EIO" + when(*directory_sync)});
  EXPECT_EQ(result.status, 162) << result;
  EXPECT_TRUE(result.out.starts_with("Runtime error 162 at passtools/update/main.cpp:")) << result;
  EXPECT_TRUE(is_days_line(testkit::read_file(dir_ / "DST"))) << destination();
  const std::string line = logged_line();
  EXPECT_NE(line.find("the day's line in place, but not made durable, then Runtime error 162"), std::string::npos)
      << line;
  EXPECT_TRUE(line.ends_with(" (fsync: Input/output error)")) << "the call that failed, then the host's words: " << line;
}

// A shutdown, a closed terminal, a break or a quit while the new file is written: it is
// removed, the destination keeps yesterday's line, and the run ends as a break does.
TEST_F(UpdateFaultRun, AStopRequestRemovesTheNewFileAndEndsAsABreak) {
  auto synced = new_file_call("fsync");
  ASSERT_TRUE(synced);
  for (const char* signal : {"SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT"}) {
    SCOPED_TRACE(signal);
    auto result = run({"fsync:signal=" + std::string(signal) + when(*synced)});
    EXPECT_EQ(result.status, 255) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(destination(), visible(kYesterday));
    EXPECT_EQ(new_files_in(dir_), std::vector<std::string>{});
    const std::string line = logged_line();
    EXPECT_NE(line.find("stopped by a break or a stop request before the destination was replaced"),
              std::string::npos)
        << line;
  }
}

// A request that comes while the line is sent finds the day's line in place: the run ends
// straight after the line, with the status of what it did. A break's status would tell the
// caller that no line was written, and a retry rewrite a good file.
TEST_F(UpdateFaultRun, AStopRequestWhileTheLineIsSentKeepsTheStatusOfTheWork) {
  for (const char* signal : {"SIGTERM", "SIGINT"}) {
    SCOPED_TRACE(signal);
    auto result = run({"sendto:signal=" + std::string(signal) + ":when=1"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_TRUE(is_days_line(testkit::read_file(dir_ / "DST"))) << destination();
    const std::string line = logged_line();
    EXPECT_NE(line.find("the day's line written"), std::string::npos) << line;
  }
}

// What a kill -9 leaves cannot be cleared up by the run: the new file, holding the day's
// line, but readable by its owner alone while it is being written.
TEST_F(UpdateFaultRun, ANewFileLeftByAKillIsForItsOwnerAlone) {
  auto written = new_file_call("write");
  ASSERT_TRUE(written);
  auto result = run({"write:signal=SIGKILL" + when(*written)});
  EXPECT_EQ(result.status, 128 + SIGKILL) << result;
  const auto left = new_files_in(dir_);
  ASSERT_EQ(left.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / left[0]).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(destination(), visible(kYesterday));
}

// A full disk while the new file is written, and a removal that then fails too: the file is
// left, and the log names it.
TEST_F(UpdateFaultRun, ANewFileThatCannotBeRemovedIsNamedInTheLog) {
  auto written = new_file_call("write");
  ASSERT_TRUE(written);
  auto result = run({"write:error=ENOSPC" + when(*written), "unlink:error=EIO"});
  EXPECT_EQ(result.status, 101) << result;
  EXPECT_EQ(destination(), visible(kYesterday));
  const auto left = new_files_in(dir_);
  ASSERT_EQ(left.size(), 1u);
  const std::string line = logged_line();
  EXPECT_NE(line.find("the new file ./" + left[0] + " cannot be removed, then Runtime error 101"), std::string::npos)
      << line;
}

}  // namespace
