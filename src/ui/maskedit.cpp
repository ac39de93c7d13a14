// The masked editor.
#include "ui/maskedit.h"

#include <cstdio>

#include "base/numfmt.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

std::string edm_str = "Monat: ";

namespace {

bool isdigitc(char c) { return c >= '0' && c <= '9'; }

// Corrects the part of length len at pos of s against the templates.
void fixpart(std::string& s, std::size_t pos, std::size_t len, const std::string& f1, const std::string& f2,
             bool year)
{
  if (pos + len > s.size() || pos + len > f1.size() || pos + len > f2.size()) return;
  const std::string part = s.substr(pos, len);
  // Digits in parts of equal length compare as text in the same order as their numbers.
  if (part < f1.substr(pos, len)) {
    s.replace(pos, len, f1.substr(pos, len));
  } else if (part > f2.substr(pos, len)) {
    // The first digit is kept and the rest becomes zero: day 35 against 31 gives 30, year 2500
    // against 2199 gives 2000.
    if (year) s.replace(pos + 1, len - 1, std::string(len - 1, '0'));
    else s[pos + 1] = '0';
  }
}

}  // namespace

void edform(std::int32_t cx, std::int32_t cy, std::string& dt, const std::string& f1, const std::string& f2,
            std::int8_t& art)
{
  if (f1.size() < 3 || f2.size() < 3) return;
  const char sep = f1[2];
  const bool inform = art != 0;
  const std::int32_t low = sep == '/' ? 3 : 0;
  // For a time the last three characters stay out of reach of the cursor and the display, but they
  // remain in dt. The length 8 thus becomes 5.
  const std::int32_t len = static_cast<std::int32_t>(f2.size()) - (sep == ':' ? 3 : 0);
  // A short value is filled up from the minimum template, so that the indexing below stays inside
  // dt.
  if (static_cast<std::int32_t>(dt.size()) < static_cast<std::int32_t>(f2.size()))
    dt += f1.substr(dt.size(), f2.size() - dt.size());
  auto show = [&] {
    moff();
    fwrt(cx, cy, dt.substr(low, len - low));
    mon();
  };
  std::int32_t p = low;
  std::int8_t ende = 0;
  while (ende == 0) {
    show();
    gotoxy(cx + p - low, cy);
    taste t;
    get(t, curon);
    if (t == keyesc) ende = -1;
    else if (t == keycr) ende = 5;
    else if (t == keyup) {
      if (inform) ende = 1;
    } else if (t == keydown) {
      if (inform) ende = 2;
    } else if (t == keypgdn) {
      if (inform) ende = 6;
    } else if (t == keyleft || t == keybs) {
      if (p <= low) {
        if (inform) ende = 3;
      } else {
        --p;
        if (p > low && dt[p] == sep) --p;
      }
    } else if (t == keyrght) {
      if (p >= len) {
        if (inform) ende = 4;
      } else {
        ++p;
        if (p < len && dt[p] == sep) ++p;
      }
    } else if (t == keyhome) {
      p = low;
    } else if (t == keyend) {
      p = len;
    } else if (t.size() == 1 && t[0] == sep) {
      // Jumps to the start of the second part, or from there to the third if one is edited;
      // otherwise the cursor stays.
      p = p < 3 ? 3 : (len > 6 ? 6 : p);
    } else if (t.size() == 1 && isdigitc(t[0]) && p < len) {
      std::string s = dt;
      s[p] = t[0];
      bool ok = true;
      // A digit is refused when it puts the first digit of a part outside the templates. Other
      // excesses are corrected by fixpart: 3 typed on the first digit of day 15 gives 35, then 30.
      for (std::int32_t first : {0, 3, 6})
        if (first < len && (s[first] < f1[first] || s[first] > f2[first])) ok = false;
      if (ok) {
        fixpart(s, 0, 2, f1, f2, false);
        fixpart(s, 3, 2, f1, f2, false);
        if (len > 6) fixpart(s, 6, len - 6, f1, f2, true);
        dt = s;
        ++p;
        if (p < len && dt[p] == sep) ++p;
      }
    }
  }
  show();
  if (inform) art = ende;
  else art = ende == -1 ? -1 : 0;
}

void eddate(std::int32_t x, std::int32_t y, std::string& d, std::int8_t& art)
{
  if (d.empty()) d = date();
  edform(x, y, d, "01.01.1000", "31.12.2199", art);
}

void edtime(std::int32_t x, std::int32_t y, std::string& t, std::int8_t& art)
{
  if (t.empty()) t = time();
  edform(x, y, t, "00:00:00", "24:59:59", art);
}

void edmonth(std::int32_t x, std::int32_t y, std::string& m, std::int32_t& defm, std::int32_t& defj,
             std::int8_t& art)
{
  fwrt(x, y, edm_str);
  // Selects the stand-alone mode whatever the caller passed, so the cursor keys do not end the
  // input at the edges.
  art = 0;
  char buf[16];
  // Day 02 lies between the templates' 01 and 31, so fixpart leaves it alone. Month and year then
  // stand at offset 3, where the result is cut out.
  std::snprintf(buf, sizeof buf, "02/%02d/%04d", static_cast<int>(defm % 100), static_cast<int>(defj % 10000));
  std::string s = buf;
  edform(x + static_cast<std::int32_t>(edm_str.size()), y, s, "01/01/1000", "31/12/2199", art);
  m = s.substr(3, 7);
}

}  // namespace dunrik
