// tncclock PORT,SPEED: sets the TNC2's date and time from the PC's clock.
#include "clock_setting.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_report.h"
#include "dos/system_log.h"

int main(int argc, char* argv[]) {
  return dos::run_program([&] {
    dos::Console console;
    dos::SystemLog log("tncclock", dos::LogFacility::user);
    return tncclock::set_tnc_clock(dos::command_words(argc, argv), console, log);
  });
}
