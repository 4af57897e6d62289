// update: writes the day's shifted copy of a password file's first line to a destination,
// which then bears the source's date and time and is hidden.

#include <string>
#include <string_view>
#include <vector>

#include "default_names.h"
#include "destination.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_report.h"
#include "dos/files.h"
#include "dos/program_info.h"
#include "dos/system_log.h"
#include "messages.h"
#include "passtools/common/bounded_text.h"
#include "passtools/common/console_line.h"
#include "passtools/common/run_log.h"
#include "passtools/daily_shift/daily_shift.h"
#include "source.h"

namespace {

using dos::LogPriority;
using passtools::write_line;

constexpr dos::ProgramInfo kAbout{
    "update", "update [SOURCE DESTINATION]",
    "Writes today's shifted first line of the password file SOURCE to DESTINATION,\n"
    "hidden and with the source's date and time: the day's password file, written\n"
    "anew each day just after midnight. Without arguments: the two default names of\n"
    "the manual page, in the current directory.\n",
    true};

void print_usage(dos::Console& console) {
  write_line(console, update::kCredit);
  write_line(console, update::kUsage);
}

int refuse(dos::Console& console, passtools::RunLog& log, std::string_view why, const dos::Status& failure) {
  log.outcome(LogPriority::error, why, failure.host_words());
  write_line(console, update::kNotFound);
  return 1;
}

std::string name_from(const std::vector<std::string>& words, std::size_t index,
                      std::string (*default_name)()) {
  return words.empty() ? default_name() : passtools::cut(words[index], passtools::kFileNameMax);
}

int run(const std::vector<std::string>& words, passtools::RunLog& log) {
  dos::Console console;
  const std::string source_name = name_from(words, 0, update::default_source_name);
  // One name alone says nothing of where the copy goes.
  const bool no_destination = words.size() == 1;
  const std::string destination =
      no_destination ? std::string() : name_from(words, 1, update::default_destination_name);
  log.about(no_destination ? source_name : source_name + " to " + destination);

  // Without arguments the usage line is only a reminder: the run goes on with the defaults.
  if (words.empty()) print_usage(console);

  update::Source source;
  if (dos::Status error = update::read_source(source_name, source)) {
    return refuse(console, log, "the source does not open", error);
  }
  daily_shift::shift_today(source.line);

  // Nothing is written, changed or hidden.
  if (no_destination) {
    log.outcome(LogPriority::warning, "no destination named, nothing written");
    print_usage(console);
    return 1;
  }

  // Takes a hidden or read-only mark off an existing destination; there is none to change
  // when it does not exist yet.
  dos::set_attributes(destination, dos::kArchive).ignore();
  if (dos::Status error = update::write_anew(destination, source.line, source.time)) {
    return refuse(console, log, "the destination cannot be created", error);
  }
  log.outcome(LogPriority::info, "the day's line written");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (auto status = dos::answer_info_request(argc, argv, kAbout)) return *status;
  return passtools::run_logged("update", [&](passtools::RunLog& log) {
    return run(dos::command_words(argc, argv), log);
  });
}
