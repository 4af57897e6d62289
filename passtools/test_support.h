// What the process tests of reltak and update share: the days they run on under faketime,
// what the daily shift gives on those days with the key this build was configured with, and a
// run whose console output fails.
#pragma once

#include <string>
#include <vector>

#include "dos/clock.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace passtools_test {

struct PinnedDay {
  const char* fake_time;  // for testkit::RunOptions::fake_time
  dos::DateTime date;
};

inline const PinnedDay kSunday{"2003-01-05 07:04:00", {2003, 1, 5, 0, 7, 4}};
inline const PinnedDay kMonday{"2003-01-06 23:59:00", {2003, 1, 6, 1, 23, 59}};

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

}  // namespace passtools_test
