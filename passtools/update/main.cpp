// update: writes the day's shifted copy of a password file's first line to a destination,
// which then bears the source's date and time and is hidden.

#include <optional>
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
#include "dos/standard_streams.h"
#include "dos/stop_hold.h"
#include "dos/system_log.h"
#include "messages.h"
#include "needs.h"
#include "passtools/common/bounded_text.h"
#include "passtools/common/console_line.h"
#include "passtools/common/run_log.h"
#include "passtools/daily_shift/daily_shift.h"
#include "source.h"
#include "station/roles.h"
#include "station/settings_files.h"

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
  log.outcome(LogPriority::error, why, dos::failure_text(failure));
  write_line(console, update::kNotFound);
  return 1;
}

std::string name_from(const std::vector<std::string>& words, std::size_t index,
                      std::string (*default_name)()) {
  return words.empty() ? default_name() : passtools::cut(words[index], passtools::kFileNameMax);
}

// The destination is none of the station's files that update can know, and the source none
// but its own: written through a link or a second name, the day's password would go into the
// BBS's mail or settings, or over its own source. The file of another role, if any.
std::optional<std::string> one_file_of_two_roles(const std::string& source_name, const update::Source& source,
                                                 const std::string& destination) {
  station::SettingsFiles station_files;
  station_files.find();
  station::RunFiles files;
  // What the BBS's files are to each other is distserver's to refuse, not update's.
  for (const station::RoleFile& file : station_files.files()) files.add(file);
  std::vector<station::RoleFile> own;
  if (source.identity) own.push_back({station::Role::password_source, source_name, *source.identity});
  if (dos::Result<dos::FileIdentity> written = station::identify_led_to(destination); written.ok()) {
    own.push_back({station::Role::day_password, destination, *written});
  } else if (const std::string& mail_in = station_files.unmade_mail_in();
             !mail_in.empty() && station::made_as_one(destination, mail_in)) {
    // Made now, the day's file would be the mail-in file that distserver makes later.
    return station::one_file_text({station::Role::day_password, destination, {}},
                                  {station::Role::mail_in, mail_in, {}});
  }
  for (const station::RoleFile& file : own) {
    if (std::optional<station::RoleFile> other = files.take(file)) return station::one_file_text(file, *other);
  }
  return std::nullopt;
}

// Says how the writing ended, in the log and to the caller.
int conclude(dos::Console& console, passtools::RunLog& log, const update::WriteResult& result) {
  using update::Written;
  switch (result.written) {
    case Written::replaced:
    case Written::in_place:
      if (result.failure) {
        log.outcome(LogPriority::error, "the day's line in place, but not made durable");
        dos::must(result.failure);
      }
      log.outcome(LogPriority::info, result.written == Written::replaced ? "the day's line written"
                                                                         : "the day's line written where it stands");
      if (result.unkept.any()) log.add(LogPriority::warning, dos::unkept_words(result.unkept, dos::kHidden));
      return 0;
    case Written::refused:
      log.outcome(LogPriority::error,
                  "the destination is " + std::string(update::refused_kind_words(result.kind)) + ", nothing written");
      write_line(console, update::kNotFound);
      return 1;
    case Written::not_created:
      return refuse(console, log, "the destination cannot be created", result.failure);
    case Written::stopped:
      log.outcome(LogPriority::warning,
                  "stopped by a break or a stop request before the destination was replaced, it is as it was");
      return dos::kBreakStatus;
  }
  return 1;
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

  dos::Result<update::Source> read = update::read_source(source_name);
  if (!read.ok()) {
    return refuse(console, log, std::string(update::kSourceStep.subject) + " does not " +
                                    std::string(update::kSourceStep.operation), read.status());
  }
  update::Source& source = *read;
  daily_shift::shift_today(source.line);

  // Nothing is written, changed or hidden.
  if (no_destination) {
    log.outcome(LogPriority::warning, "no destination named, nothing written");
    print_usage(console);
    return 1;
  }

  if (std::optional<std::string> one_file = one_file_of_two_roles(source_name, source, destination)) {
    log.outcome(LogPriority::error, *one_file + ", nothing written");
    write_line(console, update::kNotFound);
    return 1;
  }

  // From the new file's making to the log's outcome a stop request waits: the run finishes
  // the step it is in, or gives it up before the destination is touched, and says which.
  dos::StopHold hold;
  std::string left_behind;
  auto say_left_behind = [&] {
    if (!left_behind.empty()) log.add(LogPriority::error, "the new file " + left_behind + " cannot be removed");
  };
  int status = 0;
  try {
    const update::WriteResult result = update::write_anew(destination, source.line, source.time, hold, left_behind);
    status = conclude(console, log, result);
    say_left_behind();
  } catch (const dos::RuntimeError&) {
    say_left_behind();  // before the report, which the log adds
    throw;
  }
  // The line is in place: the status says so, whatever request came meanwhile, which the run
  // then honours by ending at once.
  if (status == 0 && hold.requested()) {
    log.add(LogPriority::warning, "a break or a stop request came meanwhile and waited for the run's end");
  }
  hold.hold_to_exit();
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  dos::open_missing_standard_streams();
  if (auto status = dos::answer_info_request(argc, argv, kAbout)) return *status;
  return passtools::run_logged("update", [&](passtools::RunLog& log) {
    return run(dos::command_words(argc, argv), log);
  });
}
