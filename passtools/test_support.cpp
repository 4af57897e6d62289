#include "test_support.h"

#include "passtools/daily_shift/daily_shift.h"
#include "testkit/process.h"

namespace passtools_test {

testkit::RunOptions pinned(const testkit::TempDir& dir, const char* fake_time) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.fake_time = fake_time;
  return options;
}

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

}  // namespace passtools_test
