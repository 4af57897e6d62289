// tncclock PORT,SPEED: sets the TNC2's date and time from the PC's clock.
#include "clock_setting.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/error_report.h"
#include "dos/program_info.h"
#include "dos/standard_streams.h"
#include "dos/system_log.h"

namespace {

constexpr dos::ProgramInfo kAbout{
    "tncclock", "tncclock PORT,SPEED",
    "Sets the date and time of the TNC2 on COM port PORT (1 or 2) from this machine's\n"
    "clock, at SPEED bit/s (600, 1200, 2400, 4800 or 9600; 7 data bits, even parity):\n"
    "it asks for the TNC2 to be switched on and waits for its prompt. TNCCLOCK_COM1\n"
    "and TNCCLOCK_COM2 name other devices for the two ports.\n"};

}  // namespace

// An information request is answered before the console and the log exist, so it leaves no log
// line.
int main(int argc, char* argv[]) {
  dos::open_missing_standard_streams();
  if (auto status = dos::answer_info_request(argc, argv, kAbout)) return *status;
  return dos::run_program([&] {
    dos::Console console;
    dos::SystemLog log("tncclock", dos::LogFacility::user);
    // A refused port or speed also returns 0, so the exit status does not tell it from success. A
    // run-time error is logged inside and thrown on, leaving this lambda as an exception.
    return tncclock::set_tnc_clock(dos::command_words(argc, argv), console, log);
  });
}
