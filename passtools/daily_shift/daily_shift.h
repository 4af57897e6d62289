// The daily shift: turns the first line of a password file into the day's shifted line, the
// same for reltak and update on the same day.
#pragma once

#include <cstdint>
#include <string>

#include "dos/clock.h"

namespace daily_shift {

// The values that define the shift; a station builds both programs with the same ones.
struct Key {
  std::uint16_t date_constant = 0;
  std::uint8_t lowest_code = 0;
  std::uint8_t highest_code = 0;
};

// The key this build was configured with.
Key station_key();

// True when the build has the public default key, which anyone can look up, rather than a
// key of the station's own: what a station check may say without handing out the values.
bool uses_public_key();

// Year minus the date constant, minus month, day of the week and day of the month, in
// unsigned 16-bit arithmetic.
std::uint16_t day_offset(const dos::DateTime& date, std::uint16_t date_constant);

// Shifts every character of `text` by the offset of `date`, bringing each sum back into the
// key's range.
void shift(std::string& text, const dos::DateTime& date, const Key& key);

// The shift for today, with the station's key: reads the clock once per call.
void shift_today(std::string& text);

}  // namespace daily_shift
