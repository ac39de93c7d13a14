/*
 * Converts date texts into fdate values, steps or weighs them, and formats the result back into
 * text. Day steps rely on the shared month table: incd and decd set February for the date's year
 * before they read a month length, so each call leaves `monat` changed. The holiday test keeps one
 * year's table and rebuilds it through the Easter calculation and those same day steps when a date
 * of another year arrives.
 */
#include "base/calendar.h"

#include "base/numfmt.h"
#include "base/strings.h"
#include "base/resets.h"

namespace dunrik {

namespace {

// The start state; the language file replaces the names.
constexpr std::array<MonthEntry, 12> startmonths = {{{"Januar", 31},
                                                     {"Februar", 28},
                                                     {"M\x84rz", 31},
                                                     {"April", 30},
                                                     {"Mai", 31},
                                                     {"Juni", 30},
                                                     {"Juli", 31},
                                                     {"August", 31},
                                                     {"September", 30},
                                                     {"Oktober", 31},
                                                     {"November", 30},
                                                     {"Dezember", 31}}};

}  // namespace

std::array<MonthEntry, 12> monat = startmonths;

std::array<HolidayEntry, 9> feiertg;
uint16_t jahr = 0;

namespace {

// The fixed holidays; the movable ones (entries 2, 3, 5 and 6, counted
// from 1) are filled per year.
constexpr std::array<HolidayEntry, 9> fixedholidays = {
    {{1, 1}, {0, 0}, {0, 0}, {1, 5}, {0, 0}, {0, 0}, {3, 10}, {25, 12}, {26, 12}}};

// Runs during static initialization, after `monat`, `feiertg` and `jahr` above it, and puts the
// fixed holidays into the table. initfeiertage writes only the movable entries, so without this
// step the fixed ones would stay 0.0.
const bool initialised = (resetcalendar(), true);

void fixmonth(fdate& d)
{
  if (d.m > 12) d.m = 12;
  if (d.m == 0) d.m = 1;
}

fdate parse(std::string_view d)
{
  fdate r;
  r.t = static_cast<uint8_t>(ival(copystr(d, 1, 2)));
  r.m = static_cast<uint8_t>(ival(copystr(d, 4, 2)));
  r.j = static_cast<uint16_t>(ival(rightstr(d, 4)));
  return r;
}

std::string format(const fdate& d)
{
  return formi(d.t, 2) + "." + formi(d.m, 2) + "." + formi(d.j, 4);
}

// Steps forward from d to the count-th day with weekday wd.
fdate stepto(fdate d, int wd, int count)
{
  // The start day itself never counts, because the step comes before the test.
  while (count > 0) {
    incd(d);
    if (ddow(d) == wd) --count;
  }
  return d;
}

}  // namespace

uint8_t monthdays(uint8_t m, uint16_t year)
{
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

void schalt(uint16_t year) { monat[1].tage = monthdays(2, year); }

void incd(fdate& d)
{
  fixmonth(d);
  schalt(d.j);
  ++d.t;
  if (d.t > monat[d.m - 1].tage) {
    d.t = 1;
    if (++d.m > 12) {
      d.m = 1;
      ++d.j;
    }
  }
}

void decd(fdate& d)
{
  fixmonth(d);
  // February is set for the year before the step. That suffices, since the year changes only on
  // the way into December.
  schalt(d.j);
  // Day 0 is not decremented, as the unsigned field would wrap to 255; it is handled like day 1
  // and leads to the end of the previous month.
  if (d.t > 0) --d.t;
  if (d.t == 0) {
    if (--d.m == 0) {
      d.m = 12;
      --d.j;
    }
    d.t = monat[d.m - 1].tage;
  }
}

std::string nextd(std::string_view d)
{
  fdate f = parse(d);
  incd(f);
  return format(f);
}

std::string prevd(std::string_view d)
{
  fdate f = parse(d);
  decd(f);
  return format(f);
}

int ddow(const fdate& dd)
{
  if (dd.t + dd.m + dd.j == 0) return 1;
  // January and February count as months 13 and 14 of the previous year, which puts the leap day
  // at the year's end. For 1 January 2024, m = 13 and j = 2023 give 34 + 1 + 2528 - 20 + 5 + 1 =
  // 2549, and 2549 % 7 = 1, Monday.
  int32_t m = dd.m, j = dd.j;
  if (m < 3) {
    m += 12;
    j -= 1;
  }
  int32_t n = ((13 * m + 3) / 5 + dd.t + (5 * j) / 4 - j / 100 + j / 400 + 1) % 7;
  return n == 0 ? 7 : n;
}

int dow(std::string_view d)
{
  fdate f;
  f.t = static_cast<uint8_t>(ival(copystr(d, 1, 2)));
  f.m = static_cast<uint8_t>(ival(copystr(d, 4, 2)));
  f.j = static_cast<uint16_t>(ival(copystr(d, 7, 4)));
  return ddow(f);
}

std::string dowst(std::string_view d)
{
  return copystr("MoDiMiDoFrSaSo", (dow(d) - 1) * 2 + 1, 2);
}

bool sommer(std::string_view d, std::string_view z)
{
  int t = ival(copystr(d, 1, 2));
  int m = ival(copystr(d, 4, 2));
  // The weekday of the month's first day gives the last Sunday of a 31-day month, so `last` is
  // used only for March and October. March 2024 began on a Friday: 5 becomes -2, and 29 + 2 = 31.
  // October 2024 began on a Tuesday: 29 - 2 = 27.
  int w = dow("01" + copystr(d, 3, 8));
  if (w > 4) w -= 7;
  int last = 29 - w;
  int hhmm = ival(copystr(z, 1, 2)) * 100 + ival(copystr(z, 4, 2));
  if (m >= 4 && m <= 9) return true;
  if (m == 3) return t > last || (t == last && hhmm > 159);
  if (m == 10) return t < last || (t == last && hhmm < 300);
  return false;
}

fdate easter(uint16_t year)
{
  int mm, nn;
  if (year < 1700) mm = 22, nn = 2;
  else if (year < 1800) mm = 23, nn = 3;
  else if (year < 1900) mm = 23, nn = 4;
  else if (year < 2100) mm = 24, nn = 5;
  else if (year < 2200) mm = 24, nn = 6;
  else mm = 25, nn = 0;
  // For 2024, a = 10, b = 0 and c = 1 give d = 214 % 30 = 4 and e = 33 % 7 = 5, so 22 + 4 + 5 = 31
  // March.
  int a = year % 19, b = year % 4, c = year % 7;
  int d = (19 * a + mm) % 30;
  int e = (2 * b + 4 * c + 6 * d + nn) % 7;
  fdate r;
  r.j = year;
  if (22 + d + e > 31) {
    r.t = static_cast<uint8_t>(d + e - 9);
    r.m = 4;
  } else {
    r.t = static_cast<uint8_t>(22 + d + e);
    r.m = 3;
  }
  // The two exceptions of Gauss's rule, each moving the date one week earlier.
  if (r.m == 4 && r.t == 26) r.t = 19;
  else if (r.m == 4 && r.t == 25 && d == 28 && e == 6 && a > 10) r.t = 18;
  return r;
}

void initfeiertage()
{
  fdate sunday = easter(jahr);
  fdate goodfriday = sunday;
  decd(goodfriday);
  decd(goodfriday);
  fdate monday = sunday;
  incd(monday);
  // The sixth Thursday after Easter Sunday is day 39 after it; the second Monday after that
  // Thursday is day 50.
  fdate ascension = stepto(sunday, 4, 6);
  fdate whitmonday = stepto(ascension, 1, 2);
  feiertg[1] = {goodfriday.t, goodfriday.m};
  feiertg[2] = {monday.t, monday.m};
  feiertg[4] = {ascension.t, ascension.m};
  feiertg[5] = {whitmonday.t, whitmonday.m};
}

bool isfeiertag(const fdate& d)
{
  if (d.j != jahr) {
    // `jahr` must be set first, because initfeiertage reads its year from there.
    jahr = d.j;
    initfeiertage();
  }
  for (const auto& h : feiertg)
    if (h.t == d.t && h.m == d.m) return true;
  return false;
}

void resetcalendar()
{
  monat = startmonths;
  feiertg = fixedholidays;
  jahr = 0;
}

namespace {

const ResetRegistration registeredreset{"base/calendar", resetcalendar};

}  // namespace

}  // namespace dunrik
