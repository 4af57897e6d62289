/*
 * Runs the password tools under a fixed date and compares what they print, return and log with
 * what a test expects. The helpers build on pinned, which sets the directory and the day;
 * expect_logged runs a case twice, without and with a log socket, and hands back the new log
 * lines. A caller can gather those lines over many runs and give them to expect_no_piece_of, which
 * searches them for fragments of secret text.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "passtools/daily_shift/daily_shift.h"
#include "testkit/process.h"

namespace passtools_test {

testkit::RunOptions pinned(const testkit::TempDir& dir, const char* fake_time) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.fake_time = fake_time;
  return options;
}

// The text is taken by value because the shift changes it in place; the caller's string stays as
// it was.
std::string shifted_on(const PinnedDay& day, std::string text) {
  daily_shift::shift(text, day.date, daily_shift::station_key());
  return text;
}

int host_read_fault() { return testkit::windows_programs() ? 152 : 162; }

testkit::RunResult run_with_full_output(const testkit::TempDir& dir, const std::string& program,
                                        const std::vector<std::string>& args) {
  testkit::RunOptions options = pinned(dir, kSunday.fake_time);
  options.stdout_device = "/dev/full";
  return testkit::run(program, args, options);
}

namespace {

// Log lines as a failure message shows them.
std::string shown(const std::vector<testkit::LogMessage>& lines) {
  std::string text = "\n--- " + std::to_string(lines.size()) + " log line(s) ---\n";
  for (const auto& line : lines) text += testkit::visible(line.raw) + "\n";
  return text;
}

}  // namespace

std::vector<testkit::LogMessage> expect_logged(testkit::LogSocket& log, const testkit::TempDir& dir,
                                               const std::string& program, const LogCase& c) {
  testkit::RunOptions options = pinned(dir, kSunday.fake_time);
  options.stdout_device = c.stdout_device;
  options.file_size_limit = c.file_size_limit;
  const testkit::RunResult plain = testkit::run(program, c.args, options);

  // The log is shared by successive cases and keeps their messages, so the count taken before the
  // run marks where this run's lines begin.
  const std::size_t before = log.messages().size();
  options.log = &log;
  const testkit::RunResult result = testkit::run(program, c.args, options);
  const auto all = log.messages();
  const std::vector<testkit::LogMessage> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());

  std::ostringstream context;
  context << program;
  for (const auto& arg : c.args) context << " " << arg;
  if (!c.stdout_device.empty()) context << " >" << c.stdout_device;
  context << result << shown(lines);
  // Attaches the command, its output and its log lines to each failure reported below, until the
  // function returns.
  SCOPED_TRACE(context.str());
  // The log changes nothing that a caller sees.
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.status, plain.status) << "without a log socket:" << plain;
  EXPECT_EQ(result.out, plain.out) << "without a log socket:" << plain;
  EXPECT_EQ(result.err, "");
  // An expectation and not an assertion: with a surplus line the loop still checks each one, and
  // the caller still gets them all for its search for secrets.
  EXPECT_EQ(lines.size(), 1u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.ident, program);
    EXPECT_GT(line.pid, 0);
    EXPECT_EQ(line.facility, kAuthpriv);
    EXPECT_EQ(line.severity, c.severity);
    for (const auto& word : c.words) EXPECT_NE(line.text.find(word), std::string::npos) << word;
  }
  return lines;
}

std::string station_directory(const testkit::TempDir& dir) {
  // canonical makes the path absolute and resolves symbolic links; it throws if the directory does
  // not exist, so call this while `dir` is still there.
  return std::filesystem::canonical(dir.path()).string();
}

void expect_no_piece_of(const std::vector<testkit::LogMessage>& lines, const std::string& what,
                        const std::string& secret, const std::string& station) {
  // A shorter secret would give the loop below no piece to look for, and the check would pass
  // without having tested anything.
  ASSERT_GE(secret.size(), kSecretPiece) << what << " too short to look for";
  // An empty name would be found at position 0 each time and remove nothing, so the loop that cuts
  // it out would not end.
  ASSERT_FALSE(station.empty());
  for (const auto& line : lines) {
    // The station directory's name, random in a test, is no piece of a secret.
    std::string text;
    std::string_view rest = line.text;
    for (std::size_t at; (at = rest.find(station)) != std::string_view::npos;) {
      // The "|" keeps the text before and after the directory name apart; joined, they could form
      // a piece that the log line does not hold.
      text.append(rest.substr(0, at)).append("|");
      rest.remove_prefix(at + station.size());
    }
    text.append(rest);
    // Pieces overlap, starting one character further each time: a five-character answer is
    // searched as characters 1 to 4 and 2 to 5.
    for (std::size_t at = 0; at + kSecretPiece <= secret.size(); ++at) {
      const std::string piece = secret.substr(at, kSecretPiece);
      EXPECT_EQ(text.find(piece), std::string::npos)
          << "the log holds " << testkit::visible(piece) << " of the " << what << " "
          << testkit::visible(secret) << ": " << testkit::visible(line.raw);
    }
  }
}

}  // namespace passtools_test
