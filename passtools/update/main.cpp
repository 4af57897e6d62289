// update: writes the day's shifted copy of a password file's first line to a destination,
// which then bears the source's date and time and is hidden.

#include <string>
#include <vector>

#include "default_names.h"
#include "destination.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_report.h"
#include "dos/files.h"
#include "messages.h"
#include "passtools/common/bounded_text.h"
#include "passtools/common/console_line.h"
#include "passtools/daily_shift/daily_shift.h"
#include "source.h"

namespace {

using passtools::write_line;

void print_usage(dos::Console& console) {
  write_line(console, update::kCredit);
  write_line(console, update::kUsage);
}

int refuse(dos::Console& console) {
  write_line(console, update::kNotFound);
  return 1;
}

std::string name_from(const std::vector<std::string>& words, std::size_t index,
                      std::string (*default_name)()) {
  return words.empty() ? default_name() : passtools::cut(words[index], passtools::kFileNameMax);
}

int run(const std::vector<std::string>& words) {
  dos::Console console;
  // Without arguments the usage line is only a reminder: the run goes on with the defaults.
  if (words.empty()) print_usage(console);

  auto source = update::read_source(name_from(words, 0, update::default_source_name));
  if (!source) return refuse(console);
  daily_shift::shift_today(source->line);

  // One name alone says nothing of where the copy goes: nothing is written, changed or hidden.
  if (words.size() == 1) {
    print_usage(console);
    return 1;
  }
  const std::string destination = name_from(words, 1, update::default_destination_name);

  // Takes a hidden or read-only mark off an existing destination; there is none to change
  // when it does not exist yet.
  dos::set_attributes(destination, dos::kArchive);
  if (!update::write_destination(destination, source->line)) return refuse(console);
  update::give_time(destination, source->time);
  dos::set_attributes(destination, dos::kHidden);  // a failure leaves it visible, no more
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  return dos::run_program([&] { return run(dos::command_words(argc, argv)); });
}
