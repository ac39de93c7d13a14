// Key help line, function-key bar and timed key wait.
#include "ui/keyhelp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/appservices.h"
#include "base/resource.h"
#include "base/settings.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/screenshift.h"
#include "base/resets.h"

namespace dunrik {

// Items are drawn from resource texts at the cursor, and the same pass records their columns and
// keys in shortkey, so the clickable regions follow the drawing. showkeys() resets the region
// count, clears row 2, lets the context choose its items and ends with a block at the right edge.
// Helpers hand the position on through the screen cursor, so their call order is the layout.
// dispfunctionkeys() fits its entries to the width and records no regions; wkey() polls for a key
// until a deadline.
bool keydisp = true;
std::array<keyrec, 17> shortkey;
std::int32_t lastkeys = 0;
std::int32_t lesemodepos = 0;
std::function<void()> lesemodehook;
std::function<std::int32_t()> lesemodewidth;
std::uint8_t kss = 2;
std::uint8_t colkeys = 0x03;
std::uint8_t colkeyshigh = 0x0e;
std::array<std::array<std::string, 11>, 4> fkeylabels;
bool dwdisplayed = false;
std::string dw_dw = "Tamrix";

namespace {

// Two of the three glyphs of the Enter symbol; enteritem() supplies the third as the hot letter of
// its text.
const std::string kEnterArrow = "\x11\xc4";

void addkey(std::int32_t pos, std::int32_t len, std::int32_t spot, const taste& key)
{
  // Regions count from 1 and slot 0 stays unused. enteritem() and markitem() briefly add a second
  // region before dropping it, so they need two free places below this limit.
  if (shortkeys >= 15) interr("Shortkey Overflow");
  ++shortkeys;
  shortkey[shortkeys] = keyrec{pos, static_cast<std::uint8_t>(len), static_cast<std::int8_t>(spot), key};
}

// Leaves colkeys set, so callers can go on with plain text through wrt2().
void hi(const std::string& s)
{
  attrtxt(colkeyshigh);
  wrt2(s);
  attrtxt(colkeys);
}

// An item with "^" before its hot letter.
void single(std::string s)
{
  const auto p = s.find('^');
  // An item with nothing behind its '^' is neither drawn nor recorded; wordswidth() has to skip
  // the same items.
  if (p == std::string::npos || p + 1 >= s.size()) return;
  s.erase(p, 1);
  const char hot = s[p];
  // Read before wrt2() moves the cursor, because both the region and the repainted hot letter
  // start here. "^Quit" at column 3 gives position 3, width 4, spot 1 and key q; the kss blanks
  // behind it are not clickable.
  const std::int32_t x = wherex;
  char lower = hot;
  if (lower >= 'A' && lower <= 'Z') lower = static_cast<char>(lower + 32);
  addkey(x, static_cast<std::int32_t>(s.size()), static_cast<std::int32_t>(p) + 1, taste(1, lower));
  attrtxt(colkeys);
  wrt2(s + std::string(kss, ' '));
  attrtxt(colkeyshigh);
  fwrt(x + static_cast<std::int32_t>(p), wherey, std::string(1, hot));
  attrtxt(colkeys);
}

// Calls f with each blank-separated item of a key-help entry.
template <typename F>
void foritems(const std::string& entry, F f)
{
  // The added blank closes the last item. Runs of blanks give empty pieces, which are dropped, so
  // f can read the first character.
  const std::string s = entry + " ";
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ' ') continue;
    const std::string w = s.substr(start, i - start);
    start = i + 1;
    if (!w.empty()) f(w);
  }
}

void words(const std::string& entry)
{
  foritems(entry, [](const std::string& w) {
    if (w[0] == '~' && w.size() > 1) {
      hi("^");
      const std::int32_t before = shortkeys;
      single("^" + w.substr(1));
      if (shortkeys > before) {
        // Widens the region just added by single() to take in the '^' drawn before it. "~Foo" ends
        // with key code 70 - 64 = 6 and spot -2: a negative spot counts the highlighted columns
        // from the region's start.
        keyrec& r = shortkey[shortkeys];
        r.keypos -= 1;
        r.keylen += 1;
        char c = w[1];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        r.key = taste(1, static_cast<char>(c - 64));
        r.keyspot = static_cast<std::int8_t>(-(r.keyspot + 1));
      }
    } else {
      single(w);
    }
  });
}

void enteritem(const std::string& s)
{
  // The width is three glyphs and a dash plus the text. single() then records a region for the
  // third glyph alone, and lowering shortkeys drops it so that this one stands for the whole item.
  addkey(wherex, static_cast<std::int32_t>(s.size()) + 4, -3, keycr);
  hi(kEnterArrow);
  single("^\xd9-" + s);
  --shortkeys;
}

void markitem()
{
  // The width is fixed: "Space/F7/F8-" takes 12 columns, which leaves nine for the text whatever
  // its length.
  addkey(wherex, 21, -11, " ");
  hi("Space/F7/F");
  single("^8-" + getres2(20, 0));
  --shortkeys;
}

void spaceitem(const std::string& s)
{
  hi("Spac");
  single("^e-" + s);
}

void plusminus()
{
  addkey(wherex, 1, 1, "+");
  hi("+");
  wrt2("/");
  addkey(wherex, 1, 1, "-");
  hi("-");
}

void blanksto(std::int32_t col)
{
  attrtxt(colkeys);
  // Does nothing when the cursor is already at or beyond col, so text that has run too far is not
  // overwritten.
  if (wherex < col) wrt2(std::string(col - wherex, ' '));
}

void rightpair(const std::string& s1, const std::string& s2)
{
  // The pair and its two closing blanks end exactly in the last column: with 80 columns and "Esc"
  // it starts at 76 and the blanks fill 79 and 80.
  blanksto(screenwidth - static_cast<std::int32_t>(s1.size() + s2.size()) - 1);
  hi(s1);
  wrt2(s2 + "  ");
}

std::string res20(int n) { return getres2(20, n); }

// The word for Q in "Tab / Quit", without the '^' before its hot letter.
std::string quitword()
{
  std::string q = res20(23);
  if (const auto hat = q.find('^'); hat != std::string::npos) q.erase(hat, 1);
  return q;
}

// The column where "Tab / Quit" begins.
std::int32_t tabquitcol() { return screenwidth - 7 - static_cast<std::int32_t>(quitword().size()); }

// The columns words(entry) takes with gap blanks after each item: "~X..."
// shows as "^X...", elsewhere the '^' before the hot letter takes no
// column, and an item without one is not shown.
std::int32_t wordswidth(const std::string& entry, std::int32_t gap)
{
  // Must stay in step with words() and single(), since showkeys() chooses the gap from this sum
  // before drawing.
  std::int32_t w = 0;
  foritems(entry, [&](const std::string& item) {
    const auto len = static_cast<std::int32_t>(item.size());
    if (item[0] == '~' && len > 1)
      w += len + gap;
    else if (const auto hat = item.find('^'); hat != std::string::npos && hat + 1 < item.size())
      w += len - 1 + gap;
  });
  return w;
}

// "Tab / Quit" at the right end: the word for Q from the texts, its hot
// letter behind the '^'; the key stays Q in every language.
void tabquit()
{
  const std::string q = quitword();
  const std::string hot = q.substr(0, 1);
  const std::string rest = q.size() > 1 ? q.substr(1) : std::string();
  // With 80 columns and a four-letter word this is column 69: Tab at 69, the word at 75, blanks at
  // 79 and 80. rightpair() then finds the cursor in place and adds no padding.
  blanksto(tabquitcol());
  addkey(wherex, 3, -3, keytab);
  hi("Tab");
  wrt2(" / ");
  addkey(wherex, static_cast<std::int32_t>(q.size()), 1, "q");
  rightpair(hot, rest);
}

void escblock()
{
  rightpair("Esc", "");
  // The same column rightpair() computes for three letters.
  addkey(screenwidth - 4, 3, -3, keyesc);
}

}  // namespace

void showkeys(std::int32_t nr)
{
  // Leaves shortkeys and lastkeys as they were, so the last drawn context stays recorded.
  if (!keydisp) return;
  const ScreenCoordinates onscreen;
  shortkeys = 0;
  gotoxy(1, 2);
  attrtxt(colkeys);
  fillscreenline(1, 2, ' ', screenwidth);
  moff();
  wrt2("  ");
  const std::int32_t n = nr < 0 ? -nr : nr;
  switch (n) {
    case 1: {
      // The read-mode indicator needs its room before "Tab / Quit" (a date
      // with its time): on a narrow screen the items move closer.
      // It stands one blank behind the last item.
      const std::string e = res20(1);
      const std::int32_t need = lesemodewidth ? lesemodewidth() : 0;
      const std::int32_t x0 = wherex;
      // The columns between the indicator's start and the blank before "Tab". With that block at
      // 69, x0 at 3 and items 50 wide at gap 2, the indicator starts at 52 and has 16.
      auto room = [&](std::int32_t gap) { return tabquitcol() - (x0 + wordswidth(e, gap) - gap + 1) - 1; };
      // single() reads the global kss, so the narrower gap is set only while the items are drawn.
      const std::uint8_t kept = kss;
      if (room(kss) < need) kss = 1;
      const std::int32_t gap = kss;
      words(e);
      kss = kept;
      // The cursor stands behind the last item's gap; taking that off and adding one leaves a
      // single blank.
      lesemodepos = wherex - gap + 1;
      gotoxy(wherex + 10, 2);
      tabquit();
      break;
    }
    case 2:
      words(res20(2));
      tabquit();
      break;
    case 3: {
      const std::string e = res20(3);
      if (e.size() >= 58) kss = 1;
      words(e);
      kss = 2;
      plusminus();
      tabquit();
      break;
    }
    case 4:
      words(res20(4));
      plusminus();
      tabquit();
      break;
    case 5:
      words(res20(nr > 0 ? 5 : 6));
      escblock();
      break;
    case 6:
      words(res20(nr > 0 ? 7 : 8));
      escblock();
      break;
    case 7:
      enteritem(res20(9));
      escblock();
      break;
    case 8:
      single(res20(10));
      single(res20(22));
      enteritem(res20(9));
      escblock();
      break;
    case 9:
      markitem();
      enteritem(res20(nr < 0 ? 11 : 12));
      escblock();
      break;
    case 10:
      markitem();
      enteritem(res20(21));
      escblock();
      break;
    case 11:
      markitem();
      words(res20(13));
      enteritem(res20(14));
      escblock();
      break;
    case 12:
      markitem();
      enteritem(res20(15));
      escblock();
      break;
    case 13:
      spaceitem(res20(16));
      escblock();
      break;
    case 14:
      words(res20(17));
      addkey(wherex, 3, -3, keycr);
      hi("\x11\xc4\xd9");
      escblock();
      break;
    case 15:
      plusminus();
      wrt2(res20(18));
      escblock();
      break;
    case 16:
      spaceitem(res20(19));
      escblock();
      break;
    case 17:
      escblock();
      break;
    case 18:
      spaceitem(res20(20));
      escblock();
      break;
    default:
      // An unknown context, 0 included, leaves a cleared line without regions.
      break;
  }
  mon();
  freeres();
  lastkeys = nr;
  // Runs last, when lesemodepos is set and the line is complete.
  if (n == 1 && lesemodehook) lesemodehook();
}

void showlastkeys() { showkeys(lastkeys); }

void dispfunctionkeys(bool editor)
{
  const ScreenCoordinates onscreen;
  std::int32_t n = 0, w = 0;
  if (!editor)
    for (int row = 1; row <= 3; ++row)
      for (int k = 1; k <= 10; ++k)
        if (!fkeylabels[row][k].empty()) {
          ++n;
          // Three columns go to the modifier letter, the digit and the dash.
          w += static_cast<std::int32_t>(fkeylabels[row][k].size()) + 3;
        }
  // Three labels of six letters give w = 27 and 33 with double gaps, below 42, so two blanks are
  // used.
  const std::int32_t s = n * 2 + w < 42 ? 2 : 1;
  w += s * n;
  const std::string h = getres(100).substr(0, 10);
  const std::string m = getres(101).substr(0, 10);
  const std::int32_t hl = static_cast<std::int32_t>(h.size()), ml = static_cast<std::int32_t>(m.size());
  moff();
  gotoxy(1, screenlines);
  auto entry = [s](const std::string& e) {
    const auto dash = e.find('-');
    attrtxt(colkeyshigh);
    wrt2(e.substr(0, dash));
    attrtxt(colkeys);
    if (dash != std::string::npos) wrt2(e.substr(dash, 60));
    wrt2(std::string(s, ' '));
  };
  // The fixed entries give way to the labels as w grows: F6 goes first, then F9, and F1 last.
  if (screenwidth - 10 - hl > w) entry("F1-" + h);
  if (screenwidth - 23 - hl - ml > w) entry("F6-" + m);
  if (screenwidth - 18 - hl > w) entry("F9-DOS");
  if (editor) {
    entry("F10-" + getres(133));
  } else {
    static const char kMod[] = {' ', 'S', 'C', 'A'};
    for (int row = 1; row <= 3; ++row)
      for (int k = 1; k <= 10; ++k) {
        const std::string& label = fkeylabels[row][k];
        if (label.empty()) continue;
        // A label that does not fit is passed over, but a shorter one after it may still be drawn.
        // The row test stops output once the cursor has left the last line.
        if (wherex + static_cast<std::int32_t>(label.size()) + 3 <= screenwidth + 1 && wherey == screenlines)
          entry(std::string(1, kMod[row]) + std::to_string(k) + "-" + label);
      }
  }
  attrtxt(colkeys);
  // Asks for at least eleven free columns; the name is then set flush right.
  dwdisplayed = wherey == screenlines && wherex <= screenwidth - 10;
  if (dwdisplayed) {
    fillscreenline(wherex, screenlines, ' ', screenwidth - wherex + 1);
    fwrt(screenwidth - static_cast<std::int32_t>(dw_dw.size()) + 1, screenlines, dw_dw);
  } else if (wherey == screenlines && wherex <= screenwidth) {
    fillscreenline(wherex, screenlines, ' ', screenwidth - wherex + 1);
  }
  mon();
}

void wkey(std::uint16_t sec, bool count)
{
  const std::int32_t t0 = ticker();
  const std::int32_t end = t0 + static_cast<std::int32_t>(sec) * 100;
  std::int32_t last = -1;
  // Drops keys typed before the wait began, but not when forwarded keys are queued.
  if (forwardkeys.empty()) clearkeybuf();
  for (;;) {
    // A ticker that falls below its starting value also ends the wait, which otherwise could run
    // far too long.
    while (ticker() < end && ticker() >= t0 && !keypressed()) {
      multi2();
      const std::int32_t rest = static_cast<std::int32_t>(std::lround((end - ticker()) / 100.0));
      // Redraws only when the seconds change; 250 hundredths left round to 3 and show as 00:03.
      if (count && rest % 60 != last) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2d:%.2d", std::max(rest, 0) / 60, std::max(rest, 0) % 60);
        moff();
        fwrt(wherex, wherey, buf);
        mon();
        last = rest % 60;
      }
      // Sleep until a key comes or the next tenth of a second.
      waitforkey(std::chrono::milliseconds(100));
    }
    if (!keypressed()) return;
    // Noted before readkey(), which may empty the queue.
    const bool forwarded = !forwardkeys.empty();
    const CurType cur = lastcur;
    taste t(1, readkey());
    // A leading zero byte marks a two-part key, so its second half must be read too.
    if (t[0] == '\0') t += readkey();
    cursor(cur);
    const bool mouse = t.size() == 2 && static_cast<unsigned char>(t[1]) >= 240 &&
                       static_cast<unsigned char>(t[1]) <= 249;
    // The wait resumes with the same end, so mouse events do not lengthen it.
    if (mouse && t != mauslup && t != mausrup) continue;
    if (forwarded) _keyboard(t);
    return;
  }
}

// The two read-mode hooks and dw_dw keep their values.
void resetkeyhelp()
{
  keydisp = true;
  shortkey = {};
  shortkeys = 0;
  lastkeys = 0;
  lesemodepos = 0;
  kss = 2;
  colkeys = 0x03;
  colkeyshigh = 0x0e;
  fkeylabels = {};
  dwdisplayed = false;
}

namespace {

const ResetRegistration registeredreset{"ui/keyhelp", resetkeyhelp};

}  // namespace

}  // namespace dunrik
