#include "base/datetime.h"

#include <algorithm>
#include <cstdio>

#include "base/calendar.h"
#include "base/numfmt.h"
#include "base/resets.h"

namespace dunrik {

namespace {

constexpr const char* kDefaultZone = "W+0";

std::string& zone()
{
  static std::string z = kDefaultZone;
  return z;
}

// The integer value of a whole text (optional sign, at most nine digits);
// 0 otherwise. Stricter than ival, which also takes blanks and "$" hex.
int digitsval(std::string_view s)
{
  const std::string_view digits = s.substr(!s.empty() && (s[0] == '+' || s[0] == '-'));
  return isnum(digits) && digits.size() <= 9 ? ival(s) : 0;
}

// Characters pos..pos+n-1 of s (fewer at its end) as a number.
int field(std::string_view s, size_t pos, size_t n)
{
  return pos < s.size() ? digitsval(s.substr(pos, n)) : 0;
}

bool leapyear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthdays(int y, int m)
{
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapyear(y) ? 29 : kDays[m - 1];
}

// Weekday of a valid date, 0 = Sunday (ddow counts 1 = Monday .. 7 = Sunday).
int weekday(int y, int m, int d)
{
  const fdate f{static_cast<uint8_t>(d), static_cast<uint8_t>(m), static_cast<uint16_t>(y)};
  return ddow(f) % 7;
}

// Moves a Z-Netz date one day forward or back; the result has 10
// characters.
void stepday(std::string& datum, int h, int dir)
{
  int y = field(datum, 0, 2);
  y += y > 69 ? 1900 : 2000;
  int m = field(datum, 2, 2);
  m = m < 1 ? 1 : m > 12 ? 12 : m;
  int d = field(datum, 4, 2);
  const int mi = field(datum, 8, 2);
  if (dir < 0) {
    if (--d < 1) {
      if (--m < 1) {
        m = 12;
        --y;
      }
      d = monthdays(y, m);
    }
  } else if (++d > monthdays(y, m)) {
    d = 1;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  datum = formi(((y % 100) + 100) % 100, 2) + formi(m, 2) + formi(d, 2) + formi(h, 2) +
          formi(mi, 2);
}

// Shifts a Z-Netz date by a signed number of minutes: the minute part is
// carried into the hours, and the hours go through addd.
void addminutes(std::string& datum, int minutes)
{
  int hours = minutes / 60;
  const int rest = minutes % 60;
  if (rest != 0) {
    int mi = field(datum, 8, 2) + rest;
    if (mi < 0) {
      mi += 60;
      --hours;
    } else if (mi > 59) {
      mi -= 60;
      ++hours;
    }
    datum = datum.substr(0, 8) + formi(mi, 2) + (datum.size() > 10 ? datum.substr(10) : "");
  }
  addd(datum, hours);
}

// The offset of a zone from universal time in minutes.
int offsetminutes(const TimeZone& tz)
{
  const int m = tz.tzhours * 60 + tz.tzminutes;
  return tz.isnegative ? -m : m;
}

void requirevalid(const DateTime& dt)
{
  if (!validdatetime(dt)) throw DateError("invalid date");
}

}  // namespace

bool validdatetime(const DateTime& dt)
{
  return dt.year >= 1 && dt.year <= 9999 && dt.month >= 1 && dt.month <= 12 && dt.day >= 1 &&
         dt.day <= monthdays(dt.year, dt.month) && dt.hour >= 0 && dt.hour <= 23 &&
         dt.minute >= 0 && dt.minute <= 59 && dt.second >= 0 && dt.second <= 59;
}

const std::string& dwtimezone() { return zone(); }

void setdwtimezone(std::string_view z) { zone() = std::string(z); }

std::string& dwtimezonesetting() { return zone(); }

void resetdatetimeunit() { zone() = kDefaultZone; }

TimeZone decodetimezone(std::string_view z)
{
  TimeZone tz;
  tz.isdst = !z.empty() && z[0] == 'S';
  tz.isnegative = z.size() > 1 && z[1] == '-';
  const std::string_view rest = z.size() > 2 ? z.substr(2) : std::string_view();
  const size_t colon = rest.find(':');
  tz.tzhours = digitsval(rest.substr(0, colon));
  tz.tzminutes = colon == std::string_view::npos ? 0 : digitsval(rest.substr(colon + 1));
  // A zone is less than a day away from UTC; a damaged setting must not
  // shift dates by days or overflow the minute count.
  tz.tzhours = std::clamp(tz.tzhours, 0, 23);
  tz.tzminutes = std::clamp(tz.tzminutes, 0, 59);
  return tz;
}

void addd(std::string& datum, int hours)
{
  if (hours == 0) return;
  int h = field(datum, 6, 2) + hours;
  if (h >= 0 && h <= 23) {
    datum = datum.substr(0, 6) + formi(h, 2) + (datum.size() > 8 ? datum.substr(8) : "");
    return;
  }
  // Past the day: one day at a time, so any number of hours comes out right.
  while (h < 0) {
    h += 24;
    stepday(datum, h < 0 ? 0 : h, -1);
  }
  while (h > 23) {
    h -= 24;
    stepday(datum, h > 23 ? 23 : h, 1);
  }
}

std::string ztozcdatum(std::string_view datum)
{
  std::string d(datum);
  addminutes(d, -offsetminutes(decodetimezone()));
  d.resize(std::min<size_t>(d.size(), 10));
  return (field(d, 0, 2) < 70 ? "20" : "19") + d + "00" + dwtimezone();
}

std::string zctozdatum(std::string_view zdatum)
{
  std::string d(zdatum.size() > 2 ? zdatum.substr(2, 10) : std::string_view());
  // The hours run from the 17th character up to a ":" at the 18th or
  // later; the minutes follow the ":".
  std::string_view hours = zdatum.size() > 16 ? zdatum.substr(16) : std::string_view();
  std::string_view minutes;
  const size_t colon = hours.find(':', 1);
  if (colon != std::string_view::npos) {
    minutes = hours.substr(colon + 1);
    hours = hours.substr(0, colon);
  }
  int h = digitsval(hours);
  h = h < -14 ? -14 : h > 14 ? 14 : h;
  int m = digitsval(minutes);
  m = m < 0 ? 0 : m > 59 ? 59 : m;
  int offset = h * 60 + (h < 0 ? -m : m);
  if (zdatum.size() > 15 && zdatum[15] == '-') offset = -offset;
  addminutes(d, offset);
  return d;
}

std::string ztozcdatumntz(std::string_view d1)
{
  return (field(d1, 0, 2) > 69 ? "19" : "20") + std::string(d1) + "00W+0";
}

std::string datetimetorfcdatetime(const DateTime& dt)
{
  requirevalid(dt);
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TimeZone tz = decodetimezone();
  const int h = tz.tzhours < 0 ? 0 : tz.tzhours > 99 ? 99 : tz.tzhours;
  const int m = tz.tzminutes < 0 ? 0 : tz.tzminutes > 59 ? 59 : tz.tzminutes;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                kDays[weekday(dt.year, dt.month, dt.day)], dt.day, kMonths[dt.month - 1], dt.year,
                dt.hour, dt.minute, dt.second, tz.isnegative ? '-' : '+', h, m);
  return buf;
}

std::string datetimetozcdatetime(const DateTime& dt)
{
  requirevalid(dt);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", dt.year, dt.month, dt.day, dt.hour,
                dt.minute, dt.second);
  return buf;
}

DateTime zcdatetimetodatetime(std::string_view s)
{
  const DateTime dt{field(s, 0, 4), field(s, 4, 2),  field(s, 6, 2),
                    field(s, 8, 2), field(s, 10, 2), field(s, 12, 2)};
  requirevalid(dt);
  return dt;
}

uint32_t datetimetolongdate(const DateTime& dt)
{
  requirevalid(dt);
  // As the Z-Netz text would pack: the two-digit year, below 70 in the 2000s.
  uint32_t y = static_cast<uint32_t>(dt.year % 100);
  if (y < 70) y += 100;
  return y << 24 | static_cast<uint32_t>(dt.month) << 20 | static_cast<uint32_t>(dt.day) << 15 |
         static_cast<uint32_t>(dt.hour) << 10 | static_cast<uint32_t>(dt.minute) << 4;
}

DateTime longdatetodatetime(uint32_t l)
{
  const DateTime dt{1900 + static_cast<int>(l >> 24),  static_cast<int>(l >> 20 & 15),
                    static_cast<int>(l >> 15 & 31),    static_cast<int>(l >> 10 & 31),
                    static_cast<int>(l >> 4 & 63),     0};
  requirevalid(dt);
  return dt;
}

namespace {

const ResetRegistration registeredreset{"base/datetime", resetdatetimeunit};

}  // namespace

}  // namespace dunrik
