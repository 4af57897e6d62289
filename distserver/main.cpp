// distserver: the BBS's distribution server. Started with the path of a message addressed to
// a distribution list, it appends one copy for every member of the list and an
// acknowledgement to the sender to the BBS's mail-in file.
#include <exception>
#include <string>
#include <vector>

#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_codes.h"
#include "dos/error_report.h"
#include "dos/files.h"
#include "mail_in.h"
#include "mail_in_file.h"
#include "member_list.h"
#include "request.h"
#include "settings.h"
#include "station.h"

namespace distserver {
namespace {

constexpr std::string_view kBanner =
    "DISTSERVER - distribution server of the Orvik BBS. Usage: distserver <request message>";

struct Run {
  Settings settings;
  Request request;
  std::vector<std::string> members;
};

// One run at a time in a station directory: the lock on INIT.SRV, held through a handle of
// its own until the run ends, comes before any file is made.
bool lock_station(dos::File& lock) {
  return lock.open(kSettingsFile, dos::OpenMode::read) == dos::kOk && lock.lock() == dos::kOk;
}

bool take_settings(Run& run) {
  dos::File file;
  return file.open(kSettingsFile, dos::OpenMode::read) == dos::kOk &&
         read_settings(file, run.settings);
}

bool append_copies(const Run& run, MailInFile& mail_in) {
  for (const std::string& member : run.members) {
    if (same_call(member, run.request.sender)) continue;
    if (!append_copy(mail_in, member, run.settings.bbs_call, run.request)) return false;
  }
  return true;
}

bool append_acknowledgement(const Run& run, MailInFile& mail_in) {
  mail_in.write(acknowledgement(run.request, run.settings.bbs_call, run.members));
  return mail_in.end_message();
}

int distribute(const std::string& request_path) {
  dos::File station_lock;
  if (!lock_station(station_lock)) return kFailed;
  Run run;
  if (!take_settings(run)) return kFailed;
  if (!spool_request(request_path, run.request)) return kFailed;
  if (!read_member_list(run.request.list_name, run.members)) return kFailed;
  MailInFile mail_in;
  if (!mail_in.open(run.settings.mail_in_path)) return kFailed;
  if (!append_copies(run, mail_in)) return kFailed;
  if (!append_acknowledgement(run, mail_in)) return kFailed;
  if (!mail_in.commit()) return kFailed;
  // A spool file that stays behind is harmless: the next run empties it.
  dos::remove_file(kSpoolFile);
  return kDelivered;
}

int show_banner() {
  dos::Console console;
  console.write(kBanner);
  console.line_end();
  return kFailed;
}

}  // namespace
}  // namespace distserver

int main(int argc, char* argv[]) {
  dos::ignore_write_signals();
  try {
    std::vector<std::string> args = dos::program_arguments(argc, argv);
    if (args.size() != 1) return distserver::show_banner();
    return distserver::distribute(args.front());
  } catch (const std::exception&) {
    return distserver::kFailed;
  }
}
