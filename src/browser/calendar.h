// The month calendar (Alt+K and the menu): a small box that pages through
// months and years 1 to 3000, with Sundays, the nationwide holidays and the
// user's own dates from "FEIERTAG.DAT" highlighted and today inverse.
// The date arithmetic is exposed for the tests; the box keeps no state
// after it closes.
#pragma once

#include <string>
#include <vector>

#include "base/calendar.h"
#include "ui/keys.h"

namespace dunrik {

// Weekday of the first day of month mm (1..12) in year jj, 1 = Monday ..
// 7 = Sunday; the Julian calendar before October 1582.
int calfirstday(int mm, int jj);
// Days of month mm in year jj (February by the Julian rule up to 1582).
int calmonthdays(int mm, int jj);

// One day of the grid: its number, weekday (1 = Monday .. 7 = Sunday) and
// grid row (0 = the first week). October 1582 leaves out the 5th to 14th.
struct CalDay {
  int day = 0;
  int weekday = 0;
  int week = 0;
};
std::vector<CalDay> calgrid(int mm, int jj);

// The first 50 dates of a holiday file (day in characters 1-2, month 4-5,
// two-digit year from 7: below 80 is 20yy, else 19yy); empty lines and
// lines starting with "#" are skipped. A missing file gives none.
std::vector<fdate> readfeier(const std::string& fn);

// Whether day d of the shown month stands highlighted: a Sunday, or after
// 1990 a nationwide holiday (with the setting "Feiertage=") or a date of
// the holiday file.
bool calhighlight(const fdate& d, int weekday, const std::vector<fdate>& feier);

// A mouse pseudo key turned into a calendar key by the cell (x, y) under
// the pointer; other keys come back unchanged.
taste calmouse(const taste& t, int x, int y);

// The calendar box; a call while it is open returns at once.
void kalender();
extern bool cal_active;

}  // namespace dunrik
