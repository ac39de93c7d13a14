/*
 * Parses comma-separated menu texts into entries, draws the bar and its nested menus and runs them
 * on keys and mouse. getmenu parses its menu, loops over the input and calls itself for an entry
 * that opens another menu. menulevel is the depth, and menustack holds the position chosen at each
 * depth, from which menurestart replays the last path. Negative results steer the calling level:
 * -1 and -2 go to the left and right neighbour, -3 hands a click back. The bar's parsed form stays
 * in mainmenu until freemain or resetmenus drops it.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <optional>

#include "base/settings.h"
#include "ui/keys.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/path.h"
#include "base/resource.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "ui/screenshift.h"
#include "base/resets.h"

namespace dunrik {

std::array<std::string, kMenuCount> menu;
std::array<std::uint8_t, kMenuCount> menupos;
// A set bit disables: bit k of menable[i] covers the entries of text i whose number ends in hex
// digit k.
std::array<std::uint16_t, kMenuCount> menable;
// The position of the checked entry, from 1; 0 means that the menu has no check mark, and the
// blank key then moves on instead of checking.
std::array<std::uint8_t, kMenuCount> checker;
std::int32_t main_n = 0;
std::array<MainRange, kMaxMainEntries + 1> mainrange;
std::array<std::int32_t, kMaxMainEntries + 1> hmpos;
std::uint8_t menulevel = 0;
std::array<std::uint8_t, 5> menustack;
// The depth at which the last entry was chosen. A replay opens menus up to this level and stops
// there.
std::uint8_t menulast = 0;
bool menurestart = false;
std::vector<std::int16_t> hidden;
std::int16_t anzhidden = 0;
MenuColours menucolours;
Seam<MenuAnswers> menuanswers(nullimpl<NullMenuAnswers>(), "ui/menu/menuanswers");

// The qualified name is needed in these three members; without it each would call itself.
void MenuAnswers::hlp(int page) { dunrik::hlp(static_cast<std::uint16_t>(page)); }
void MenuAnswers::blindon(bool total) { dunrik::blindon(total); }
void MenuAnswers::blindoff() { dunrik::blindoff(); }

namespace {


std::optional<menuarray> mainmenu;  // the parsed bar, from the first drawing to freemain()

// Stands in an entry's text before the number of the menu it opens. splittext reads the number and
// cuts the text off at the mark.
constexpr char kChainMark = '\xf9';
constexpr char kCheckMark = '\xfb';

// The letters of a hot key compare upper-cased, the lower-case umlauts of
// code page 437 included.
char upkey(char c)
{
  switch (static_cast<unsigned char>(c)) {
    case 0x81: return '\x9a';
    case 0x84: return '\x8e';
    case 0x94: return '\x99';
  }
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool isseparator(const mprec& e) { return e.mstr == "-"; }

// The entries of one menu text appended to ma[1..n].
void splittext(std::string_view text, std::uint8_t nr, std::uint16_t disabled, menuarray& ma,
               std::int32_t& n, bool nummern)
{
  std::string rest(text);
  for (;;) {
    const auto comma = rest.find(',');
    if (comma == std::string::npos) break;
    // Drops the menu's name on the first pass and the entry just read on later ones.
    rest.erase(0, comma + 1);
    mprec e;
    // An entry is three hex digits, an optional "!" and the text with "^" before the hot key.
    // "0d2!Te^xt" gives number 0x0d2, tested against bit 2, keep set, text "Text", hpos 3 and hot
    // key X. A separator followed by a comma has no number.
    if (nummern && rest.compare(0, 2, "-,") != 0) {
      int v = 0;
      bool ok = rest.size() >= 3;
      for (int i = 0; i < 3 && ok; ++i) {
        const int d = hexdigitval(rest[i]);
        ok = d >= 0;
        v = v * 16 + d;
      }
      e.mpnr = ok ? v : 0;
      rest.erase(0, std::min<std::size_t>(3, rest.size()));
      e.enabled = (disabled & (1u << (e.mpnr & 15))) == 0;
    }
    if (!rest.empty() && rest.front() == '!') {
      e.keep = true;
      rest.erase(0, 1);
    }
    const auto next = rest.find(',');
    const auto caret = rest.find('^');
    // The caret belongs to this entry when it stands before the next comma; otherwise it marks a
    // later one.
    if (caret != std::string::npos && (next == std::string::npos || caret < next)) {
      rest.erase(caret, 1);
      e.hpos = static_cast<std::uint8_t>(std::min<std::size_t>(caret + 1, 255));
    }
    e.mstr = rest.substr(0, std::min<std::size_t>(rest.find(','), 30));
    if (e.hpos > 0 && e.hpos <= e.mstr.size()) {
      e.hkey = upkey(e.mstr[e.hpos - 1]);
    } else {
      e.hpos = 0;
      // Stands for "no hot key", which mainkey and the replay in getmenu test for.
      e.hkey = '\xff';
    }
    const auto mark = e.mstr.find(kChainMark);
    if (mark != std::string::npos) {
      int chain = 0;
      // Reading stops once the value has reached 1000, so a long row of digits cannot overflow the
      // int.
      for (std::size_t i = mark + 1; i < e.mstr.size() && std::isdigit(static_cast<unsigned char>(e.mstr[i])) &&
                                     chain < 1000;
           ++i)
        chain = chain * 10 + (e.mstr[i] - '0');
      // A number that names no menu opens nothing.
      e.chain = chain > 0 && chain < kMenuCount ? static_cast<std::uint8_t>(chain) : 0;
      e.mstr.erase(mark);
      if (nr > 0 && e.mstr.find("..") == std::string::npos) e.mstr += "..";
    }
    // Cutting at the chain mark may have removed the hot key's letter, so the position is tested
    // again.
    if (e.hpos > e.mstr.size()) {
      e.hpos = 0;
      e.hkey = '\xff';
    }
    // Hidden entries can leave separators at the start or next to each other; those are dropped
    // here, and trailing ones after the loop.
    const bool dropped = menuhidden(e.mpnr) ||
                         (isseparator(e) && (n == 0 || isseparator(ma[n])));
    if (!dropped) {
      // Entries count from 1; ma[0] is a placeholder.
      ++n;
      if (static_cast<std::int32_t>(ma.size()) <= n) ma.resize(n + 1);
      ma[n] = e;
    }
  }
  while (n > 0 && isseparator(ma[n])) --n;
}

// The index into the colour tables; levels deeper than 3 share the colours of level 3.
std::uint8_t level_(std::uint8_t level) { return std::min<std::uint8_t>(level, 3); }

// Writes s at (x, y) in attribute a.
void put(std::int32_t x, std::int32_t y, std::uint8_t a, std::string_view s)
{
  attrtxt(a);
  fwrt(x, y, s);
}

std::string padded(std::string s, std::size_t width)
{
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

// The column ranges of the bar's entries, from column 2 on.
void mainranges(const menuarray& ma, std::int32_t n)
{
  int p = 2;
  for (int i = 1; i <= std::min(n, kMaxMainEntries); ++i) {
    const int len = static_cast<int>(ma[i].mstr.size());
    // The range includes the blank that showmain draws on both sides: a text of four letters at
    // column 2 covers 2 to 7, and the next entry starts at 8.
    mainrange[i] = {static_cast<std::uint8_t>(std::min(p, 255)), static_cast<std::uint8_t>(std::min(p + len + 1, 255))};
    p += len + 2;
  }
}

void parsemain()
{
  if (mainmenu) return;
  mainmenu.emplace(1);
  splitmenu(0, *mainmenu, main_n, true);
  main_n = std::min(main_n, kMaxMainEntries);
  mainranges(*mainmenu, main_n);
}

// The bar's entry under screen column x of row 1, 0 when none.
int mainentryat(std::int32_t x)
{
  parsemain();
  if (main_n == 0 || x < mainrange[1].first || x > mainrange[main_n].last) return 0;
  // The ranges adjoin without gaps, so the first one that ends at or behind x contains it.
  for (int i = 1; i <= main_n; ++i)
    if (mainrange[i].last >= x) return i;
  return 0;
}

// One run of a menu: the state getmenu() keeps between keys.
struct MenuRun {
  std::uint8_t nr;
  std::int32_t x, y;
  menuarray ma;
  std::int32_t n = 0;
  // The inner width of a drop-down: the longest text plus the check column and a blank at the
  // right.
  std::int32_t ml = 0;
  std::int32_t p = 1;
  // No entry can be selected; Enter and the moving keys then do nothing, while Esc still works.
  bool dead = false;

  bool bar() const { return nr == 0; }
  // The bar passes over disabled entries. A drop-down lets the selection rest on them, in a colour
  // of its own, and getmenu refuses them at Enter.
  bool selectable(int i) const
  {
    return i >= 1 && i <= n && !isseparator(ma[i]) && (!bar() || ma[i].enabled);
  }
  // From p on in steps of dir to the next selectable entry, cyclically;
  // p itself first when self.
  void step(int dir, bool self)
  {
    if (dead) return;
    int q = p;
    if (self && selectable(q)) return;
    // At most n steps, so the search ends even if nothing is selectable. With n = 3, a step
    // forward from 3 goes to 1.
    for (int i = 0; i < n; ++i) {
      q += dir;
      if (q > n) q = 1;
      if (q < 1) q = n;
      if (selectable(q)) {
        p = q;
        return;
      }
    }
  }
  void parse()
  {
    // The selection p keeps its old value, so callers have to bring it back into 1..n after a new
    // parse.
    ma.assign(1, mprec{});
    n = 0;
    splitmenu(nr, ma, n, true);
    if (bar()) n = std::min(n, kMaxMainEntries);
    dead = true;
    for (int i = 1; i <= n; ++i)
      if (selectable(i)) dead = false;
  }

  void draw() const
  {
    if (bar()) {
      showmain(static_cast<std::int8_t>(p));
      return;
    }
    const std::uint8_t lv = level_(menulevel);
    const auto& c = menucolours;
    moff();
    for (int i = 1; i <= n; ++i) {
      const mprec& e = ma[i];
      const bool high = i == p && !dead;
      const std::uint8_t a = high ? (e.enabled ? c.inv[lv] : c.seldis[lv]) : (e.enabled ? c.menu[lv] : c.dis[lv]);
      if (isseparator(e)) {
        // One character wider than the inner part on both sides, so that the line joins the frame
        // at x and x + ml + 1.
        put(x, y + i, c.menu[lv], "\xc3" + std::string(ml, '\xc4') + "\xb4");
        continue;
      }
      const char check = checker[nr] == i ? kCheckMark : ' ';
      if (e.hpos == 0) {
        put(x + 1, y + i, a, check + padded(e.mstr, ml - 1));
      } else if (!e.enabled) {
        put(x + 1, y + i, a, " " + padded(e.mstr, ml - 1));
      } else {
        put(x + 1, y + i, a, check + padded(e.mstr, ml - 1));
        // The letter is painted over the finished line in the hot key colour. The check column
        // shifts it by one, and a letter beyond the padded width is left out.
        if (e.hpos <= ml - 1)
          put(x + 1 + e.hpos, y + i, high ? c.invhi[lv] : c.high[lv], std::string(1, e.mstr[e.hpos - 1]));
      }
    }
    mon();
  }
};

}  // namespace

void splitmenu(std::uint8_t nr, menuarray& ma, std::int32_t& n, bool nummern)
{
  n = 0;
  if (ma.empty()) ma.resize(1);
  if (nr >= kMenuCount) return;
  splittext(menu[nr], nr, menable[nr], ma, n, nummern);
  // Menu 2 continues with text 43. n runs on, so the separator rules also hold across the seam,
  // while the disabled bits come from menable[43].
  if (nr == 2) splittext(menu[43], nr, menable[43], ma, n, nummern);
}

bool menuhidden(std::int32_t mpnr)
{
  switch (mpnr) {
    case 0x000:
    case 0x001:
    case 0x011: return false;
    case 0x017:
    case 0x0f5:
    case 0x0f6:
    case 0x125:
    case 0x1c7: return true;
    case 0x069: return savetype == 0;
    case 0x11a: return !(deutsch && pardebug);
    case 0x1ca: return !languageopt;
  }
  // The smaller of the two counts is used, so a wrong anzhidden cannot lead behind the end of
  // hidden.
  const int count = std::min<int>(anzhidden, static_cast<int>(hidden.size()));
  if (count <= 0) return false;
  int left = 0, right = count - 1;
  // A binary search, so hidden must be in ascending order. It narrows down to two neighbours, and
  // both are compared: looking for 8 in 3, 5, 8, 9, 12 ends with left on 5 and right on 8.
  while (right - left > 1) {
    const int m = (left + right) / 2;
    if (hidden[m] < mpnr)
      left = m;
    else
      right = m;
  }
  return hidden[left] == mpnr || hidden[right] == mpnr;
}

// The menu's number counts hundreds and the item units: 0x0d2 is menu 13, item 2, and gives page
// 11302.
int menuhelppage(std::int32_t mpnr) { return 10000 + (mpnr >> 4) * 100 + (mpnr & 15); }

void showmain(std::int8_t nr)
{
  const ScreenCoordinates onscreen;
  parsemain();
  menuarray& ma = *mainmenu;
  // Main entry 3 serves no purpose in the view of the automatic messages.
  if (main_n >= 3) {
    // Written to both places, because the parsed bar is not parsed again here, while getmenu
    // builds its own copy from menable.
    const bool on = menuanswers->aktdispmode() != 20;
    ma[3].enabled = on;
    if (on)
      menable[0] &= static_cast<std::uint16_t>(~(1u << 3));
    else
      menable[0] |= 1u << 3;
  }
  const auto& c = menucolours;
  const std::uint8_t saved = textattr;
  moff();
  int col = 2;
  for (int i = 1; i <= main_n; ++i) {
    const mprec& e = ma[i];
    // The column of the entry's first letter, one behind the blank. getmenu subtracts 1 to line up
    // a sub-menu with the entry.
    hmpos[i] = col + 1;
    if (e.enabled) {
      put(col, 1, i == nr ? c.inv[0] : c.menu[0], " " + e.mstr + " ");
      if (e.hpos > 0) put(col + e.hpos, 1, i == nr ? c.invhi[0] : c.high[0], std::string(1, e.mstr[e.hpos - 1]));
    } else {
      put(col, 1, c.dis[0], " " + e.mstr + " ");
    }
    col += static_cast<int>(e.mstr.size()) + 2;
  }
  mon();
  // put changes textattr, so the caller's attribute is restored.
  textattr = saved;
}

taste mainkey(std::uint8_t p)
{
  // A column without an entry and an entry without a hot key both give a single zero byte.
  const int i = mainentryat(p);
  if (i == 0 || (*mainmenu)[i].hkey == '\xff') return taste(1, '\0');
  return taste(1, (*mainmenu)[i].hkey);
}

void freemain()
{
  // The next parsemain reads the texts and disabled bits afresh, so a change to menu[0] shows in
  // the bar after this call.
  mainmenu.reset();
  main_n = 0;
}

void setenable(std::uint8_t mnu, std::uint8_t nr, bool flag)
{
  if (mnu >= kMenuCount || nr > 15) return;
  if (flag)
    menable[mnu] &= static_cast<std::uint16_t>(~(1u << nr));
  else
    menable[mnu] |= static_cast<std::uint16_t>(1u << nr);
}

void setmenup(std::string_view mnu, std::uint8_t nr, std::string_view anew)
{
  static const char hex[] = "0123456789abcdef";
  const std::string name = fnlower(mnu);
  for (int i = 0; i < kMenuCount; ++i) {
    const std::string low = fnlower(menu[i]);
    if (low.compare(0, name.size(), name) != 0) continue;
    // For item 6 of menu 13 the key is ",0d6". The comma keeps it from matching digits inside
    // another entry.
    const std::string key = {',', hex[(i >> 4) & 15], hex[i & 15], hex[nr & 15]};
    const auto at = low.find(key);
    if (at == std::string::npos) return;
    const auto end = menu[i].find(',', at + 1);
    // Replaces everything between the commas, the three digits included, so anew has to bring its
    // own number. The position comes from the lowered copy and fits if lowering keeps the length.
    menu[i].replace(at + 1, (end == std::string::npos ? menu[i].size() : end) - at - 1, anew);
    return;
  }
}

void setmenupos(std::string_view mnu, std::uint8_t newpos)
{
  const std::string name = fnlower(mnu);
  for (int i = 0; i < kMenuCount; ++i)
    if (fnlower(menu[i]).compare(0, name.size(), name) == 0) {
      menupos[i] = newpos;
      return;
    }
}

void setextraktmenu()
{
  const int k = std::max(0, std::atoi(getres2(104, 2).c_str()));
  const std::string formats = getres2(104, 3);
  // The format names stand in one text, k characters each: with k = 8, type 2 takes the characters
  // from offset 16. A start beyond the end would make substr throw, hence the test below.
  const std::size_t from = static_cast<std::size_t>(k) * extrakttyp;
  const std::string shown = from < formats.size() ? formats.substr(from, k) : std::string();
  // The chain mark with 13 makes the entry open menu 13, where menu_keep sets the type.
  setmenup("Extrakt", 6, getres2(104, 1) + shown + kChainMark + "13");
  freeres();
}

namespace {

// The template files of menu 8, by item.
const char* templatefile(int item)
{
  static const char* const files[] = {nullptr,        "HEADER.DWS", "PRIVHEAD.DWS", "QBRETT.DWS",
                                      "QPRIV.DWS",    "QPMPRIV.DWS", "QUOTETO.DWS", "WEITER.DWS",
                                      "ERNEUT.DWS",   nullptr,       "SIGNATUR.DWS", "PRIVSIG.DWS",
                                      "EMPFBEST.DWS", "CANCEL.DWS"};
  return item >= 1 && item <= 13 ? files[item] : nullptr;
}

// Any template file: asked for by name, ".DWS" added to a bare name.
void miscschab()
{
  std::string fn;
  if (!menuanswers->readfilename(getres(103), "*.DWS", fn) || fn.empty()) return;
  const auto slash = fn.find_last_of("\\/");
  const auto dot = fn.rfind('.');
  // A dot before the last slash belongs to a directory, so a name such as "A.B\TEXT" still gets
  // the extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) fn += ".DWS";
  if (fnupper(fn.substr(fn.rfind('.'))) != ".DWS") {
    rfehler(2);
    return;
  }
  menuanswers->editfile(fn);
}

}  // namespace

void menu_keep(std::int32_t m)
{
  // The lowest hex digit is the item and the rest the menu: 0x08a is item 10 of menu 8.
  const int item = m & 15;
  const int mnu = m >> 4;
  if (mnu == 8) {
    if (exteditor >= 3 || item >= 14) {
      if (item == 14) miscschab();
      return;
    }
    wpush(1, 80, 1, 2, "-");
    put(1, 1, menucolours.edithead, padded(" " + getres2(132, item), 80));
    freeres();
    if (item == 10 || item == 11) {
      menuanswers->sigedit(templatefile(item));
    } else if (const char* fn = templatefile(item)) {
      menuanswers->editfile(fn);
    }
    wpop();
  } else if (mnu == 13) {
    // Item 1 stands for type 0. The next call changes a menu text, and getmenu parses its menu
    // again after menu_keep.
    extrakttyp = static_cast<std::uint8_t>(std::max(0, item - 1));
    setextraktmenu();
  }
}

// Returns the number of the chosen entry, 0 for Esc or an empty menu, -1 or -2 for leaving to the
// left or right and -3 for a click elsewhere. The caller raises menulevel before opening a
// sub-menu and lowers it afterwards. The last position is kept in menupos for the next opening.
std::int32_t getmenu(std::uint8_t nr, const taste& enterkey, std::int32_t x, std::int32_t y)
{
  if (nr >= kMenuCount) return 0;
  std::int32_t result = -1;
  taste enter = enterkey;
  if (nr == 0) {
    menulevel = 0;
    // A replay starts from the position stored for the bar: its hot key takes the place of the
    // caller's key and opens the entry below. Without a hot key the replay branch in the loop does
    // it.
    if (menurestart) {
      parsemain();
      const int i = menustack[0];
      enter = i >= 1 && i <= main_n && (*mainmenu)[i].hkey != '\xff' ? taste(1, (*mainmenu)[i].hkey) : taste();
    }
  }
  MenuRun m{nr, x, y, {}, 0, 0, 1, false};
  m.parse();
  if (m.n == 0) return 0;
  m.p = std::clamp<std::int32_t>(menupos[nr], 1, m.n);
  // The stored position may now be a separator or a disabled bar entry, so the selection moves on
  // from there.
  m.step(1, true);

  std::string pending;       // automatic keys, served before anything else
  bool pendingclick = false;  // a left-button press to evaluate here
  const std::uint8_t lv = level_(menulevel);
  if (!m.bar()) {
    m.ml = 0;
    for (int i = 1; i <= m.n; ++i) m.ml = std::max<std::int32_t>(m.ml, static_cast<std::int32_t>(m.ma[i].mstr.size()));
    m.ml += 2;
    // The frame needs ml + 2 columns, so its right edge ends at column 79 at most: with ml = 30, x
    // is at most 48.
    m.x = std::min<std::int32_t>(m.x, 78 - m.ml);
    // Taller than the room below its entry: moved up until the frame and
    // its shadow end above the last row (the key bar), never above row 2.
    m.y = std::max<std::int32_t>(2, std::min<std::int32_t>(m.y, screenlines - m.n - 3));
    if (menulevel == 1) menuanswers->blindon(false);
    attrtxt(menucolours.menu[lv]);
    forcecolor = true;
    wpushs(m.x, m.x + m.ml + 1, m.y, m.y + m.n + 1, "");
    forcecolor = false;
  } else if (enter != keyf10 && enter.size() == 1) {
    const char k = upkey(enter[0]);
    for (int i = 1; i <= m.n; ++i)
      if (m.ma[i].hkey == k) {
        m.p = i;
        // The entry is opened by a queued Enter, so it takes the same path as a key typed by the
        // user.
        pending = keycr;
        break;
      }
  }

  int shown = -1;
  bool done = false;
  bool enterchosen = false;
  while (!done) {
    mauszuo = m.p > 1;
    mauszuu = m.p < m.n;
    // Drawing waits for a changed selection; code that changes texts or marks sets shown to -1 to
    // force it.
    if (m.p != shown) {
      m.draw();
      shown = m.p;
    }
    menuanswers->hlp(menuhelppage(m.ma[m.p].mpnr));
    // The key: automatic steps first, then a replay of the last path, then
    // the keyboard.
    taste t;
    if (!pending.empty()) {
      // Special keys are a zero byte and a scan code, so they take two characters from the queue.
      const std::size_t len = pending[0] == '\0' ? 2 : 1;
      t = pending.substr(0, len);
      pending.erase(0, len);
    } else if (pendingclick) {
      pendingclick = false;
      t = mausleft;
    } else if (menurestart) {
      const int i = menustack[std::min<int>(menulevel, 4)];
      // The replay ends at the level of the last choice, or earlier when the stored entry is gone
      // or disabled. The selection is put on the entry, but it is not chosen.
      if (menulevel >= menulast || i < 1 || i > m.n || !m.ma[i].enabled) {
        menurestart = false;
        if (i >= 1 && i <= m.n) m.p = i;
        continue;
      }
      m.p = i;
      t = keycr;
    } else {
      if (auswahlcursor) {
        if (m.bar())
          gotoxy(hmpos[m.p] - 1, 1);
        else
          gotoxy(m.x + 1, m.y + m.p);
        get(t, curon);
      } else {
        get(t, curoff);
      }
    }

    if (t.size() == 2 && t[0] == '\0' && static_cast<unsigned char>(t[1]) >= 0xf0 &&
        static_cast<unsigned char>(t[1]) <= 0xf9) {
      // Mouse: where the pointer is, relative to the menu.
      const std::int32_t mx = _mausx(), my = _mausy();
      int entry = 0;
      if (m.bar()) {
        if (my == 1) entry = mainentryat(mx);
        if (entry > m.n) entry = 0;
      } else {
        const std::int32_t cx = mx - m.x, ry = my - m.y;
        if (cx >= 1 && cx <= m.ml && ry >= 1 && ry <= m.n) entry = ry;
      }
      if (entry > 0) {
        if (m.selectable(entry)) {
          // In a drop-down a press or a drag selects and the release chooses. In the bar a press
          // already opens the entry.
          if (t == mauslup) {
            m.p = entry;
            t = keycr;
          } else if (t == mausright) {
            t = keyesc;
          } else if (t == mausleft || t == mauslmoved) {
            m.p = entry;
            t = m.bar() ? keycr : taste();
          } else {
            t.clear();
          }
        } else {
          t = t == mausright ? keyesc : taste();
        }
      } else if (t == mausleft) {
        // A press off this menu closes it. The calling level sets pendingclick and evaluates the
        // press at the pointer, so the click can pass through several levels.
        result = -3;
        break;
      } else if (!m.bar() && t == mauslmoved && my == 1) {
        // Dragging onto another bar entry closes the open menus level by level, until the bar
        // takes the replayed press and opens that entry.
        const int over = mainentryat(mx);
        if (over > 0 && over != menustack[0]) {
          result = -3;
          break;
        }
        t.clear();
      } else if (t == mausright) {
        t = keyesc;
      } else {
        t.clear();
      }
    }

    if (t == keyaltf4) {
      quit = true;
      result = -2;
      break;
    }
    if (!m.dead && !t.empty()) {
      bool hot = false;
      if (t.size() == 1) {
        const char k = upkey(t[0]);
        for (int i = 1; i <= m.n; ++i)
          if (m.ma[i].hkey == k && m.ma[i].enabled) {
            m.p = i;
            t = keycr;
            hot = true;
            break;
          }
      }
      if (!hot) {
        const bool forward = (m.bar() && t == keyrght) || (!m.bar() && t == keydown) || t == keytab ||
                             (t == " " && checker[nr] == 0);
        const bool backward = (m.bar() && t == keyleft) || (!m.bar() && t == keyup) || t == keystab;
        if (t == keyhome) {
          m.p = 1;
          m.step(1, true);
        } else if (t == keyend) {
          m.p = m.n;
          m.step(-1, true);
        } else if (forward) {
          m.step(1, false);
        } else if (backward) {
          m.step(-1, false);
        } else if (t == " ") {
          checker[nr] = static_cast<std::uint8_t>(m.p);
          // The position did not change, so the new check mark needs a forced redraw.
          shown = -1;
        }
      }
    }
    if (m.bar()) {
      if (t == keyf10) t = keyesc;
      if (t == keydown) t = keycr;
    }

    if (t == keyesc) {
      result = 0;
      done = true;
    } else if (t == keycr && !m.dead) {
      mprec& e = m.ma[m.p];
      if (!e.enabled || isseparator(e)) {
        errsound();
        continue;
      }
      if (e.chain > 0) {
        // Stored before the sub-menu runs, so that a later replay finds the path to it.
        menupos[nr] = static_cast<std::uint8_t>(m.p);
        menustack[std::min<int>(menulevel, 4)] = static_cast<std::uint8_t>(m.p);
        // menustack has places for the levels 0 to 4.
        if (menulevel >= 4) {  // no room for a fifth level
          errsound();
          continue;
        }
        ++menulevel;
        // Below the bar the sub-menu starts at the left edge of its entry in row 2; from a
        // drop-down it starts two columns to the right and one row below the entry.
        const std::int32_t sx = m.bar() ? hmpos[m.p] - 1 : m.x + 2;
        const std::int32_t sy = m.bar() ? 2 : m.y + 1 + m.p;
        const std::int32_t r = getmenu(e.chain, taste(), sx, sy);
        --menulevel;
        // Esc in a sub-menu of the bar ends the bar too; deeper down it returns to the menu above.
        if (r == 0) {
          if (m.bar()) {
            result = 0;
            done = true;
          } else {
            // The sub-menu may have changed this menu's texts.
            const std::int32_t keepn = m.n;
            m.parse();
            // The window was opened for the old number of rows, so additional entries would be
            // drawn outside it.
            m.n = std::min(m.n, keepn);
            m.p = std::clamp<std::int32_t>(m.p, 1, std::max<std::int32_t>(m.n, 1));
            shown = -1;
          }
        } else if (r == -1 || r == -2) {
          // The bar moves to the neighbour and opens it with a queued Enter. A drop-down passes
          // the result upward until it reaches the bar.
          if (m.bar()) {
            m.step(r == -1 ? -1 : 1, false);
            pending = keycr;
            if (quit) {
              result = -2;
              done = true;
            }
          } else {
            result = r;
            done = true;
          }
        } else if (r == -3) {
          pendingclick = true;
        } else {
          result = r;
          done = true;
        }
      } else {
        result = e.mpnr;
        menustack[std::min<int>(menulevel, 4)] = static_cast<std::uint8_t>(m.p);
        menulast = menulevel;
        if (checker[nr] > 0) {
          checker[nr] = static_cast<std::uint8_t>(m.p);
          shown = -1;
        }
        if (e.keep && result > 0) {
          // The work is done while the menu stays open. The result then goes back to -1, its value
          // before a choice, and the loop continues.
          menu_keep(result);
          const std::int32_t keepn = m.n;
          m.parse();
          if (!m.bar()) m.n = std::min(m.n, keepn);
          m.p = std::clamp<std::int32_t>(m.p, 1, std::max<std::int32_t>(m.n, 1));
          shown = -1;
          result = -1;
        } else {
          enterchosen = true;
          done = true;
        }
      }
    } else if (!m.bar() && (t == keyleft || t == keyrght)) {
      result = t == keyleft ? -1 : -2;
      done = true;
    } else if (quit) {
      result = -2;
      done = true;
    }
  }

  if (!m.bar()) {
    wpop();
    if (menulevel == 1) menuanswers->blindoff();
  } else {
    // Repaints the bar without a selected entry.
    showmain(0);
  }
  menupos[nr] = static_cast<std::uint8_t>(m.p);
  if (nr == 2 && enterchosen && result > 0) {
    const int progs = menuanswers->extraprogs();
    // From position progs + 4 on, the numbers move to a range of their own: with two extra
    // programs, 0x026 at position 6 becomes 0x1022.
    if (m.p >= progs + 4) result += 0x1000 - 4;
  }
  return result;
}

void resetmenus()
{
  // The texts are emptied as well, so they have to be loaded again before a menu can open.
  menu.fill(std::string());
  menupos.fill(1);
  menable.fill(0);
  checker.fill(0);
  checker[11] = 1;
  checker[13] = 2;
  mainmenu.reset();
  main_n = 0;
  mainrange.fill({});
  hmpos.fill(0);
  menulevel = 0;
  menustack.fill(0);
  menulast = 0;
  menurestart = false;
  hidden.clear();
  anzhidden = 0;
  MenuColours c;
  c.menu.fill(0x70);
  c.high.fill(0x74);
  c.inv.fill(0x17);
  c.invhi.fill(0x17);
  c.dis.fill(0x78);
  c.seldis.fill(0x13);
  c.edithead = 0x70;
  menucolours = c;
}

namespace {
// Runs the reset once at program start. Objects of one source file are initialised in the order of
// their definition, so this has to stay below the tables that it fills.
const bool started = (resetmenus(), true);
}  // namespace

namespace {

const ResetRegistration registeredreset{"ui/menu", resetmenus};

}  // namespace

}  // namespace dunrik
