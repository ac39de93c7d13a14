/*
 * Turns mouse events into two-character keys, a NUL and a code byte, and appends them to
 * forwardkeys. An event enters through mint(), which notes the pixel position for later queries,
 * derives at most one key from it and keeps what that needs: the last left press for double
 * clicks, the last cell for moves, and whether the press fell in the top rectangle for drags.
 * Callers bracket a scrolling area with a push and a pop on a shared stack; a drag past its rows
 * sets autoup or autodown.
 */
#include "ui/mouse.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "base/settings.h"
#include "base/debug.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

bool maus = false;
bool mausda = false;
bool mausswapped = false;
bool maus_cursor = false;
bool maus_tasten = false;
bool maus_wheel = false;
std::uint16_t lx = 255, ly = 255;
std::uint8_t dbcl = 7;

namespace {

// Edges are inclusive, 1-based text cells: l and r are columns, o and u rows. The three flags hold
// the auto-scroll settings found at the push, not settings for this rectangle.
struct Inside {
  std::uint8_t l = 0, r = 0, o = 0, u = 0;
  bool upenable = true, downenable = true, bremse = false;
};

constexpr int kInsideMax = 25;
std::array<Inside, kInsideMax> inside;
// Number of entries in use; the top one is inside[istack - 1], so code that reads it must first
// know that istack is above 0.
int istack = 0;

// The last left press (ticker value), if one is remembered.
std::optional<std::int32_t> lastpress;
bool pressinside = false;
std::int32_t lastpx = 0, lastpy = 0;

[[noreturn]] void stackerror() { throw BadgeError("maus2", "Mouse stack overflow"); }

void queuepseudo(unsigned char code)
{
  // A flood of events must not fill the buffer: past 20 characters the
  // newest key gives way.
  std::string& b = forwardkeys;
  if (b.size() > 20) {
    // A NUL in the last place but one means the last two characters form one key. Both go, since a
    // NUL left alone would join with the next character into a false key.
    if (b.size() >= 2 && b[b.size() - 2] == '\0')
      b.resize(b.size() - 2);
    else
      b.resize(b.size() - 1);
  }
  b += '\0';
  b += static_cast<char>(code);
}

bool intop(std::int32_t col, std::int32_t row)
{
  if (istack == 0) return false;
  const Inside& t = inside[istack - 1];
  return t.l <= col && col <= t.r && t.o <= row && row <= t.u;
}

void autoscrolltest(std::int32_t y)
{
  const Inside& t = inside[istack - 1];
  const bool before = autoup || autodown;
  const std::int32_t row = y / 8 + 1;
  autoup = row < t.o;
  autodown = row > t.u;
  // Cell changes within the rows queue a drag key, and so does the first one past them, but not
  // further ones while the pointer stays outside. With rows 5 to 10, y = 24 is row 4 and sets
  // autoup, y = 80 is row 11 and sets autodown.
  if (!((autoup || autodown) && before)) queuepseudo(0xf5);
}

// The text cell under the pointer.
void mausposition(std::int32_t& x, std::int32_t& y)
{
  mausstat st;
  getmaus(st);
  x = st.x / 8 + 1;
  y = st.y / 8 + 1;
}

}  // namespace

void mausinit() { mausda = false; }
void mausan() {}
void mausaus() {}
void setmaus(std::int32_t, std::int32_t) {}

// Without a driver of its own the pointer stands where the last event
// reported by mint() put it.
void getmaus(mausstat& stat) { stat = mausstat{0, lastpx, lastpy}; }

std::uint16_t mausx() { return 0; }
std::uint16_t mausy() { return 0; }

std::uint16_t maust()
{
  const std::uint16_t buttons = 0;
  char line[32];
  std::snprintf(line, sizeof line, "Maust: %02X", buttons);
  debuglog("mouse", line, 5);
  return buttons;
}

void mon()
{
  if (maus_cursor) mausan();
}

void moff()
{
  if (maus_cursor) mausaus();
}

void mwrt(std::int32_t x, std::int32_t y, std::string_view txt)
{
  moff();
  wrt(x, y, txt);
  mon();
}

void maus_gettext(std::int32_t& x, std::int32_t& y)
{
  mausposition(x, y);
  char line[64];
  std::snprintf(line, sizeof line, "maus_gettext(x:=%d,y:=%d)", x, y);
  debuglog("maus2", line, 5);
}

std::int32_t _mausx()
{
  std::int32_t x, y;
  mausposition(x, y);
  debuglog("maus2", "_mausx: " + std::to_string(x) + "ex", 5);
  return x;
}

std::int32_t _mausy()
{
  std::int32_t x, y;
  mausposition(x, y);
  debuglog("maus2", "_mausy: " + std::to_string(y) + "ex", 5);
  return y;
}

void maus_tasten_an()
{
  debuglog("maus2", "maus_tasten_an", 5);
  maus_tasten = true;
  // Forgets the last cell, so that the next move event counts as a change even if the pointer has
  // not left it.
  lx = ly = 255;
}

void maus_tasten_aus()
{
  debuglog("maus2", "maus_tasten_aus", 5);
  maus_tasten = false;
}

void maus_setdblspeed(std::uint8_t b) { dbcl = b; }

void maus_setinside(std::uint8_t l, std::uint8_t r, std::uint8_t o, std::uint8_t u)
{
  // With nothing pushed there is no top entry to replace.
  if (istack == 0) return;
  // Only the edges change; the flags saved by the push stay, so the pop still restores them.
  Inside& t = inside[istack - 1];
  t.l = l;
  t.r = r;
  t.o = o;
  t.u = u;
}

void maus_pushinside(std::uint8_t l, std::uint8_t r, std::uint8_t o, std::uint8_t u)
{
  if (istack == kInsideMax) stackerror();
  inside[istack++] = Inside{l, r, o, u, autoupenable, autodownenable, autobremse};
}

void maus_noinside()
{
  // Left lies past right and top past bottom, so no cell counts as inside and a press under this
  // entry starts no scrolling drag.
  maus_pushinside(static_cast<std::uint8_t>(screenwidth), 0, static_cast<std::uint8_t>(screenlines), 0);
}

void maus_popinside()
{
  if (istack == 0) stackerror();
  const Inside& t = inside[--istack];
  autoupenable = t.upenable;
  autodownenable = t.downenable;
  autobremse = t.bremse;
}

int maus_insidedepth() { return istack; }

void maus_showvscroller(bool disp, bool showempty, std::int32_t x, std::int32_t y1, std::int32_t y2,
                        std::int32_t total, std::int32_t from, std::int32_t gl, std::int32_t& start,
                        std::int32_t& stop, std::int32_t& unit)
{
  if ((from == 1 && gl >= total) || total <= 0 || y2 < y1) {
    // Everything visible (or nothing to show, or no rows for a bar).
    start = stop = unit = 0;
  } else {
    // Bar rows per list line. For rows 2 to 21, total 80, from 9 and gl 20, m is 0.25: start = 2 +
    // 2 = 4, stop = 4 + 5 = 9, and unit = 90 / 20 = 4, the added half row count rounding the
    // quotient.
    const double m = static_cast<double>(y2 - y1 + 1) / total;
    start = y1 + static_cast<std::int32_t>(from * m);
    stop = start + static_cast<std::int32_t>(gl * m);
    unit = (total + 1 + (y2 - y1) / 2) / (y2 - y1 + 1);
  }
  // Leaves before moff(), so hiding and showing stay paired; the three results are already set.
  if (!disp) return;
  moff();
  for (std::int32_t i = y1; i <= y2; ++i) {
    char c = ' ';
    // A start of 0 stands for no bar. With showempty, rows from 1 on then fail the range test and
    // get the light shade.
    if (start != 0 || showempty) c = start <= i && i <= stop ? '\xdb' : '\xb0';
    fwrt(x, i, std::string_view(&c, 1));
  }
  mon();
}

void mint(std::int32_t event, std::int32_t buttons, std::int32_t x, std::int32_t y)
{
  if (mausswapped) {
    // Left and right trade places: event 2 becomes 8 and 16 becomes 4, button bit 1 becomes 2. The
    // move bit and the middle button pass unchanged.
    event = (event & ~(2 | 4 | 8 | 16)) | ((event & (2 | 4)) << 2) | ((event & (8 | 16)) >> 2);
    buttons = (buttons & ~3) | ((buttons & 1) << 1) | ((buttons & 2) >> 1);
  }
  lastpx = x;
  lastpy = y;
  const std::int32_t col = x / 8 + 1;
  const std::int32_t row = y / 8 + 1;
  if (event & 2) {
    const std::int32_t now = ticker();
    // With dbcl at 7 a gap of 7 still makes a double click and 8 starts a new single one. The
    // double click forgets the press, so a third quick press is single again.
    if (!lastpress || tickdiff(now, *lastpress) > dbcl) {
      queuepseudo(0xf0);
      lastpress = now;
    } else {
      queuepseudo(0xf7);
      lastpress.reset();
    }
    if (istack > 0) pressinside = intop(col, row);
  } else if (event & 4) {
    queuepseudo(0xf1);
    pressinside = false;
    autoup = autodown = false;
  } else if (event & 8) {
    queuepseudo(0xf2);
    lastpress.reset();
  } else if (event & 16) {
    queuepseudo(0xf3);
    lastpress.reset();
  } else if (event & 1) {
    const std::int32_t cx = x / 8, cy = y / 8;
    // lx and ly count cells from 0, unlike col and row. Moves within one cell are dropped here,
    // which also keeps a slight tremor from spoiling a double click; a real change of cell forgets
    // the press below.
    if (cx != lx || cy != ly) {
      if (buttons & 1) {
        if (istack == 0 || !pressinside)
          queuepseudo(0xf5);
        else
          autoscrolltest(y);
      } else if (buttons & 2) {
        queuepseudo(0xf6);
      } else {
        queuepseudo(0xf4);
      }
      lx = static_cast<std::uint16_t>(cx);
      ly = static_cast<std::uint16_t>(cy);
      lastpress.reset();
    }
  }
}

void resetmouse()
{
  maus = mausda = mausswapped = false;
  maus_cursor = maus_tasten = maus_wheel = false;
  lx = ly = 255;
  dbcl = 7;
  // Empties the stack without popping, so the auto-scroll settings saved in it are not put back.
  istack = 0;
  lastpress.reset();
  pressinside = false;
  lastpx = lastpy = 0;
}

namespace {

const ResetRegistration registeredreset{"ui/mouse", resetmouse};

}  // namespace

}  // namespace dunrik
