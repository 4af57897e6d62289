// stationcheck: checks a station's setup as distserver, tncclock, reltak and update will find
// it, before the BBS finds out, and changes nothing.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/directory.h"
#include "dos/host_user.h"
#include "dos/program_info.h"
#include "dos/standard_streams.h"
#include "dos/station_directory.h"
#include "dos/system_log.h"
#include "finding.h"
#include "printable.h"
#include "station_check.h"

namespace stationcheck {
namespace {

constexpr int kNoError = 0;
constexpr int kError = 1;
constexpr int kWrongCommandLine = 2;

constexpr std::string_view kUsage =
    "Usage: stationcheck [--quiet] [--user NAME] [DIRECTORY [REQUEST.MSG...]]\n"
    "       stationcheck --help | --version\n"
    "Checks the Orvik station in DIRECTORY (default: the current directory) as its\n"
    "programs will find it: INIT.SRV, the mail-in file, the list files, file.tem, the\n"
    "password files, COM1 and COM2, and the room left on the disks. Each REQUEST.MSG\n"
    "is read as distserver would read it: the list it addresses, its sender, its\n"
    "route lines. Opens every file for reading only and changes nothing. --user NAME\n"
    "judges the station by the rights of user NAME and its groups, in a child process\n"
    "that has become that user (root only); by default, by the rights of whoever runs\n"
    "it. --quiet (-q) prints only warnings and errors, nothing on a clean station.\n"
    "Exit status: 0 when nothing is an error, 1 when something is, 2 on a wrong\n"
    "command line.\n";

// What the operator asked for.
struct Request {
  std::string directory;              // empty: the current directory
  std::vector<std::string> messages;  // request messages, as paths from where the check started
  bool quiet = false;
};

// The report on standard output: one line each, shown as the terminal can show it.
class Report {
 public:
  void line(std::string_view cp437) {
    keep(console_.write(printable(cp437, console_.converts())));
    keep(console_.write_raw("\n"));
  }
  // Text of the program's own, its line ends as they stand.
  void text(std::string_view ascii) { keep(console_.write_raw(ascii)); }
  // A report that did not reach its reader (a full disk, a closed pipe) is no clean bill.
  bool lost() const { return !written_.ok(); }

 private:
  void keep(dos::Status written) {
    if (written_.ok()) written_ = std::move(written);
  }

  dos::Console console_;
  dos::Status written_;
};

// Help or the version: the whole output, which has failed when it did not get out.
int say(std::string_view ascii) {
  Report report;
  report.text(ascii);
  return report.lost() ? kError : kNoError;
}

int wrong_command_line(std::string_view why) {
  std::fprintf(stderr, "stationcheck: %.*s\n%.*s", static_cast<int>(why.size()), why.data(),
               static_cast<int>(kUsage.size()), kUsage.data());
  return kWrongCommandLine;
}

void log_summary(const std::string& directory, const Findings& findings) {
  dos::SystemLog log("stationcheck", dos::LogFacility::user);
  dos::LogPriority priority = findings.count(Level::error) > 0     ? dos::LogPriority::error
                              : findings.count(Level::warning) > 0 ? dos::LogPriority::warning
                                                                   : dos::LogPriority::info;
  log.write(priority, "checked " + directory + ": " + counts_text(findings));
}

int check(const Request& asked, bool user_named) {
  Report report;
  const dos::Status entered = asked.directory.empty() ? dos::Status() : dos::enter_directory(asked.directory);
  if (entered) {
    report.line(finding_line(
        {Level::error, asked.directory, 0, "not a directory that can be entered (" + error_words(entered) + ")"}));
    return kError;
  }
  const std::string here = dos::station_directory_for_log();
  const dos::HostUser user = dos::current_user();
  if (!asked.quiet) report.line(station_heading(here, user));
  Findings findings = check_station(user, user_named, asked.messages);
  for (const Finding& finding : findings.all()) {
    if (!asked.quiet || finding.level != Level::ok) report.line(finding_line(finding));
  }
  if (!asked.quiet) report.line(counts_text(findings));
  log_summary(here, findings);
  return findings.count(Level::error) > 0 || report.lost() ? kError : kNoError;
}

// A request's path as distserver, started in the station directory, would be given it.
std::string from_station(const std::string& path, const std::string& directory) {
  const dos::Result<std::string> absolute = dos::full_path(path);
  if (!absolute.ok()) return path;
  const dos::Result<std::string> station = dos::full_path(directory.empty() ? "." : directory);
  if (!station.ok()) return *absolute;
  const std::string& inside = *station;
  const bool separated = inside.ends_with('/') || inside.ends_with('\\');
  const std::size_t start = inside.size() + (separated ? 0 : 1);
  const bool within = absolute->size() > start && absolute->starts_with(inside) &&
                      (separated || (*absolute)[inside.size()] == '/' || (*absolute)[inside.size()] == '\\');
  return within ? absolute->substr(start) : *absolute;
}

int run(std::vector<std::string> args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    return say(std::string(kUsage) + dos::manual_line("stationcheck"));
  }
  if (args.size() == 1 && args[0] == "--version") {
    return say(dos::version_text("stationcheck", true));
  }
  std::string user;
  if (auto named = std::ranges::find(args, "--user"); named != args.end()) {
    if (named + 1 == args.end()) return wrong_command_line("--user needs a user's name");
    user = *(named + 1);
    args.erase(named, named + 2);
  }
  Request asked;
  for (std::string_view quiet : {"--quiet", "-q"}) {
    if (auto named = std::ranges::find(args, quiet); named != args.end()) {
      asked.quiet = true;
      args.erase(named);
    }
  }
  // With more words, the first is the directory as written, as a word would be.
  if (args.size() == 1 && args[0].starts_with('-')) return wrong_command_line("unknown option " + args[0]);
  if (!args.empty()) asked.directory = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) asked.messages.push_back(from_station(args[i], asked.directory));
  if (user.empty()) return check(asked, false);
  std::string why;
  int status = dos::run_as_user(user, [&] { return check(asked, true); }, why);
  return status >= 0 ? status : wrong_command_line(why);
}

}  // namespace
}  // namespace stationcheck

int main(int argc, char* argv[]) {
  dos::open_missing_standard_streams();
  try {
    return stationcheck::run(dos::program_arguments(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stationcheck: %s\n", error.what());
    return 1;
  }
}
