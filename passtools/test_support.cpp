#include "test_support.h"

#include <sys/wait.h>

#include <cstdlib>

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

int run_with_full_output(const std::string& dir, const std::string& program,
                         const std::string& arguments) {
  std::string command = "cd '" + dir + "' && exec";
  for (const auto& word : testkit::program_command(program)) command += " '" + word + "'";
  command += " " + arguments + " >/dev/full 2>/dev/null </dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace passtools_test
