// A fixed wall clock for tests of the date and time texts.
#pragma once

#include <ctime>

#include "base/numfmt.h"

namespace dunrik {

// Sets wallclock to the given local time; tests reset it to nullptr.
inline void setfixedclock(int year, int month, int day, int hour, int minute, int second)
{
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  wallclock.install([t] { return t; });
}

}  // namespace dunrik
