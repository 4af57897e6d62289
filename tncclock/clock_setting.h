// One run of tncclock: the checks of the COM port and the line speed, the wait for the
// TNC2's command prompt, and its DAYTIME command with the PC's date and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/system_log.h"

namespace tncclock {

inline constexpr std::size_t kArgumentTextMax = 80;
inline constexpr std::size_t kPortTextMax = 3;
inline constexpr std::size_t kCommandLineMax = 15;

inline constexpr char kCarriageReturn = 13;
inline constexpr char kPromptCharacter = ':';
inline constexpr std::string_view kDaytimeCommand = "DA ";

// The words of the command line joined with nothing between them, cut after 80 characters.
std::string argument_text(const std::vector<std::string>& words);

// An optional sign, then decimal digits or "$" and hexadecimal digits, within 32 bits;
// 0 for anything else.
std::int32_t convert_number(std::string_view text);
// The port number and the speed are the low 16 bits of a converted number, signed.
std::int16_t low_word(std::int32_t value);

// YYMMDDhhmm: the year's third and fourth characters, then month, day, hour and minute with
// two digits each.
std::string date_time_stamp(const dos::DateTime& now);

// The whole run, with its line in the system log; returns the exit status, 0 on every path
// of its own.
int set_tnc_clock(const std::vector<std::string>& words, dos::Console& console, dos::SystemLog& log);

}  // namespace tncclock
