#include "daily_shift.h"

namespace daily_shift {

std::uint16_t day_offset(const dos::DateTime& date, std::uint16_t date_constant) {
  auto part = [](unsigned value) { return static_cast<std::uint16_t>(value); };
  return static_cast<std::uint16_t>(part(date.year) - date_constant - part(date.month) -
                                    part(date.day_of_week) - part(date.day));
}

void shift(std::string& text, const dos::DateTime& date, const Key& key) {
  const std::int32_t offset = day_offset(date, key.date_constant);
  const std::int32_t lowest = key.lowest_code;
  const std::int32_t highest = key.highest_code;
  const std::int32_t step = highest - lowest + 1;
  for (char& c : text) {
    std::int32_t sum = static_cast<unsigned char>(c) + offset;
    // Repeated subtraction of the step, in one division: a sum at or below the highest
    // code is kept as it is.
    if (sum > highest) sum = lowest + (sum - lowest) % step;
    c = static_cast<char>(sum & 0xFF);
  }
}

void shift_today(std::string& text) { shift(text, dos::local_now(), station_key()); }

}  // namespace daily_shift
