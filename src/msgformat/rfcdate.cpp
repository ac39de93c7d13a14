#include "msgformat/rfcdate.h"

#include <algorithm>
#include <cstdio>

#include "base/calendar.h"
#include "base/strings.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

using zcutil::ivalor0;

// The number in the 1-based characters from..from+len-1 of s, 0 when none.
int32_t part(const std::string& s, size_t from, size_t len)
{
  if (from < 1 || from > s.size()) return 0;
  return ivalor0(std::string_view(s).substr(from - 1, len));
}

}  // namespace

std::string rfcdatewords(std::string_view sv)
{
  std::string s(sv);
  size_t comma = s.find(',');
  if (comma != std::string::npos) {
    size_t blank = s.find(' ');
    if (blank == std::string::npos || blank > comma) {
      s = trim(std::string_view(s).substr(comma + 1));
    } else {
      // "Mar 5, 2002 ...": month in front of the day.
      size_t last = s.rfind(' ', comma);
      std::string day = s.substr(last + 1, comma - last - 1);
      size_t mstart = last >= 3 ? last - 3 : 0;
      std::string month = s.substr(mstart, 3);
      s = day + " " + month + " " + trim(std::string_view(s).substr(comma + 1));
    }
  }
  return s;
}

std::string rfcdateword(std::string& s)
{
  size_t sep = s.find(' ');
  if (sep == std::string::npos) sep = s.find('\t');
  std::string word = s.substr(0, sep);
  s = sep == std::string::npos ? std::string() : trim(std::string_view(s).substr(sep + 1));
  return word;
}

std::string zdatefromparts(int32_t t, int32_t m, int32_t j, int32_t h, int32_t min, int32_t s, char sign, int32_t off,
                           int32_t moff)
{
  // Universal time: the zone's minutes count with the sign of its hours.
  min -= (off > 0 ? 1 : off < 0 ? -1 : 0) * moff;
  h -= off;
  while (min < 0) min += 60, --h;
  while (min > 59) min -= 60, ++h;
  while (h < 0) h += 24, --t;
  while (h > 23) h -= 24, ++t;
  // Day 0 is the last day of the month before; a day past the month's end
  // (also one the month never had) is the first of the next. Worked out
  // here from the calendar's pure month lengths: the shared month table
  // stays untouched.
  fdate d{static_cast<uint8_t>(t), static_cast<uint8_t>(m), static_cast<uint16_t>(j)};
  if (t < 1) {
    if (--d.m == 0) {
      d.m = 12;
      --d.j;
    }
    d.t = monthdays(d.m, d.j);
  } else if (t > monthdays(d.m, d.j)) {
    d.t = 1;
    if (++d.m > 12) {
      d.m = 1;
      ++d.j;
    }
  }
  char buf[64];
  char* o = buf;
  // Zero-padded to the width; a value that does not fit (seconds read as
  // "-5") is written as the formatter writes it.
  auto put = [&o](int32_t v, int width) {
    if (v < 0 || v >= (width == 4 ? 10000 : 100)) {
      o += std::snprintf(o, 12, "%0*d", width, static_cast<int>(v));
      return;
    }
    for (int i = width - 1; i >= 0; --i, v /= 10) o[i] = static_cast<char>('0' + v % 10);
    o += width;
  };
  put(d.j, 4);
  put(d.m, 2);
  put(d.t, 2);
  put(h, 2);
  put(min, 2);
  put(s, 2);
  *o++ = 'W';
  *o++ = sign;
  put(off < 0 ? -off : off, 2);
  if (moff != 0) {
    *o++ = ':';
    put(moff, 2);
  }
  return std::string(buf, static_cast<size_t>(o - buf));
}

std::string rfc2zdate(std::string_view s0view)
{
  std::string s0 = rfcdatewords(s0view);

  int32_t t = std::clamp(ivalor0(rfcdateword(s0)), 1, 31);
  std::string mword = zcutil::locase(rfcdateword(s0));
  size_t mpos = mword.empty() ? std::string::npos : std::string("janfebmaraprmayjunjulaugsepoctnovdec").find(mword);
  int32_t m = mpos == std::string::npos ? 1 : static_cast<int32_t>((mpos + 1 + 2) / 3);
  int32_t j = std::clamp(ivalor0(rfcdateword(s0)), 0, 2099);
  if (j < 100) j += j < 70 ? 2000 : 1900;

  std::string ti = rfcdateword(s0);
  if (ti.find(':') == std::string::npos)
    ti = ti.size() == 4 ? ti.substr(0, 2) + ":" + ti.substr(2, 2) + ":00" : "00:00:00";
  std::string zone = rfcdateword(s0);
  if (zone.empty()) {
    zone = "W+0";
  } else if (zone[0] == '+' || zone[0] == '-') {
    zone = "W" + zone.substr(0, 3) + ":" + (zone.size() > 3 ? zone.substr(3, 2) : std::string());
    if (zone.back() == ':') zone += "00";
  } else {
    zone = "W+0";
  }

  // Universal time and the normalised zone.
  int32_t h = part(ti, 1, 2), min = part(ti, 4, 2), s = part(ti, 7, 2);
  int32_t off = 0, moff = 0;
  size_t colon = zone.find(':');
  if (colon == std::string::npos) {
    off = ivalor0(std::string_view(zone).substr(1));
  } else {
    off = ivalor0(std::string_view(zone).substr(1, colon - 1));
    moff = ivalor0(std::string_view(zone).substr(colon + 1));
  }
  off = std::clamp(off, -14, 14);  // the zones in use reach from -12 to +14
  moff = std::clamp(moff, 0, 59);
  return zdatefromparts(t, m, j, h, min, s, zone[1], off, moff);
}

}  // namespace dunrik
