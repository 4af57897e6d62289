#include "clock_setting.h"

#include <algorithm>
#include <optional>

#include "dos/break_log_line.h"
#include "dos/error_report.h"
#include "dos/number_text.h"
#include "dos/station_directory.h"
#include "messages.h"
#include "needs.h"
#include "serial_line.h"

namespace tncclock {
namespace {

constexpr int kExitStatus = 0;

struct ClockRun {
  dos::Console& console;
  dos::SystemLog& log;
  std::string station;  // the directory the run was started in, which the log names
  std::string port_text;
  SerialLine line;
  std::string place;  // the port, its device and the speed, as the log names them once known
};

std::string two_digits(unsigned value) {
  std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

std::string quoted(std::string_view text) { return std::string("\"").append(text).append("\""); }

// "600, 1200, 2400, 4800 or 9600 bit/s": the speeds that have a parameter byte.
std::string line_speeds() {
  std::string text;
  for (std::size_t i = 0; i < kLineSpeeds.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == kLineSpeeds.size() ? " or " : ", ") + std::to_string(kLineSpeeds[i].speed);
  }
  return text + " bit/s";
}

// "7E1 \x85 9600": a frame and a speed as the console shows them.
std::string shown_settings(const dos::LineSettings& settings) {
  return dos::frame_text(settings) + std::string(kKeptSettingsAt) + std::to_string(settings.speed);
}

// What goes before the port message when the port kept other settings than those asked.
std::string kept_settings_message(const dos::LineSettings& kept, const dos::LineSettings& asked) {
  return std::string(kKeptSettingsStart) + shown_settings(kept) + std::string(kKeptSettingsInstead) +
         shown_settings(asked) + std::string(kKeptSettingsEnd);
}

// A log line's text, after the port, its device and the speed once they are known, and the
// station directory: two stations on one host are told apart by it.
std::string placed(const ClockRun& run, const std::string& what) {
  return dos::in_station_directory(run.place, run.station) + ": " + what;
}

void log_line(ClockRun& run, dos::LogPriority priority, const std::string& what) {
  run.log.write(priority, placed(run, what));
}

// Logs why, then writes the bell and a message and the port text as it was typed; no line end.
void refuse(ClockRun& run, std::string_view message, const std::string& why,
            dos::LogPriority priority = dos::LogPriority::warning) {
  log_line(run, priority, "refused: " + why);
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

// Returns the command line as it was sent.
std::string send_daytime(SerialLine& line) {
  std::string command = std::string(kDaytimeCommand) + date_time_stamp(dos::local_now());
  command.resize(std::min(command.size(), kCommandLineMax));
  for (char c : command) line.send_character(c);
  return command;
}

// The wait for the TNC2, from the switch-on request to its prompt. A break ends the process
// at once, so its line is made ready before anything of the wait is shown or sent.
void wait_for_tnc(ClockRun& run) {
  dos::BreakLogLine on_break(run.log, dos::LogPriority::warning,
                             placed(run, "ended by a break while waiting for the TNC2's prompt; nothing sent"));
  announce(run, kSwitchOnRequest, "");
  run.line.receive_if_ready();  // whatever waited from before the run is dropped
  send_carriage_return(run.line);
  wait_for_prompt(run.line);
}

// The dialogue with the TNC2, from the switch-on request to the closing carriage return.
void talk_to_tnc(ClockRun& run) {
  wait_for_tnc(run);
  send_carriage_return(run.line);
  std::string command = send_daytime(run.line);
  run.line.receive_if_ready();
  send_carriage_return(run.line);
  log_line(run, dos::LogPriority::info, "DAYTIME command sent: " + command);
  announce(run, kDoneMessage, kCredit);
}

// The checks of the port and the speed, in the order the user's text is read, then the
// dialogue; each refusal ends the run before anything goes to the line.
void set_clock(ClockRun& run, const std::vector<std::string>& words) {
  std::string text = argument_text(words);
  std::size_t comma = text.find(',');
  if (comma == std::string::npos) {
    refuse(run, kParameterMessage, "no comma between the port and the speed in " + quoted(text));
    return;
  }
  run.port_text = text.substr(0, std::min(comma, kPortTextMax));
  std::string speed_text = text.substr(comma + 1);
  std::int16_t speed = low_word(convert_number(speed_text));
  std::int16_t port = low_word(convert_number(run.port_text));
  if (port < 1 || port > 2) {
    refuse(run, kPortMessage, "port " + quoted(run.port_text) + " is neither 1 nor 2");
    return;
  }
  run.line.port_number = static_cast<std::int16_t>(port - 1);
  run.place = "COM" + std::to_string(port) + " (" + dos::port_device(run.line.port_number) + ")";
  std::optional<std::uint8_t> parameter_byte = parameter_byte_for(speed);
  if (!parameter_byte) {
    refuse(run, kSpeedMessage, "speed " + quoted(speed_text) + " is not " + line_speeds());
    return;
  }
  run.place += " at " + std::to_string(speed) + " bit/s";
  // The BIOS took every initialisation; a host without the device must not leave the user
  // waiting on a line that is not there, nor a TNC2 be sent a command in a frame it cannot read.
  if (dos::Status error = run.line.initialise_port(*parameter_byte)) {
    std::string message(kPortMessage);
    if (error == dos::kInvalidData) {
      message = kept_settings_message(run.line.held.settings, decode_parameter_byte(*parameter_byte)) + message;
    }
    refuse(run, message,
           std::string(kPortStep.subject) + " does not " + std::string(kPortStep.operation) +
               " as a serial line: " + dos::failure_text(error),
           dos::LogPriority::error);
    return;
  }
  talk_to_tnc(run);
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

int set_tnc_clock(const std::vector<std::string>& words, dos::Console& console, dos::SystemLog& log) {
  ClockRun run{console, log, dos::station_directory_for_log(), "", {}, ""};
  try {
    set_clock(run, words);
  } catch (const dos::RuntimeError& error) {
    log_line(run, dos::LogPriority::error, "ended by the run-time error report: " + std::to_string(error.code) +
                                               " at " + error.place + (error.failure.empty() ? "" : ": " + error.failure));
    throw;
  }
  return kExitStatus;
}

}  // namespace tncclock
