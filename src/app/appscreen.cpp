#include "app/appscreen.h"

#include <algorithm>
#include <cstdlib>

#include "app/colours.h"
#include "base/settings.h"
#include "base/resource.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "base/resets.h"

namespace dunrik {

std::uint8_t fnkeylines = 1;
std::int32_t gl = 20;
Seam<AppScreenAnswers> appscreenanswers(nullimpl<NullAppScreenAnswers>(), "app/appscreen/appscreenanswers");

namespace {

bool mausshown = false;

std::string trimmed(const std::string& s)
{
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The number a text reads as, or -1 when it is none.
int readsasnumber(const std::string& s)
{
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(s.c_str());
}

}  // namespace

void setscreensize()
{
  syssetscreensize(screenlines, screenwidth);
  screenlines = sysgetscreenlines();
  screenwidth = sysgetscreencols();
  window(1, 1, static_cast<std::uint8_t>(std::min(screenwidth, 255)),
         static_cast<std::uint8_t>(std::min(screenlines, 255)));
  cursor(curoff);
  menuarray ma(1);
  std::int32_t n = 0;
  splitmenu(11, ma, n, true);
  for (int i = 1; i <= n; ++i)
    if (readsasnumber(ma[i].mstr) == screenlines) menupos[11] = static_cast<std::uint8_t>(i);
}

void lines(std::uint8_t n)
{
  fnkeylines = n;
  gl = screenlines - 4 - n;
}

void showtline()
{
  attrtxt(col.coltline);
  fillscreenline(1, 3, '\xdf', screenwidth);
}

void showusername()
{
  if (!dispusername || startup) {
    showtline();
    return;
  }
  std::string u, realname;
  const bool found = appscreenanswers->ownaddress(u, realname);
  showtline();
  if (!found) return;
  const int w = screenwidth;
  const int ul = static_cast<int>(u.size());
  const int rl = static_cast<int>(realname.size());
  if (ul + rl <= w - 7) {
    if (!realname.empty()) u += " (" + realname + ")";
  } else if (ul <= w - 10) {
    if (!realname.empty()) u += " (" + realname.substr(0, std::max(0, w - 10 - ul)) + "...)";
  }
  const std::string shown = " " + u + " ";
  // Ends at column screenwidth - 1; an address too long for the line keeps
  // its right end in view.
  const int start = w - 2 - static_cast<int>(u.size());
  if (start >= 1)
    fwrt(start, 3, shown);
  else
    fwrt(1, 3, shown.substr(shown.size() - std::min<std::size_t>(shown.size(), std::max(0, w - 1))));
}

void showscreen(bool)
{
  dw_maus_aus();
  attrtxt(7);
  setscreensize();
  lines(1);
  clrscr();
  syssetbackintensity();
  attrtxt(col.colmenu[0]);
  fwrt(1, 1, std::string(screenwidth, ' '));
  showusername();
  appscreenanswers->dispfunctionkeys(false);
  attrtxt(col.coltline);
  fillscreenline(1, screenlines - fnkeylines, '\xdc', screenwidth);
  normtxt();
  showmain(0);
  dphback = col.colmenu[0];
  setseconds(false, true);
  dunrik::timex = 74;
  timey = 1;
  m2t = true;
  disp_dt();
  attrtxt(7);
  gotoxy(1, 4);
  dw_maus_an(620, 28);
}

void exitscreen(std::int8_t kind)
{
  mausaus();
  attrtxt(7);
  clrscr();
  if (deutsch) {
    if (kind == 1) cm_wl("Vielen Dank. Sie haben ein einfaches Pointprogramm sehr gl\x81" "cklich gemacht.");
    if (kind == 2) cm_wl("Leider verloren.");
  }
  const int n = res2anz(221);
  if (n > 0 && getres2(221, 1) != "(dummy)") {
    cm_wln();
    for (int i = 1; i <= n; ++i) cm_wl(getres2(221, i));
  }
  freeres();
  cm_wln();
}

void sichern(std::unique_ptr<SavedScreen>& p)
{
  p = std::make_unique<SavedScreen>();
  p->cols = pagecols();
  p->lines = pagelines();
  moff();
  readscreenrect(1, p->cols, 1, p->lines, p->cells);
  mon();
}

void holen(std::unique_ptr<SavedScreen>& p)
{
  if (!p) return;
  if ((p->cols != pagecols() || p->lines != pagelines()) && wpp() == 0 && screenresizehook) {
    // Saved at another size: the screen is built anew at the size in use.
    p.reset();
    screenresizehook(pagecols(), pagelines());
    return;
  }
  moff();
  const std::int32_t cols = std::min(p->cols, pagecols());
  const std::int32_t rows = std::min(p->lines, pagelines());
  std::vector<std::uint8_t> row;
  for (std::int32_t y = 1; y <= rows; ++y) {
    const auto from = p->cells.begin() + static_cast<std::ptrdiff_t>((y - 1) * p->cols * 2);
    row.assign(from, from + cols * 2);
    writescreenrect(1, cols, y, y, row);
  }
  mon();
  disp_dt();
  p.reset();
}

void dw_maus_aus()
{
  if (!_maus) return;
  maus_tasten_aus();
  mausaus();
  mausshown = false;
}

void dw_maus_an(std::int32_t x, std::int32_t y)
{
  if (!_maus) return;
  if (startup || mausshinit) mausinit();
  if (x + y >= 0) setmaus(x, y);
  mausan();
  maus_tasten_an();
  mausshown = true;
}

bool dw_mausshown() { return mausshown; }

void setmausemu() { iomaus = parmaus && !_maus; }

void cm_w(const std::string& s) { textout(s); }
void cm_wln() { textout("\r\n"); }
void cm_wl(const std::string& s)
{
  cm_w(s);
  cm_wln();
}
char cm_key() { return readkey(); }

void cm_rl(std::string& s, std::uint8_t m, bool dots, bool& brk)
{
  const std::int32_t x = wherex, y = wherey;
  brk = false;
  taste t;
  for (;;) {
    if (s.size() > m) s.resize(m);
    gotoxy(x, y);
    const std::size_t fill = m - s.size();
    textout(s + std::string(fill, dots ? '.' : ' ') + std::string(fill, '\b'));
    get(t, curnorm);
    if (t == keycr || t == keyesc || t == "\x18") break;
    if (t == keybs) {
      if (!s.empty()) s.pop_back();
    } else if (t.size() == 1 && static_cast<unsigned char>(t[0]) >= 32 && s.size() < m) {
      s += t;
    }
  }
  brk = t != keycr;
  s = trimmed(s);
  cm_wln();
  cursor(curnorm);
}

void dwidle() { mdelay(1); }

void testbrkconfirm(bool& brk)
{
  if (brk) return;
  testbrk(brk);
  if (!brk) return;
  appscreenanswers->pushhp(1504);
  if (!appscreenanswers->readjn(getres(160), true)) brk = false;
  appscreenanswers->pophp();
}

// The screen follows the terminal's size (never below 80 x 25). With
// windows open the frame under them is drawn at the new size at once (menu
// bar, clock, key line, separators, the key bar), keeping what the list
// area showed, and the windows are laid out again on it; the whole screen
// is built anew once they are closed.
void appscreenresize(int cols, int lines_)
{
  const auto build = [&] {
    screenwidth = std::max(cols, 80);
    screenlines = std::max(lines_, 25);
    showscreen();
  };
  // Without windows the screen is built whole; what is laid out for the
  // screen's size on it (a list over the list area, a text over the whole
  // screen) follows on its own.
  const bool windows = wpp() > 0;
  wrelayout([&](const std::vector<std::uint8_t>& base, int oldcols, int oldlines) {
    build();
    showlastkeys();
    if (!windows) return;
    const int w = std::min(oldcols, screenwidth);
    const int last = std::min(oldlines, screenlines) - fnkeylines - 1;
    std::vector<std::uint8_t> row;
    for (int y = 4; y <= last; ++y) {
      const auto from = base.begin() + static_cast<std::ptrdiff_t>((y - 1) * oldcols * 2);
      row.assign(from, from + w * 2);
      writescreenrect(1, w, y, y, row);
    }
  });
  screenflush();
}

void installappscreenresize() { screenresizehook = appscreenresize; }

void resetappscreen()
{
  fnkeylines = 1;
  gl = 20;
  mausshown = false;
}

namespace {

const ResetRegistration registeredreset{"app/appscreen", resetappscreen};

}  // namespace

}  // namespace dunrik
