// The month calendar: weekday and month length by the Gregorian calendar
// from 15 October 1582 on and the Julian one before, the grid of one
// month, the highlights, and the box with its keys.
#include "browser/calendar.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "platform/path.h"
#include "base/uihooks.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

bool cal_active = false;

namespace {

constexpr int kMaxFeier = 50;
constexpr int kMinYear = 1, kMaxYear = 3000;
const taste keyaltk{"\0\x25", 2};

int clampyear(int y) { return y < kMinYear ? kMinYear : y > kMaxYear ? kMaxYear : y; }

}  // namespace

int calfirstday(int mm, int jj)
{
  const int d = 1;
  int m = mm, y = jj;
  if (m < 3) {
    m += 12;
    --y;
  }
  int w = (d + (13 * m + 3) / 5 + (5 * y) / 4 - y / 100 + y / 400 + 1) % 7;
  if (jj < 1582 || (jj == 1582 && mm < 11)) {
    w = (w + 5) % 7;
    w = (jj / 100 - jj / 400 + w) % 7;
    if (jj % 100 == 0 && jj % 400 != 0 && mm <= 2) w = (w + 6) % 7;
  }
  return w == 0 ? 7 : w;
}

int calmonthdays(int mm, int jj)
{
  if (mm != 2) return monthdays(static_cast<uint8_t>(mm), 2001);
  const bool gregleap = (jj % 4 == 0 && jj % 100 != 0) || jj % 400 == 0;
  return (jj > 1583 && gregleap) || (jj <= 1582 && jj % 4 == 0) ? 29 : 28;
}

std::vector<CalDay> calgrid(int mm, int jj)
{
  std::vector<CalDay> days;
  int w = calfirstday(mm, jj), week = 0;
  const int n = calmonthdays(mm, jj);
  for (int k = 1; k <= n; ++k) {
    if (mm == 10 && jj == 1582 && k == 5) k = 15;
    days.push_back({k, w, week});
    if (++w > 7) {
      w = 1;
      ++week;
    }
  }
  return days;
}

std::vector<fdate> readfeier(const std::string& fn)
{
  std::vector<fdate> feier;
  std::ifstream in(dospath(fn), std::ios::binary);
  std::string s;
  while (static_cast<int>(feier.size()) < kMaxFeier && std::getline(in, s)) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.empty() || s[0] == '#') continue;
    fdate d;
    d.t = static_cast<uint8_t>(ival(s.substr(0, 2)));
    d.m = static_cast<uint8_t>(ival(s.size() > 3 ? s.substr(3, 2) : std::string()));
    // The year is the digits from column 7 on (a day type may follow).
    int yy = 0;
    for (size_t i = 6; i < s.size() && i < 10 && s[i] >= '0' && s[i] <= '9'; ++i) yy = yy * 10 + (s[i] - '0');
    d.j = static_cast<uint16_t>(yy < 80 ? 2000 + yy : 1900 + yy);
    feier.push_back(d);
  }
  return feier;
}

bool calhighlight(const fdate& d, int weekday, const std::vector<fdate>& feier)
{
  if (weekday == 7) return true;
  if (d.j <= 1990) return false;
  if (autofeier && isfeiertag(d)) return true;
  for (const fdate& f : feier)
    if (f.t == d.t && f.m == d.m && f.j == d.j) return true;
  return false;
}

taste calmouse(const taste& t, int x, int y)
{
  if (t.size() != 2 || t[0] != '\0') return t;
  const bool inside = x >= 42 && x <= 73 && y >= 8 && y <= 19;
  if (t == mausrup) return keyesc;
  if (t == mauslup && !inside) return keyesc;
  if ((t == mausleft || t == mausldouble) && inside) {
    const struct {
      int x, y;
      const taste* key;
    } anchors[] = {{58, 8, &keyup}, {58, 19, &keydown}, {42, 14, &keyleft}, {73, 14, &keyrght}};
    const taste* best = nullptr;
    long bestdist = 0;
    for (const auto& a : anchors) {
      const long dist = std::lround(std::sqrt(static_cast<double>((x - a.x) * (x - a.x) + (y - a.y) * (y - a.y))));
      if (!best || dist < bestdist) {
        best = a.key;
        bestdist = dist;
      }
    }
    return *best;
  }
  return t;
}

namespace {

struct CalBox {
  int mm = 1, jj = 1;
  std::vector<fdate> feier;
  std::tm today{};

  void header(const std::string& tail)
  {
    attrtxt(col.colutihigh);
    wrt(46, 9, getres2(501, 3) + " " + tail);
  }

  void draw()
  {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2d/%4d", mm, jj);
    header(buf);
    attrtxt(col.colutility);
    clwin(45, 72, 13, 18);
    fillscreenline(44, 19, '\xc4', 10);
    for (const CalDay& c : calgrid(mm, jj)) {
      const fdate d{static_cast<uint8_t>(c.day), static_cast<uint8_t>(mm), static_cast<uint16_t>(jj)};
      if (jj == today.tm_year + 1900 && mm == today.tm_mon + 1 && c.day == today.tm_mday)
        attrtxt(col.colutiinv);
      else if (calhighlight(d, c.weekday, feier))
        attrtxt(col.colutihigh);
      else
        attrtxt(col.colutility);
      std::snprintf(buf, sizeof buf, "%2d", c.day);
      wrt(41 + 4 * c.weekday, 13 + c.week, buf);
    }
  }

  // The direct entry that began with the digit first: two month digits,
  // then four year digits. Esc drops the entry.
  void direct(char first)
  {
    std::string s(1, first);
    header(s + " ");
    taste t;
    while (s.size() < 2) {
      get(t, curoff);
      if (t == keyesc) return;
      if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') s += t[0];
      header(s + " ");
    }
    int m = ival(s);
    m = m > 12 ? 12 : m < 1 ? 1 : m;
    std::string y;
    char buf[64];
    while (y.size() < 4) {
      std::snprintf(buf, sizeof buf, "%2d/%s   ", m, y.c_str());
      header(buf);
      get(t, curoff);
      if (t == keyesc) return;
      if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') y += t[0];
    }
    mm = m;
    jj = clampyear(ival(y));
  }
};

}  // namespace

void kalender()
{
  if (cal_active) return;
  cal_active = true;
  // Opened from the menu, Alt+K is still on the alt-key table; while the
  // box is open it is marked running, so that the key reaches the box and
  // closes it. The marks are put back as they were.
  std::vector<std::pair<AltProcEntry*, bool>> held;
  for (AltProcEntry& e : altproc)
    if (e.funktion && e.schluessel == keyaltk) {
      held.emplace_back(&e, e.aktiv);
      e.aktiv = true;
    }
  struct Restore {
    std::vector<std::pair<AltProcEntry*, bool>>& held;
    ~Restore()
    {
      for (auto& [e, was] : held) e->aktiv = was;
    }
  } restore{held};
  pushhp(65);
  CalBox c;
  c.today = localnow();
  c.mm = c.today.tm_mon + 1;
  c.jj = clampyear(c.today.tm_year + 1900);
  utilbox(42, 73, 8, 19, "");
  c.feier = readfeier(ownpath + "FEIERTAG.DAT");
  attrtxt(col.colutility);
  wrt(42, 10, "\xc3" + std::string(30, '\xc4') + "\xb4");
  wrt(45, 11, getres2(501, 1));
  attrtxt(col.colutihigh);
  wrt(69, 11, getres2(501, 2));
  int lm = 0, lj = 0;
  for (;;) {
    if (c.mm != lm || c.jj != lj) {
      c.draw();
      lm = c.mm;
      lj = c.jj;
    }
    taste t;
    get(t, curoff);
    if (t.size() == 2 && t[0] == '\0' && static_cast<uint8_t>(t[1]) >= 240 && static_cast<uint8_t>(t[1]) <= 249) {
      int x = 0, y = 0;
      maus_gettext(x, y);
      t = calmouse(t, x, y);
    }
    const auto step = [&c](int n) {
      c.jj = n < 0 && c.jj <= -n ? kMinYear : clampyear(c.jj + n);
    };
    if (t == keyup) step(1);
    else if (t == keydown) step(-1);
    else if (t == keypgup) step(10);
    else if (t == keypgdn) step(-10);
    else if (t == keyhome) step(100);
    else if (t == keyend) step(-100);
    else if (t == keyins) step(1000);
    else if (t == keydel) step(-1000);
    else if (t == keyleft) {
      if (--c.mm < 1) {
        c.mm = 12;
        c.jj = clampyear(c.jj - 1);
      }
    } else if (t == keyrght) {
      if (++c.mm > 12) {
        c.mm = 1;
        c.jj = clampyear(c.jj + 1);
      }
    } else if (t == "0" || t == "1") {
      c.direct(t[0]);
      lm = 0;
    } else if (t == keyesc || t == keycr || t == keyaltk)
      break;
  }
  closebox();
  pophp();
  cal_active = false;
}

}  // namespace dunrik
