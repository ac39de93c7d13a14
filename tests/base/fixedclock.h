// A fixed wall clock for tests of the date and time texts.
#pragma once

#include <ctime>

#include "base/numfmt.h"
#include "basefakes.h"
#include "platform/clock.h"
#include "basefakes.h"

namespace dunrik {

// Sets wallclock to the given local time; tests reset it (resetwallclock()).
inline void setfixedclock(int year, int month, int day, int hour, int minute, int second)
{
  std::time_t t = localtimet(year, month, day, hour, minute, second);
  setwallclock([t] { return t; });
}

}  // namespace dunrik
