/*
 * Takes the local time from the C library and shifts its fields to DOS ranges: tm_year 126 becomes
 * 2026, tm_mon 0 becomes month 1.
 */
#include "clock.h"

#include <ctime>

namespace dos {

DateTime local_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DateTime t;
  t.year = static_cast<unsigned>(local.tm_year + 1900);
  t.month = static_cast<unsigned>(local.tm_mon + 1);
  t.day = static_cast<unsigned>(local.tm_mday);
  t.day_of_week = static_cast<unsigned>(local.tm_wday);
  t.hour = static_cast<unsigned>(local.tm_hour);
  t.minute = static_cast<unsigned>(local.tm_min);
  return t;
}

}  // namespace dos
