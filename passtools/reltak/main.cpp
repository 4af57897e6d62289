// reltak: answers a five-position challenge with the characters at those positions of the
// day's shifted first line of a password file.

#include <string>
#include <vector>

#include "challenge.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_codes.h"
#include "dos/error_report.h"
#include "dos/files.h"
#include "messages.h"
#include "passtools/common/bounded_text.h"
#include "passtools/common/console_line.h"
#include "passtools/common/password_line.h"
#include "passtools/daily_shift/daily_shift.h"

namespace {

using passtools::write_line;

int refuse_syntax(dos::Console& console) {
  write_line(console, reltak::kCredit);
  write_line(console, reltak::kUsage);
  return 1;
}

int refuse_unknown_file(dos::Console& console, const std::string& name) {
  dos::must(console.write_raw(name));  // as it came from the command line
  write_line(console, reltak::kUnknown);
  return 1;
}

void print_answer(dos::Console& console, const std::string& answer) {
  dos::must(console.line_end());
  write_line(console, reltak::kAnswerTitle);
  dos::must(console.write(answer));  // no line end after the answer
}

int run(const std::vector<std::string>& words) {
  dos::Console console;
  if (words.size() != 2) return refuse_syntax(console);
  const std::string name = passtools::cut(words[0], passtools::kFileNameMax);
  const std::string challenge = passtools::cut(words[1], reltak::kChallengeLength);
  if (challenge.size() < reltak::kChallengeLength) return refuse_syntax(console);

  const auto positions = reltak::challenge_positions(challenge);
  if (!positions) {
    write_line(console, reltak::kNotNumeric);
    return 1;
  }

  dos::File file;
  if (file.open(name, dos::OpenMode::read) != dos::kOk) return refuse_unknown_file(console, name);
  std::string line = passtools::read_line_and_close(file);

  daily_shift::shift_today(line);
  print_answer(console, reltak::answer(line, *positions));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  return dos::run_program([&] { return run(dos::command_words(argc, argv)); });
}
