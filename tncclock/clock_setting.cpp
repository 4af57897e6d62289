#include "clock_setting.h"

#include <algorithm>
#include <optional>

#include "dos/error_report.h"
#include "dos/number_text.h"
#include "messages.h"
#include "serial_line.h"

namespace tncclock {
namespace {

constexpr int kExitStatus = 0;

struct ClockRun {
  dos::Console& console;
  std::string port_text;
  SerialLine line;
};

std::string two_digits(unsigned value) {
  std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

// The bell and a message, then the port text as it was typed; no line end.
void refuse(ClockRun& run, std::string_view message) {
  dos::must(run.console.write(std::string(1, dos::kBell) + std::string(message)));
  dos::must(run.console.write_raw(run.port_text));
}

void announce(ClockRun& run, std::string_view message, std::string_view credit) {
  dos::must(run.console.clear_screen());
  dos::must(run.console.write(message));
  dos::must(run.console.write_raw(run.port_text));
  dos::must(run.console.write(credit));
  dos::must(run.console.line_end());
}

void send_carriage_return(SerialLine& line) {
  line.line_character = kCarriageReturn;
  line.send_character(line.line_character);
}

// The line character holds the carriage return just sent, so only a ":" that arrives ends the
// wait; everything else is dropped. No time limit, as on the BIOS, but blocked in the host.
void wait_for_prompt(SerialLine& line) {
  while (line.line_character != kPromptCharacter) {
    line.wait_for_character();
    line.receive_if_ready();
  }
}

void send_daytime(SerialLine& line) {
  std::string command = std::string(kDaytimeCommand) + date_time_stamp(dos::local_now());
  command.resize(std::min(command.size(), kCommandLineMax));
  for (char c : command) line.send_character(c);
}

// The dialogue with the TNC2, from the switch-on request to the closing carriage return.
void talk_to_tnc(ClockRun& run) {
  announce(run, kSwitchOnRequest, "");
  run.line.receive_if_ready();  // whatever waited from before the run is dropped
  send_carriage_return(run.line);
  wait_for_prompt(run.line);
  send_carriage_return(run.line);
  send_daytime(run.line);
  run.line.receive_if_ready();
  send_carriage_return(run.line);
  announce(run, kDoneMessage, kCredit);
}

}  // namespace

std::string argument_text(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word;
  text.resize(std::min(text.size(), kArgumentTextMax));
  return text;
}

std::int32_t convert_number(std::string_view text) { return dos::number_value(text).value_or(0); }

std::int16_t low_word(std::int32_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }

std::string date_time_stamp(const dos::DateTime& now) {
  std::string year = std::to_string(now.year);
  std::string stamp = year.size() > 2 ? year.substr(2, 2) : "";
  return stamp + two_digits(now.month) + two_digits(now.day) + two_digits(now.hour) + two_digits(now.minute);
}

int set_tnc_clock(const std::vector<std::string>& words, dos::Console& console) {
  ClockRun run{console, "", {}};
  std::string text = argument_text(words);
  std::size_t comma = text.find(',');
  if (comma == std::string::npos) {
    refuse(run, kParameterMessage);
    return kExitStatus;
  }
  run.port_text = text.substr(0, std::min(comma, kPortTextMax));
  std::int16_t speed = low_word(convert_number(text.substr(comma + 1)));
  std::int16_t port = low_word(convert_number(run.port_text));
  if (port < 1 || port > 2) {
    refuse(run, kPortMessage);
    return kExitStatus;
  }
  run.line.port_number = static_cast<std::int16_t>(port - 1);
  std::optional<std::uint8_t> parameter_byte = parameter_byte_for(speed);
  if (!parameter_byte) {
    refuse(run, kSpeedMessage);
    return kExitStatus;
  }
  // The BIOS took every initialisation; a host without the device must not leave the user
  // waiting on a line that is not there.
  if (!run.line.initialise_port(*parameter_byte)) {
    refuse(run, kPortMessage);
    return kExitStatus;
  }
  talk_to_tnc(run);
  return kExitStatus;
}

}  // namespace tncclock
