/*
 * Sets the cursor shape, remembers cursor positions, applies text attributes and handles plain
 * text output and yes/no questions, on top of the cursor and attribute kept by the screen unit. jn
 * and jnesc both go through jnread, which prints its prompt with textout and echoes the answer.
 * savecursor and restcursor share one ring, its index and the recorded window bounds.
 * initinoutunit resets this shared state and copies the current screen size and cursor position,
 * so these must be valid before it runs.
 */
#include "ui/cursor.h"

#include <cstdio>
#include <cstdlib>

#include "base/settings.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "platform/screen.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

CurType lastcur = curoff;
CurType curon = curnorm;
std::uint8_t normattr = 7;
std::uint8_t highattr = 0x0F;
std::uint8_t invattr = 0x70;
std::uint8_t lowattr = 0;
std::uint8_t dphback = 7;
std::uint8_t lastattr = 7;
bool forcecolor = false;
bool color = false;
bool cga = false;
std::array<std::string, 6> chml;

namespace {

struct Bounds {
  std::uint8_t l = 1, o = 1, r = 80, u = 25;
};

struct RingEntry {
  std::int32_t x = 1, y = 1;
  Bounds b;
};

constexpr int kRingSize = 50;

Bounds bounds;
// Entries 1 to 50; the index is 0 before the first save.
std::array<RingEntry, kRingSize + 1> ring;
int ringindex = 0;
bool tostdout = false;

}  // namespace

void cursor(CurType t)
{
  switch (t) {
    case curnorm: setcursorshape(CursorShape::underline); break;
    case cureinf: setcursorshape(CursorShape::block); break;
    case curoff:
    case curnone: setcursorshape(CursorShape::hidden); break;
  }
  lastcur = t;
}

void getcur(std::int32_t&, std::int32_t&, std::int32_t& x, std::int32_t& y)
{
  x = wherex;
  y = wherey;
}

void window(std::uint8_t l, std::uint8_t o, std::uint8_t r, std::uint8_t u) { bounds = {l, o, r, u}; }

void getwindow(std::uint8_t& l, std::uint8_t& o, std::uint8_t& r, std::uint8_t& u)
{
  l = bounds.l;
  o = bounds.o;
  r = bounds.r;
  u = bounds.u;
}

void savecursor()
{
  ringindex = ringindex >= kRingSize ? 1 : ringindex + 1;
  ring[ringindex] = RingEntry{wherex, wherey, bounds};
}

void restcursor()
{
  // An unmatched restore before any save finds the position of the start.
  const int i = ringindex < 1 ? 1 : ringindex;
  cursor(curoff);
  bounds = ring[i].b;
  gotoxy(ring[i].x, ring[i].y);
  // The index wraps from entry 1 back to 50, so surplus restores run on through the ring; entries
  // not saved since the start hold column 1, row 1.
  ringindex = i - 1 < 1 ? kRingSize : i - 1;
}

void attrtxt(std::uint8_t attr)
{
  if (forcecolor) return;
  textcolor(attr & 0x8F);
  // For attr 0x1E the foreground is 14 and the background 1; the blink bit goes with the
  // foreground and is masked out here.
  textbackground(static_cast<std::uint8_t>((attr & 0x7F) >> 4));
  lastattr = attr;
}

void normtxt() { attrtxt(normattr); }
void hightxt() { attrtxt(highattr); }
void invtxt() { attrtxt(invattr); }
void lowtxt() { attrtxt(lowattr); }

void disphard(std::int32_t x, std::int32_t y, std::string_view s)
{
  // textattr is swapped directly, not through attrtxt, so the write works under forcecolor and
  // leaves lastattr alone.
  const std::uint8_t ta = textattr;
  textattr = dphback;
  moff();
  fwrt(x, y, s);
  textattr = ta;
  mon();
}

void textout(std::string_view s)
{
  if (tostdout) {
    toolwrite(s);
    return;
  }
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) wrt2(s.substr(start, end - start));
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c != '\b' && c != '\r' && c != '\n' && c != '\a') continue;
    flush(i);
    start = i + 1;
    if (c == '\b' && wherex > 1)
      gotoxy(wherex - 1, wherey);
    else if (c == '\r')
      gotoxy(1, wherey);
    else if (c == '\n' && wherey < screenlines)
      gotoxy(wherex, wherey + 1);
  }
  flush(s.size());
}

void dosoutput() { tostdout = true; }
bool dosoutputactive() { return tostdout; }

void jnread(char& ch)
{
  moff();
  // The backspace leaves the cursor on the default letter, so an echoed J or N overwrites it;
  // after Enter or Esc the default stays visible.
  textout(std::string(" (J/N) ? ") + asciiupper(ch) + '\b');
  mon();
  taste t;
  char c;
  do {
    get(t, curon);
    c = asciiupper(t[0]);
  } while (c != '\r' && c != '\x1b' && c != 'J' && c != 'N');
  ch = c;
  if (c == 'J' || c == 'N') {
    moff();
    wrt2(std::string(1, c));
    mon();
  }
}

void jn(char& ch, char def)
{
  ch = def;
  jnread(ch);
  if (ch == '\r' || ch == '\x1b') ch = def;
}

void jnesc(char& ch, char def, bool& brk)
{
  ch = def;
  jnread(ch);
  // Esc is noted before Enter is replaced, so a default never counts as a break.
  brk = ch == '\x1b';
  if (ch == '\r') ch = def;
}

char copychr(std::int32_t x, std::int32_t y)
{
  char c;
  std::uint16_t attr;
  getscreenchar(x, y, c, attr);
  return c;
}

std::uint16_t memadr(std::int32_t x, std::int32_t y)
{
  // With 80 columns, cell (3, 2) gives 1 * 80 * 2 + 2 * 2 = 164.
  return static_cast<std::uint16_t>((y - 1) * screenwidth * 2 + (x - 1) * 2);
}

void initinoutunit()
{
  // Set 1 is built by appending, so a repeated start must empty it first.
  chml.fill("");
  for (int c = 32; c <= 126; ++c) chml[1] += static_cast<char>(c);
  for (int c = 128; c <= 255; ++c) chml[1] += static_cast<char>(c);
  chml[3] = "1234567890 ";
  chml[2] = chml[3] + ".,";
  ring.fill(RingEntry{});
  ring[1] = RingEntry{wherex, wherey, Bounds{}};
  resetkeyloop();
  ringindex = 0;
  lastcur = curoff;
  curon = curnorm;
  normattr = 7;
  highattr = 0x0F;
  invattr = 0x70;
  lowattr = 0;
  dphback = 7;
  lastattr = 7;
  forcecolor = false;
  color = false;
  cga = false;
  tostdout = false;
  window(1, 1, static_cast<std::uint8_t>(screenwidth), static_cast<std::uint8_t>(screenlines));
  // Entry 1 was filled before window() ran and still has the 80 by 25 default, so it gets the real
  // bounds here.
  ring[1].b = bounds;
  static bool chained = false;
  // The function can run again as a reset, but the exit handler is registered once.
  if (!chained) {
    chained = true;
    std::atexit(exitinoutunit);
  }
}

void exitinoutunit() { cursor(curon); }

namespace {

const ResetRegistration registeredreset{"ui/cursor", initinoutunit};

}  // namespace

}  // namespace dunrik
