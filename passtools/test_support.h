// What the process tests of reltak and update share: the days they run on under faketime,
// what the daily shift gives on those days with the key this build was configured with, a
// run whose console output fails, and a run's lines in the authentication log.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "testkit/log_socket.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace passtools_test {

struct PinnedDay {
  const char* fake_time;  // for testkit::RunOptions::fake_time
  dos::DateTime date;
};

inline const PinnedDay kSunday{"2003-01-05 07:04:00", {2003, 1, 5, 0, 7, 4}};
inline const PinnedDay kMonday{"2003-01-06 23:59:00", {2003, 1, 6, 1, 23, 59}};
// Past the end of a 32-bit clock (January 2038), where such a clock would show 1902.
inline const PinnedDay kAfter2038{"2038-06-01 00:00:00", {2038, 6, 1, 2, 0, 0}};

// The time a test gives a password source, 2001-02-03 04:05:06 UTC, with a part of a second
// that a copied time must keep.
inline constexpr timespec kSourceTime{981173106, 123456700};

// A run in `dir` as its current directory, on the day of `fake_time`.
testkit::RunOptions pinned(const testkit::TempDir& dir, const char* fake_time);

// `text` shifted as on `day`.
std::string shifted_on(const PinnedDay& day, std::string text);

// The error number of a failed read of /proc/self/mem: 162 (read fault) from the POSIX build;
// Wine hands the Windows build the host's I/O error as "drive not ready" (152).
int host_read_fault();

// Runs a program of the build in `dir`, on the day of kSunday, with its standard output on
// /dev/full, where every write fails.
testkit::RunResult run_with_full_output(const testkit::TempDir& dir, const std::string& program,
                                        const std::vector<std::string>& args);

// A password line for the log tables: letters, digits and signs together, so that no piece of
// it, nor of its day's line, can be one of a log line's own words. The '%' would show a line
// handed to syslog as its format.
inline const std::string kSecretLine = "kV9#rT2%mQ&zW";

// The syslog numbers of the password tools' log lines.
inline constexpr int kAuthpriv = 10;
inline constexpr int kError = 3, kWarning = 4, kInfo = 6;

// A run of a program's log table and what the one line it logs must hold.
struct LogCase {
  std::vector<std::string> args;
  int status;
  int severity;
  std::vector<std::string> words;  // each somewhere in the line
  std::string stdout_device = {};
  std::uint64_t file_size_limit = 0;
};

// Runs `program` on the day of kSunday in `dir` as the case says, once without a log socket
// and once with `log`: expects that both runs show the same to a caller and that the second
// sent one line as the case says. Returns what it sent.
std::vector<testkit::LogMessage> expect_logged(testkit::LogSocket& log, const testkit::TempDir& dir,
                                               const std::string& program, const LogCase& c);

// The station directory that a run in `dir` names in its log line: `dir` as the host
// resolves it.
std::string station_directory(const testkit::TempDir& dir);

// Expects that no logged text holds `secret` or any piece of it of kSecretPiece characters:
// a password line, a shifted line, a challenge or an answer. The station directory, a name
// of the test's own making, is left out of the search.
inline constexpr std::size_t kSecretPiece = 4;
void expect_no_piece_of(const std::vector<testkit::LogMessage>& lines, const std::string& what,
                        const std::string& secret, const std::string& station);

}  // namespace passtools_test
