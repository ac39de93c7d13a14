#include "ui/windows.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "base/debug.h"
#include "base/fatal.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

const char rahmenchars[4][7] = {
    {},
    {0, '\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'},
    {0, '\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'},
    {0, '\xD5', '\xCD', '\xB8', '\xB3', '\xD4', '\xBE'},
};

std::uint8_t shadowcol = 8;

namespace {

struct Slot {
  std::int32_t l = 0, r = 0, o = 0, u = 0;
  std::int32_t wi = 0;     // bytes per saved row
  std::int32_t ashad = 0;  // the shadow margin saved with it
  // The saved rectangle, cut to the screen (a shadow past the right or
  // bottom edge has no cells).
  std::int32_t sl = 0, sr = 0, so = 0, su = 0;
  std::vector<std::uint8_t> savemem;
  // How far the window lies from the coordinates it was drawn with (moved
  // when the screen changed size); its drawing is shifted as far.
  std::int32_t dx = 0, dy = 0;
  bool free = true;
};

constexpr int kSlots = 30;
constexpr int kStack = 20;

std::int8_t rahmen = 1;
int shad = 0;
std::array<Slot, kSlots + 1> pullw;  // slots 1 to 30
std::array<std::uint16_t, kStack + 1> wpstack{};
int wpptop = 0;
// The size the screen under the windows is built at anew once the stack is
// empty (0: none waiting).
int pendingcols = 0, pendinglines = 0;
// Pushes refused since the stack was full; their wpop() calls close nothing.
int refused = 0;
// How often the screen was laid out anew for a new size.
int relayouts = 0;
RelayoutWatch* watches = nullptr;  // the innermost
int reopening = 0;
// The windows up to here lie under the innermost ScreenLayer: their moves
// do not shift what is drawn above them.
int layerfloor = 0;

void titledframe(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt,
                 std::uint8_t typ)
{
  normtxt();
  moff();
  qrahmen(li, re, ob, un, typ, forcecolor ? lastattr : normattr, false);
  if (!txt.empty()) {
    const std::int32_t x = (li + re + 1) / 2 - static_cast<std::int32_t>(txt.size()) / 2 - 2;
    fwrt(x, ob, " ");
    invtxt();
    fwrt(x + 1, ob, " " + std::string(txt) + " ");
    normtxt();
    fwrt(x + 3 + static_cast<std::int32_t>(txt.size()), ob, " ");
  }
  mon();
}

// The drawing follows the window on top (none: the screen's own coordinates).
void followtop()
{
  if (wpptop <= layerfloor) {
    setdrawshift(0, 0);
    return;
  }
  const Slot& t = pullw[wpstack[wpptop]];
  setdrawshift(t.dx, t.dy);
}

// Whether x1..x2 and lo..hi centre the span between 1 and size.
bool centred(std::int32_t lo, std::int32_t hi, std::int32_t size) { return std::abs((lo - 1) - (size - hi)) <= 2; }

// A window opened while the drawing is shifted moves with the windows
// drawn with that shift: it starts inside one of them as it was drawn (a
// pick list below its field may reach past the dialog), and is not centred
// on the screen as it is now (a dialog of its own, placed for the screen).
bool inheritsshift(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2)
{
  if (drawshiftx() == 0 && drawshifty() == 0) return false;
  if (centred(x1, x2, screenwidth) && centred(y1, y2, screenlines)) return false;
  for (int k = wpptop; k > layerfloor; --k) {
    const Slot& t = pullw[wpstack[k]];
    if (t.dx == drawshiftx() && t.dy == drawshifty() && x1 >= t.l && x1 <= t.r + t.ashad && y1 >= t.o &&
        y1 <= t.u + t.ashad)
      return true;
  }
  return false;
}

// The screen under the windows at the size waiting for it, once the stack
// is empty.
void buildpending()
{
  if (wpptop != 0 || pendingcols == 0 || reopening > 0) return;
  const int cols = pendingcols, lines = pendinglines;
  pendingcols = pendinglines = 0;
  if (screenresizehook) screenresizehook(cols, lines);
}

}  // namespace

const taste keyrelayout("\0\xFD", 2);

RelayoutWatch::RelayoutWatch() : outer_(watches)
{
  watches = this;
  mark();
}

RelayoutWatch::~RelayoutWatch() { watches = outer_; }

void RelayoutWatch::mark()
{
  depth_ = wpptop;
  seen_ = relayouts;
}

bool RelayoutWatch::due() const { return seen_ != relayouts && depth_ == wpptop; }

void RelayoutWatch::reopen(const std::function<void()>& close, const std::function<void()>& open)
{
  {
    WindowReopen held;
    close();
    open();
  }
  mark();
}

bool relayoutdue() { return watches != nullptr && watches->due() && watches->given_ != relayouts; }

void relayoutgiven()
{
  if (watches) watches->given_ = relayouts;
}

RelayoutShield::RelayoutShield() : outer_(watches) { watches = nullptr; }

RelayoutShield::~RelayoutShield() { watches = outer_; }

ScreenLayer::ScreenLayer()
    : outer_(layerfloor), x_(drawshiftx()), y_(drawshifty()), seen_(relayouts)
{
  layerfloor = wpptop;
  setdrawshift(0, 0);
}

ScreenLayer::~ScreenLayer()
{
  layerfloor = outer_;
  // After a change of size the windows below were moved: the drawing
  // follows the one on top again.
  if (relayouts == seen_)
    setdrawshift(x_, y_);
  else
    followtop();
}

WindowReopen::WindowReopen() { ++reopening; }

WindowReopen::~WindowReopen()
{
  --reopening;
  buildpending();
}

void qrahmen(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u, std::uint8_t typ,
             std::uint8_t attr, bool clr)
{
  if (typ < 1 || typ > 3) typ = 1;
  const char* c = rahmenchars[typ];
  const std::uint8_t ta = textattr;
  textattr = attr;
  const std::string horiz(r - l - 1 > 0 ? static_cast<std::size_t>(r - l - 1) : 0, c[2]);
  fwrt(l, o, c[1] + horiz + c[3]);
  fwrt(l, u, c[5] + horiz + c[6]);
  for (std::int32_t y = o + 1; y <= u - 1; ++y) {
    fwrt(l, y, std::string(1, c[4]));
    fwrt(r, y, std::string(1, c[4]));
    if (clr && r - l - 1 > 0) fillscreenline(l + 1, y, ' ', r - l - 1);
  }
  textattr = ta;
}

void rahmen1(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt)
{
  titledframe(li, re, ob, un, txt, 1);
}

void rahmen2(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt)
{
  titledframe(li, re, ob, un, txt, 2);
}

void rahmen3(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un, std::string_view txt)
{
  titledframe(li, re, ob, un, txt, 3);
}

void wshadow(std::int32_t li, std::int32_t re, std::int32_t ob, std::int32_t un)
{
  moff();
  // Straight into the cells: the characters are already the console's.
  auto shade = [](std::int32_t x, std::int32_t y) {
    x += drawshiftx();
    y += drawshifty();
    if (x < 1 || x > pagecols() || y < 1 || y > pagelines()) return;
    const ScreenCell cell{pagecell(x, y).ch, shadowcol};
    putcellrun(x, y, &cell, 1);
  };
  for (std::int32_t y = ob; y <= un; ++y) shade(re, y);
  for (std::int32_t x = li; x < re; ++x) shade(x, un);
  mon();
}

void setrahmen(std::int32_t n) { rahmen = static_cast<std::int8_t>(n); }

std::int8_t getrahmen() { return rahmen; }

void wpull(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::string_view text,
           std::uint16_t& handle)
{
  if (x2 - x1 < 1 || y2 - y1 < 1) fatalerror("WPULL error");
  int h = 1;
  while (h <= kSlots && !pullw[h].free) ++h;
  if (h > kSlots) fatalerror("WPULL error");
  savecursor();
  cursor(curoff);
  handle = static_cast<std::uint16_t>(h);
  Slot& s = pullw[h];
  s.free = false;
  s.l = x1;
  s.r = x2;
  s.o = y1;
  s.u = y2 + shad > screenlines ? screenlines - shad : y2;
  s.ashad = shad;
  s.wi = (s.r - s.l + 1 + shad) * 2;
  s.sl = std::max<std::int32_t>(s.l, 1);
  s.so = std::max<std::int32_t>(s.o, 1);
  s.sr = std::min<std::int32_t>(s.r + s.ashad, pagecols());
  s.su = std::min<std::int32_t>(s.u + s.ashad, pagelines());
  moff();
  readscreenrect(s.sl, s.sr, s.so, s.su, s.savemem);
  mon();
  const int typ = rahmen < 0 ? -rahmen : rahmen;
  if (typ == 1)
    rahmen1(s.l, s.r, s.o, s.u, text);
  else if (typ == 2)
    rahmen2(s.l, s.r, s.o, s.u, text);
  if (typ > 0) clwin(s.l + 1, s.r - 1, s.o + 1, s.u - 1);
  restcursor();
}

void wrest(std::int32_t handle)
{
  if (handle < 1 || handle > kSlots || pullw[handle].free) {
    debuglog("windw", "wrest: slot " + std::to_string(handle) + " is not in use", 1);
    return;
  }
  Slot& s = pullw[handle];
  moff();
  writescreenrect(s.sl, s.sr, s.so, s.su, s.savemem);
  mon();
  s.savemem.clear();
  s.savemem.shrink_to_fit();
  s.free = true;
}

void wpush(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::string_view text)
{
  if (wpptop == kStack) {
    windowerrorline("WPUSH error");
    ++refused;
    return;
  }
  const std::int8_t saved = rahmen;
  char marker = ' ';
  if (text == "*" || text == "-") {
    rahmen = 0;
    marker = text[0];
    text = {};
  }
  const bool inherit = inheritsshift(x1, x2, y1, y2);
  const std::int32_t dx = inherit ? drawshiftx() : 0, dy = inherit ? drawshifty() : 0;
  setdrawshift(dx, dy);
  ++wpptop;
  try {
    wpull(x1, x2, y1, y2, text, wpstack[wpptop]);
  } catch (...) {
    --wpptop;
    rahmen = saved;
    followtop();
    throw;
  }
  pullw[wpstack[wpptop]].dx = dx;
  pullw[wpstack[wpptop]].dy = dy;
  if (marker == '*') clwin(x1, x2, y1, y2);
  rahmen = saved;
}

void wpushs(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::string_view text)
{
  shad = 1;
  const int before = wpptop;
  wpush(x1, x2, y1, y2, text);
  shad = 0;
  if (wpptop == before) return;  // refused: nothing to shade
  const Slot& s = pullw[wpstack[wpptop]];
  wshadow(x1 + 1, s.r + 1, y1 + 1, s.u + 1);
}

void wpop()
{
  if (refused > 0) {
    // The matching close of a push that was refused: the window below
    // stays open for its own wpop().
    --refused;
    return;
  }
  if (wpptop == 0) {
    windowerrorline("WPOP error");
    return;
  }
  wrest(wpstack[wpptop]);
  --wpptop;
  followtop();
  disp_dt();
  buildpending();
}

void wrelayout(const std::function<void(const std::vector<std::uint8_t>& base, int cols, int lines)>& buildbase)
{
  const std::int32_t x = wherex, y = wherey;
  const CursorShape shape = cursorshape();
  const std::uint8_t attr = textattr;
  setdrawshift(0, 0);
  // What each window shows, from the top down; taking its saved cells back
  // leaves what lay under it, until the screen under all of them is left.
  struct Layer {
    std::int32_t l, r, o, u;  // on the page: the window with its shadow
    std::vector<std::uint8_t> cells;
  };
  std::vector<Layer> layers(static_cast<std::size_t>(wpptop) + 1);
  for (int k = wpptop; k >= 1; --k) {
    const Slot& s = pullw[wpstack[k]];
    Layer& a = layers[k];
    a = Layer{s.sl + s.dx, s.sr + s.dx, s.so + s.dy, s.su + s.dy, {}};
    readscreenrect(a.l, a.r, a.o, a.u, a.cells);
    writescreenrect(a.l, a.r, a.o, a.u, s.savemem);
  }
  const int oldcols = pagecols(), oldlines = pagelines();
  std::vector<std::uint8_t> base;
  readscreenrect(1, oldcols, 1, oldlines, base);
  buildbase(base, oldcols, oldlines);
  setdrawshift(0, 0);
  const int cols = pagecols(), lines = pagelines();
  // Bottom to top: a window inside one below moves with the nearest such,
  // one centred on the old screen is centred on the new one, any other keeps
  // its place; each is then moved into the screen where it passes an edge.
  std::vector<std::pair<std::int32_t, std::int32_t>> moved(layers.size());
  for (int k = 1; k <= wpptop; ++k) {
    Slot& s = pullw[wpstack[k]];
    Layer& a = layers[k];
    const std::int32_t l = s.l + s.dx, r = s.r + s.dx, o = s.o + s.dy, u = s.u + s.dy;
    int host = k - 1;
    while (host >= 1 && !(l >= layers[host].l && r <= layers[host].r && o >= layers[host].o && u <= layers[host].u))
      --host;
    std::int32_t mx = 0, my = 0;
    if (host >= 1) {
      mx = moved[host].first;
      my = moved[host].second;
    } else {
      if (centred(l, r, oldcols)) mx = (cols - (r - l + 1)) / 2 + 1 - l;
      if (centred(o, u, oldlines)) my = (lines - (u - o + 1) + 1) / 2 + 1 - o;
    }
    debuglog("windw",
             "relayout " + std::to_string(k) + ": " + std::to_string(l) + "-" + std::to_string(r) + " x " +
                 std::to_string(o) + "-" + std::to_string(u) + " host " + std::to_string(host) + " moves " +
                 std::to_string(mx) + "," + std::to_string(my),
             2);
    if (a.r + mx > cols) mx = cols - a.r;
    if (a.l + mx < 1) mx = 1 - a.l;
    if (a.u + my > lines) my = lines - a.u;
    if (a.o + my < 1) my = 1 - a.o;
    s.dx += mx;
    s.dy += my;
    moved[k] = {mx, my};
    readscreenrect(a.l + mx, a.r + mx, a.o + my, a.u + my, s.savemem);
    writescreenrect(a.l + mx, a.r + mx, a.o + my, a.u + my, a.cells);
  }
  followtop();
  gotoxy(x, y);
  setcursorshape(shape);
  textattr = attr;
  ++relayouts;
  // The screen under the windows is built at the new size once they are closed.
  pendingcols = wpptop > 0 ? cols : 0;
  pendinglines = wpptop > 0 ? lines : 0;
}

int wpp() { return wpptop; }

bool wslotrect(std::int32_t handle, std::int32_t& l, std::int32_t& r, std::int32_t& o, std::int32_t& u)
{
  if (handle < 1 || handle > kSlots || pullw[handle].free) return false;
  l = pullw[handle].l;
  r = pullw[handle].r;
  o = pullw[handle].o;
  u = pullw[handle].u;
  return true;
}

int wslotsused()
{
  int n = 0;
  for (int h = 1; h <= kSlots; ++h) n += !pullw[h].free;
  return n;
}

void windowerrorline(std::string_view line)
{
  debuglog("windw", line, 1);
  if (terminalisopen()) return;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void initwindwunit()
{
  for (auto& s : pullw) s = Slot{};
  rahmen = 1;
  shad = 0;
  fnproc[3][10] = dummyfn;
  wpstack.fill(0);
  wpptop = 0;
  setdrawshift(0, 0);
  pendingcols = pendinglines = 0;
  refused = 0;
  relayouts = 0;
  reopening = 0;
  layerfloor = 0;
  initcharsetsystem();
  static bool chained = false;
  if (!chained) {
    chained = true;
    std::atexit(exitwindwunit);
  }
}

void exitwindwunit() { exitcharsetsystem(); }

namespace {

const ResetRegistration registeredreset{"ui/windows", initwindwunit};

}  // namespace

}  // namespace dunrik
