/*
 * Answers a lone --help or --version before a program starts its own work. The request is
 * recognised from the parsed arguments, its text is built whole from the program's ProgramInfo,
 * and one raw write to the console decides the exit status. An empty result tells the caller to go
 * on with its run.
 */
#include "program_info.h"

#include <vector>

#include "command_line.h"
#include "console.h"
#include "error_codes.h"

namespace dos {

// STATION_VERSION and DAILY_SHIFT_PUBLIC_KEY come from the build; the key's values stay with
// the daily shift.
std::string version_text(std::string_view name, bool holds_daily_shift_key) {
  std::string text(name);
  text += " (Orvik station tools) " STATION_VERSION "\n";
  if (!holds_daily_shift_key) return text;
  if (DAILY_SHIFT_PUBLIC_KEY != 0) {
    text += "Built with the public default key of the daily shift: anyone can work out\n"
            "reltak's answers and update's day's password.\n";
  } else {
    text += "Built with the station's own key of the daily shift.\n";
  }
  return text;
}

namespace {

constexpr std::size_t kHelpWidth = 80;

// Words put in lines of at most kHelpWidth characters, each ended by "\n".
std::string wrapped(std::string_view text) {
  std::string lines, line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    // The 1 is the blank that joins the word on: a line of 75 characters takes a word of 4, making
    // 80, but not one of 5. An empty line takes a word of any length, so one longer than 80 stands
    // uncut on its own line.
    if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
      lines.append(line).append("\n");
      line.clear();
    }
    if (!line.empty()) line.push_back(' ');
    line.append(word);
    // Steps over the blank; after the last word this lies past the end of the text and stops the
    // loop.
    at = end + 1;
  }
  if (!line.empty()) lines.append(line).append("\n");
  return lines;
}

}  // namespace

std::string help_text(const ProgramInfo& info) {
  std::string text = "Usage: ";
  text += info.usage;
  text += "\n       ";
  text += info.name;
  text += " --help | --version\n";
  text += info.purpose;
  if (info.failures_logged) {
    // Only this sentence is wrapped, as its length depends on the name and the log facility; the
    // purpose comes with its line ends.
    text += wrapped("It writes nothing on the console when a run fails: " +
                    failure_whereabouts(info.name, *info.failures_logged) + ".");
  }
  text += "A file really named --help or --version is given as ./--help or ./--version.\n";
  text += manual_line(info.name);
  return text;
}

std::optional<int> answer_info_request(int argc, char* argv[], const ProgramInfo& info) {
  const std::vector<std::string> args = program_arguments(argc, argv);
  // The count is checked first, so "--help x" is left to the program.
  if (args.size() != 1) return std::nullopt;
  std::string text;
  if (args[0] == "--help") {
    text = help_text(info);
  } else if (args[0] == "--version") {
    text = version_text(info.name, info.holds_daily_shift_key);
  } else {
    return std::nullopt;
  }
  return Console().write_raw(text) == kOk ? 0 : 1;
}

}  // namespace dos
