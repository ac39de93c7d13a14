// Calendar: day arithmetic on plain dates (next and previous day, weekday,
// February's length), the central European daylight-saving test, and the
// German nationwide public holidays with Easter by Gauss's formula.
//
// State: the month table `monat` (February's day count follows the last
// schalt call, which incd and decd make for their year) and the holiday
// table `feiertg` with the year `jahr` it was computed for, recomputed when
// isfeiertag sees another year. resetcalendar() restores the start state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

struct fdate {
  uint8_t t = 0;   // day
  uint8_t m = 0;   // month
  uint16_t j = 0;  // year
};

struct MonthEntry {
  const char* name;  // German name, code page 437
  uint8_t tage;      // days
};
// January to December are [0] to [11].
extern std::array<MonthEntry, 12> monat;

struct HolidayEntry {
  uint8_t t = 0;
  uint8_t m = 0;
};
// The nine holidays: 1 January, Good Friday, Easter Monday, 1 May,
// Ascension Day, Whit Monday, 3 October, 25 and 26 December ([0] to [8]).
extern std::array<HolidayEntry, 9> feiertg;
extern uint16_t jahr;  // year of feiertg, 0 at start

// Sets February to 29 days in a leap year (Gregorian rule), else 28.
void schalt(uint16_t jahr);
// The days of month m (1..12) in year jahr, from no shared state: code
// that must not depend on the last schalt call reads this.
uint8_t monthdays(uint8_t m, uint16_t jahr);
// The next and the previous day (the month is first forced into 1..12).
void incd(fdate& d);
void decd(fdate& d);
// The day after and before a date text "dd.mm.yyyy", in the same form.
std::string nextd(std::string_view d);
std::string prevd(std::string_view d);
// Weekday, 1 = Monday .. 7 = Sunday (the all-zero date gives 1).
int ddow(const fdate& dd);
// ddow of a text "dd.mm.yyyy".
int dow(std::string_view d);
// "Mo" .. "So" of a date text.
std::string dowst(std::string_view d);
// True when date "dd.mm.yyyy" and local time "hh:mm" fall in daylight
// saving time (last Sunday of March 02:00 to last Sunday of October 03:00).
bool sommer(std::string_view d, std::string_view z);
// Computes the movable holidays of year jahr into feiertg.
void initfeiertage();
// True when d is one of the nine holidays of its year.
bool isfeiertag(const fdate& d);
// Easter Sunday of a year (by the same rule as the holidays).
fdate easter(uint16_t year);

// Start state: the German month names, February 28 days, holiday table
// empty, jahr 0.
void resetcalendar();

}  // namespace dunrik
