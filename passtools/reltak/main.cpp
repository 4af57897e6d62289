// reltak: answers a five-position challenge with the characters at those positions of the
// day's shifted first line of a password file.

#include <string>
#include <string_view>
#include <vector>

#include "challenge.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_codes.h"
#include "dos/error_report.h"
#include "dos/files.h"
#include "dos/program_info.h"
#include "dos/standard_streams.h"
#include "dos/system_log.h"
#include "messages.h"
#include "passtools/common/bounded_text.h"
#include "passtools/common/console_line.h"
#include "passtools/common/password_line.h"
#include "passtools/common/run_log.h"
#include "passtools/daily_shift/daily_shift.h"

namespace {

using dos::LogPriority;
using passtools::write_line;

constexpr dos::ProgramInfo kAbout{
    "reltak", "reltak PASSWORD_FILE CHALLENGE",
    "Answers a five-position challenge: prints the characters at the positions that\n"
    "the ten characters of CHALLENGE name (five pairs: 03, +3, $A) of today's\n"
    "shifted first line of PASSWORD_FILE.\n",
    true};

int refuse_syntax(dos::Console& console, passtools::RunLog& log, std::string_view why) {
  // The words are not logged: in a wrong command line any of them may be the challenge.
  log.outcome(LogPriority::warning, "not answered: " + std::string(why));
  write_line(console, reltak::kCredit);
  write_line(console, reltak::kUsage);
  return 1;
}

int refuse_unknown_file(dos::Console& console, passtools::RunLog& log, const std::string& name,
                        const dos::Status& failure) {
  log.outcome(LogPriority::error, "not answered: the file does not open", dos::failure_text(failure));
  dos::must(console.write_raw(name));  // as it came from the command line
  write_line(console, reltak::kUnknown);
  return 1;
}

// The password file as the log names it: given the arguments swapped, the file name is the
// challenge, which no log line may hold.
std::string logged_file_name(const std::string& name) {
  if (!reltak::could_be_challenge(name)) return name;
  return "a file name of " + std::to_string(name.size()) + " characters";
}

void print_answer(dos::Console& console, const std::string& answer) {
  dos::must(console.line_end());
  write_line(console, reltak::kAnswerTitle);
  dos::must(console.write(answer));  // no line end after the answer
}

int run(const std::vector<std::string>& words, passtools::RunLog& log) {
  dos::Console console;
  log.about("challenge");
  if (words.size() != 2) {
    const std::string count = std::to_string(words.size()) + (words.size() == 1 ? " word" : " words");
    return refuse_syntax(console, log, "a command line of " + count + ", not 2");
  }
  const std::string name = passtools::cut(words[0], passtools::kFileNameMax);
  const std::string challenge = passtools::cut(words[1], reltak::kChallengeLength);
  if (challenge.size() < reltak::kChallengeLength) {
    return refuse_syntax(console, log, "a challenge shorter than " +
                                           std::to_string(reltak::kChallengeLength) + " characters");
  }
  log.about("challenge from " + logged_file_name(name));

  const auto positions = reltak::challenge_positions(challenge);
  if (!positions) {
    log.outcome(LogPriority::warning, "not answered: a pair of the challenge is not a number");
    write_line(console, reltak::kNotNumeric);
    return 1;
  }

  dos::File file;
  if (dos::Status error = file.open(name, dos::OpenMode::read)) return refuse_unknown_file(console, log, name, error);
  std::string line = passtools::read_line_and_close(file);

  daily_shift::shift_today(line);
  print_answer(console, reltak::answer(line, *positions));
  log.outcome(LogPriority::info, "answered");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  dos::open_missing_standard_streams();
  if (auto status = dos::answer_info_request(argc, argv, kAbout)) return *status;
  return passtools::run_logged("reltak", [&](passtools::RunLog& log) {
    return run(dos::command_words(argc, argv), log);
  });
}
