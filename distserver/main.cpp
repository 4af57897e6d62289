// distserver: the BBS's distribution server. Given a message to a distribution list, it appends
// a copy for every member and an acknowledgement to the sender to the BBS's mail-in file.
#include <chrono>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/break_log_line.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/standard_streams.h"
#include "dos/station_directory.h"
#include "dos/stop_hold.h"
#include "dos/directory_lock.h"
#include "dos/error_codes.h"
#include "dos/error_report.h"
#include "dos/files.h"
#include "dos/program_info.h"
#include "dos/system_log.h"
#include "failure.h"
#include "lock_wait_bound.h"
#include "mail_in.h"
#include "mail_in_file.h"
#include "own_files.h"
#include "needs.h"
#include "member_list.h"
#include "request.h"
#include "run_log.h"
#include "settings.h"
#include "station.h"
#include "station/password_files.h"
#include "station/roles.h"
#include "taken_file.h"

namespace distserver {
namespace {

constexpr dos::ProgramInfo kAbout{
    "distserver", "distserver REQUEST.MSG",
    "The distribution server of the Orvik BBS. The BBS starts it in the station\n"
    "directory with the path of a message addressed to a distribution list; it\n"
    "appends a copy for every member and an acknowledgement to the BBS's mail-in\n"
    "file, named by settings line 14 of INIT.SRV.\n",
    /*holds_daily_shift_key=*/false, kLogFacility};

constexpr std::string_view kBanner =
    "DISTSERVER - distribution server of the Orvik BBS. Usage: distserver <request message>";

struct Run {
  Settings settings;
  Request request;
  std::vector<std::string> members;
  // The files the run has taken, held open to the end so that each keeps its identity: no
  // two of them may be one file, nor one of them a password file.
  station::RunFiles files;
  station::PasswordFiles passwords;
  dos::File settings_file;
  dos::File spool;
  dos::File message;
  dos::File list;
  Failure failure;
  RunReport report;
  std::chrono::milliseconds lock_wait = lock_wait_bound();
  // From the mail-in file's lock to the log line: a shutdown, a hang-up, a break or a quit
  // waits for the run to deliver or give the file back, and to say so.
  std::optional<dos::StopHold> stop_hold;
};

// One run at a time in a station directory: the station's lock, held until the run ends,
// comes before any file is made. It is the directory's, not INIT.SRV's: an edit of INIT.SRV
// that puts a new file under its name would give the next run a lock of its own.
bool lock_station(Run& run, dos::DirectoryLock& lock) {
  std::chrono::milliseconds waited{};
  dos::Status error = lock.lock(kStationDirectory, kStationLockFile, run.lock_wait, waited);
  if (error == dos::kLockViolation) {
    return failed(run.failure, kLockStep.subject, kLockStep.operation, lock_wait_failure(lock.holder(), waited));
  }
  return !error || failed(run.failure, kLockStep.subject, kLockStep.operation, error);
}

bool usable_name(Run& run, std::string_view name) {
  return dos::host_can_name(name) || failed(run.failure, name, "open", std::string(dos::kUnnamableReason));
}

bool take_settings(Run& run) {
  dos::File& file = run.settings_file;
  if (dos::Status error = dos::open_for(file, kSettingsFile, kSettingsStep)) {
    return failed(run.failure, kSettingsStep.subject, kSettingsStep.operation, error);
  }
  if (!take_file(run.files, station::Role::settings, kSettingsFile, file, run.failure)) return false;
  // What the password files are to INIT.SRV is update's to refuse.
  run.passwords.find();
  for (const station::RoleFile& password : run.passwords.files()) run.files.add(password);
  if (const std::string& day = run.passwords.unmade_day(); !day.empty()) {
    run.files.add_unmade(station::Role::day_password, day, run.passwords.unmade_day_is_link());
  }
  if (!read_settings(file, run.settings, run.failure)) return false;
  run.report.mail_in_path = run.settings.mail_in_path;
  // Checked before anything is made: such a name would be cut to one that names another file.
  return usable_name(run, run.settings.mail_in_path);
}

// file.tem is made anew, never written through another name; but a name of it that leads to a
// file the run knows (INIT.SRV, the request, the mail-in file, a password file), or a request
// that is the mail-in file, is a station set up wrong, and the run refuses it before it removes or writes
// anything.
bool spool_is_no_other_file(Run& run, const std::string& request_path) {
  station::RunFiles known = run.files;
  const std::string& mail_in = run.settings.mail_in_path;
  std::optional<station::RoleFile> other;
  // The request must be no mail-in file either: the run would append to what it reads.
  for (const auto& [role, name] : {std::pair{station::Role::mail_in, mail_in},
                                   std::pair{station::Role::request, request_path},
                                   std::pair{station::Role::spool, std::string(kSpoolFile)}}) {
    dos::Result<dos::FileIdentity> identity = dos::identify(name);
    if (!identity.ok()) continue;
    const station::RoleFile file{role, name, *identity};
    // INIT.SRV as the mail-in file is refused when the mail-in file is opened.
    if (role == station::Role::mail_in) {
      known.add(file);
    } else if ((other = known.take(file))) {
      return failed(run.failure, role == station::Role::spool ? std::string(kSpoolFile) : name, "open",
                    station::one_file_text(file, *other));
    }
  }
  return true;
}

bool take_request(Run& run, const std::string& request_path) {
  if (!usable_name(run, request_path) || !spool_is_no_other_file(run, request_path)) return false;
  Spooled spooled = spool_request(request_path, run.request, run.spool, run.message, run.files, run.failure);
  run.report.spool_made = spooled != Spooled::not_made;
  run.report.list_name = run.request.list_name;
  run.report.sender = run.request.sender;
  return spooled == Spooled::complete;
}

bool append_copies(Run& run, MailInFile& mail_in) {
  for (const std::string& member : run.members) {
    if (!gets_copy(member, run.request)) continue;
    if (!append_copy(mail_in, member, run.settings.bbs_call, run.request, run.spool)) return false;
    ++run.report.copies;
  }
  return true;
}

bool append_acknowledgement(const Run& run, MailInFile& mail_in) {
  mail_in.write(acknowledgement(run.request, run.settings.bbs_call, run.members));
  return mail_in.end_message();
}

// Memory that runs out in a step is a failure of that step like any other, and is logged.
template <typename Step>
bool within_memory(Run& run, std::string_view file, std::string_view operation, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    run.members = {};  // room for the log line
    return failed(run.failure, file, operation, "out of memory");
  }
}

bool hold_stop_requests(Run& run) {
  run.stop_hold.emplace();
  return true;
}

// The mail-in file is given back (or kept with its complete copies) when this ends.
bool append_messages(Run& run) {
  // The run's own files are found by their names now, not when the run opened them (INIT.SRV
  // may have been replaced since, by an editor's save), and held while the mail-in file is
  // compared with them.
  OwnFiles own_files;
  own_files.hold();
  std::uint64_t length = 0;
  if (!within_memory(run, run.settings.mail_in_path, "write", [&] {
        length = messages_length(run.request, run.settings.bbs_call, run.members);
        return true;
      })) {
    return false;
  }
  MailInFile mail_in(run.failure);
  bool delivered = false;
  try {
    delivered = mail_in.open(run.settings.mail_in_path, own_files, run.files, run.lock_wait) &&
                hold_stop_requests(run) &&
                mail_in.make_room(length) &&
                append_copies(run, mail_in) && append_acknowledgement(run, mail_in) && mail_in.commit();
  } catch (const std::bad_alloc&) {
    // A member name or a subject too long for the memory left: a failure like any other.
    mail_in.fail("write", "out of memory");
  }
  if (delivered) {
    run.report.appended = mail_in.appended();
  } else {
    run.report.mail_in = mail_in.give_back();
  }
  run.report.mail_in_reached = true;
  return delivered;
}

bool take_members(Run& run) {
  const std::string list_file = run.request.list_name + std::string(kListSuffix);
  return within_memory(run, list_file, "read",
                       [&] { return read_member_list(run.request.list_name, run.members, run.list, run.files, run.failure); });
}

// Only the run's own file.tem goes: a file that another hand put under the name meanwhile stays.
// A spool file that stays behind is harmless: the next run empties it.
void remove_spool(Run& run) {
  dos::Result<dos::FileIdentity> made = run.spool.identity();
  dos::Result<dos::FileIdentity> named = dos::identify(kSpoolFile);
  run.spool.close().ignore();  // only read back since: its close loses nothing
  if (made.ok() && named.ok() && *made == *named) dos::remove_file(kSpoolFile).ignore();
}

bool distribute(Run& run, const std::string& request_path) {
  dos::DirectoryLock station_lock;
  if (!lock_station(run, station_lock) ||
      !within_memory(run, kSettingsFile, "read", [&] { return take_settings(run); }) ||
      !within_memory(run, request_path, "read", [&] { return take_request(run, request_path); }) ||
      !take_members(run) || !append_messages(run)) {
    return false;
  }
  remove_spool(run);
  return true;
}

// The last look for a stop request, taken just before the line is made: the line says which
// came, and one that comes after it is dropped with the run, which ends at once anyway.
std::string stop_text(const Run& run) {
  if (!run.stop_hold || !run.stop_hold->requested()) return "";
  return "; a stop request (" + std::string(stop_request_name(run.stop_hold->which())) +
         ") came meanwhile and waited for the run's end";
}

// The status says only whether the copies went, whatever stop request came meanwhile: a BBS
// that took a signal's status for a failure would send every copy again.
int deliver(const std::string& request_path, dos::SystemLog& log) {
  Run run;
  run.report.station = dos::station_directory_for_log();
  run.report.request_path = request_path;
  // Until the mail-in file is held, a stop request ends the run at once (it may wait on a
  // lock or a FIFO for long), with this line: nothing of it is in the mail-in file yet.
  dos::BreakLogLine stopped(log, dos::LogPriority::warning, stopped_line(run.report));
  dos::end_stop_requests_with_line();
  const bool delivered = distribute(run, request_path);
  if (!delivered && !run.report.mail_in_reached && !run.report.mail_in_path.empty()) {
    run.report.mail_in.existed = dos::get_attributes(run.report.mail_in_path).ok();
  }
  // A run that failed before the mail-in file holds requests off too: one line, then its status.
  if (!run.stop_hold) run.stop_hold.emplace();
  const std::string stop = stop_text(run);
  if (delivered) {
    log.write(dos::LogPriority::info, delivered_line(run.report) + stop);
  } else {
    log.write(dos::LogPriority::error, failed_line(run.report, run.failure) + stop);
  }
  if (run.stop_hold) run.stop_hold->hold_to_exit();
  return delivered ? kDelivered : kFailed;
}

int show_banner(std::size_t arguments, dos::SystemLog& log) {
  dos::Console console;
  // The run fails whether or not the banner is shown, and its status says so.
  console.write(kBanner).ignore();
  console.line_end().ignore();
  log.write(dos::LogPriority::error, wrong_command_line(dos::station_directory_for_log(), arguments));
  return kFailed;
}

}  // namespace
}  // namespace distserver

int main(int argc, char* argv[]) {
  dos::open_missing_standard_streams();
  dos::ignore_write_signals();
  try {
    if (auto status = dos::answer_info_request(argc, argv, distserver::kAbout)) return *status;
    dos::SystemLog log("distserver", distserver::kLogFacility);
    std::vector<std::string> args = dos::program_arguments(argc, argv);
    if (args.size() != 1) return distserver::show_banner(args.size(), log);
    return distserver::deliver(args.front(), log);
  } catch (const std::exception&) {
    return distserver::kFailed;
  }
}
