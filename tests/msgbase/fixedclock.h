// A wall clock standing still at a given local time, for tests of dates
// taken from "now". The test puts wallclock back (nullptr) afterwards.
#pragma once

#include <ctime>

#include "base/numfmt.h"

namespace dunrik {

inline void fixclock(int year, int month, int day, int hour, int minute)
{
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  wallclock = [t] { return t; };
}

}  // namespace dunrik
