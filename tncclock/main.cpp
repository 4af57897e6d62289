// tncclock PORT,SPEED: sets the TNC2's date and time from the PC's clock.
#include "clock_setting.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_report.h"

int main(int argc, char* argv[]) {
  return dos::run_program([&] {
    dos::Console console;
    return tncclock::set_tnc_clock(dos::command_words(argc, argv), console);
  });
}
