// A fixed wall clock for tests of the date and time texts.
#pragma once

#include <ctime>

#include "base/numfmt.h"
#include "platform/clock.h"

namespace dunrik {

// Sets wallclock to the given local time; tests reset it (wallclock.reset()).
inline void setfixedclock(int year, int month, int day, int hour, int minute, int second)
{
  std::time_t t = localtimet(year, month, day, hour, minute, second);
  wallclock.install([t] { return t; });
}

}  // namespace dunrik
