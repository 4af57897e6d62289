/*
 * Copies GetLocalTime's fields unshifted, since SYSTEMTIME already has full years, months from 1
 * and Sunday as 0.
 */
#include "clock.h"

#include <windows.h>

namespace dos {

DateTime local_now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  DateTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.day_of_week = local.wDayOfWeek;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  return t;
}

}  // namespace dos
