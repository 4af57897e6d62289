#include "daily_shift.h"
#include "station_key_values.h"

namespace daily_shift {

// The values come from the build settings, checked when the build was configured.
Key station_key() {
  return Key{DAILY_SHIFT_DATE_CONSTANT, DAILY_SHIFT_LOWEST_CODE, DAILY_SHIFT_HIGHEST_CODE};
}

bool uses_public_key() { return DAILY_SHIFT_PUBLIC_KEY != 0; }

}  // namespace daily_shift
