// The local date and time as DOS reports them (seconds are not used).
#pragma once

namespace dos {

struct DateTime {
  unsigned year = 1980;    // four digits
  unsigned month = 1;      // 1 to 12
  unsigned day = 1;        // 1 to 31
  unsigned day_of_week = 2;  // 0 = Sunday
  unsigned hour = 0;
  unsigned minute = 0;
};

DateTime local_now();

}  // namespace dos
