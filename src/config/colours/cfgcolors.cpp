/*
 * Runs nested menus that end in a direct edit of one attribute byte in `col`. cfgcolors() takes a
 * group from menu 0, editgroup() takes a colour from that group's menu, colourfield() turns the
 * pair into a pointer, and cset() writes through it on each pass so that the preview shows the
 * value at once. The preview to redraw is the shared `current`, set before a menu opens and
 * emptied when the dialog ends. Group and item numbers tie the menu texts, colourfield() and
 * grouppreview() together, so they must change in step.
 */
#include "config/colours/cfgcolors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>

#include "app/appscreen.h"
#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "config/colours/previews.h"
#include "msgbase/viewstate.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace colourcfg {

namespace {

constexpr int kMenus = 21;        // 0 the groups, 1..18 the groups' colours, 19 the quote levels
constexpr int kQuoteMenu = 19;
constexpr int kPanel = 28;        // width of the left panel
constexpr std::uint8_t kNorm = 7, kInv = 112, kHigh = 15;

std::array<int, kMenus> menuposition;
Preview current;  // the preview the colour table redraws

void drawpreview()
{
  // Outside the dialog `current` is empty, and calling an empty std::function would throw.
  if (current) current();
}

}  // namespace

std::vector<std::string> menuitems(int nr, std::vector<int>& hot)
{
  std::vector<std::string> items;
  hot.clear();
  // The added comma closes the last item, so the loop needs no special case for it; an empty
  // resource line yields one empty item.
  std::string rest = getres2(201, nr) + ",";
  for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
    std::string item = rest.substr(0, comma);
    const auto caret = item.find('^');
    int pos = 0;
    if (caret != std::string::npos) {
      item.erase(caret, 1);
      // Once the caret is erased the hot letter sits at its old offset, and adding 1 makes that
      // 1-based: "Me^nu" has the caret at 2 and gives "Menu" with 3. A caret at the very end marks
      // no letter and leaves 0.
      if (caret < item.size()) pos = static_cast<int>(caret) + 1;
    }
    items.push_back(item);
    hot.push_back(pos);
  }
  return items;
}

int readmenu(int nr)
{
  std::vector<int> hot;
  const std::vector<std::string> items = menuitems(nr, hot);
  const int n = static_cast<int>(items.size());
  if (n == 0) return 0;
  std::size_t widest = 0;
  for (const auto& s : items) widest = std::max(widest, s.size());
  int& p = menuposition[static_cast<std::size_t>(nr)];
  // p refers into menuposition, so every move of the bar is kept for the next call. The clamp
  // lifts the initial 0 to 1. nr is not checked here and must be below kMenus.
  p = std::clamp(p, 1, n);
  cursor(curoff);
  moff();
  at(kNorm);
  clwin(1, kPanel, 3, static_cast<std::uint16_t>(screenlines));
  mon();
  auto draw = [&](int i) {
    const std::string& s = items[static_cast<std::size_t>(i - 1)];
    const int hp = hot[static_cast<std::size_t>(i - 1)];
    const std::string text = "  " + forms(s, static_cast<int>(widest) + 2);
    const int y = i + 2;
    if (y > screenlines) return;
    moff();
    at(i == p ? kInv : kNorm);
    fwrt(1, y, text);
    // The two leading blanks shift the item: hot position 1 is offset 2 of text and screen column
    // 3. The selected row keeps one attribute throughout, so its hot letter is not picked out.
    if (i != p && hp > 0) {
      at(kHigh);
      fwrt(2 + hp, y, text.substr(static_cast<std::size_t>(hp + 1), 1));
    }
    mon();
  };
  for (int i = 1; i <= n; ++i) draw(i);
  for (;;) {
    taste t;
    get(t, curoff);
    // Keys change only p and chosen; drawing and returning wait until the end of the pass, so the
    // bar is already on the chosen item when the menu returns.
    const int old = p;
    int chosen = -1;
    if (t == keyup) p = p > 1 ? p - 1 : n;
    else if (t == keydown) p = p < n ? p + 1 : 1;
    else if (t == keyhome || t == keypgup) p = 1;
    else if (t == keyend || t == keypgdn) p = n;
    else if (t == keycr) chosen = p;
    else if (t == keyesc || t == mausrup) chosen = 0;
    else if (t == mausleft || t == mauslmoved || t == mauslup || t == mausldouble) {
      std::int32_t mx, my;
      maus_gettext(mx, my);
      // Item i stands on row i + 2, so row 5 is item 3. Pressing or dragging only moves the bar;
      // releasing or double-clicking chooses, and a release outside the items counts as Esc.
      if (mx >= 1 && mx <= kPanel && my >= 3 && my <= n + 2) {
        p = my - 2;
        if (t == mauslup || t == mausldouble) chosen = p;
      } else if (t == mauslup) {
        chosen = 0;
      }
    } else if (t.size() == 1) {
      const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
      for (int i = 1; i <= n; ++i) {
        const int hp = hot[static_cast<std::size_t>(i - 1)];
        // Both sides are put in upper case, so the hot key works in either case. When two items
        // share a letter the first one wins.
        if (hp > 0 && std::toupper(static_cast<unsigned char>(items[static_cast<std::size_t>(i - 1)][hp - 1])) == k) {
          p = i;
          chosen = i;
          break;
        }
      }
    }
    if (old != p) {
      draw(old);
      draw(p);
    }
    if (chosen >= 0) return chosen;
  }
}

void cset(std::uint8_t& b)
{
  const std::uint8_t entry = b;
  const int y0 = screenlines - 16;
  int fg = b & 15, bg = b >> 4;
  // The table shows eight of the sixteen backgrounds, shift being the leftmost. A bright
  // background starts near the middle: bg 10 gives shift 6 and columns 6 to 13. The cap at 8 keeps
  // the last column at 15, as for bg 13.
  int shift = bg > 7 ? std::min(bg - 4, 8) : 0;
  pushhp(53);
  moff();
  at(kNorm);
  clwin(1, kPanel, static_cast<std::uint16_t>(std::max(1, y0 - 1)), static_cast<std::uint16_t>(y0 + 16));
  mon();
  for (;;) {
    // The caller's byte is changed before the preview is drawn, since the previews read their
    // colours from `col`. Background 1 with foreground 14 gives 30.
    b = static_cast<std::uint8_t>(bg * 16 + fg);
    drawpreview();
    moff();
    at(kNorm);
    // The frame reaches one cell beyond the table on each side. The rows above and below it and
    // columns 2 and 27 are blanked here because drawing the cells would not wipe an old frame
    // there.
    fwrt(2, y0 - 1, sp(27));
    fwrt(2, screenlines, sp(27));
    for (int f = 0; f < 16; ++f) {
      at(kNorm);
      fwrt(2, y0 + f, " ");
      fwrt(27, y0 + f, " ");
      for (int v = 0; v < 8; ++v) {
        at(static_cast<std::uint8_t>((shift + v) * 16 + f));
        fwrt(3 + 3 * v, y0 + f, " * ");
      }
    }
    // The frame around the chosen cell.
    const int x = 3 + 3 * (bg - shift), y = y0 + fg;
    at(kHigh);
    fwrt(x - 1, y - 1, "\xDA\xC4\xC4\xC4\xBF");
    fwrt(x - 1, y, "\xB3");
    fwrt(x + 3, y, "\xB3");
    fwrt(x - 1, y + 1, "\xC0\xC4\xC4\xC4\xD9");
    at(kNorm);
    fwrt(1, y0 + 7, shift > 0 ? "\x11" : " ");
    fwrt(28, y0 + 7, shift + 7 < 15 ? "\x10" : " ");
    mon();
    taste t;
    get(t, curoff);
    if (t == keyup) fg = fg > 0 ? fg - 1 : 15;
    else if (t == keydown) fg = fg < 15 ? fg + 1 : 0;
    else if (t == keyhome) fg = 0;
    else if (t == keyend) fg = 15;
    else if (t == keyleft) {
      // The window scrolls by one column only when the choice would leave it; at background 0
      // nothing moves. The right key mirrors this at 15.
      if (bg > 0 && --bg < shift) shift = bg;
    } else if (t == keyrght) {
      if (bg < 15 && ++bg > shift + 7) shift = bg - 7;
    } else if (t == keyclft) {
      bg = 0;
      shift = 0;
    } else if (t == keycrgt) {
      bg = 15;
      shift = 8;
    } else if (t == keytab) {
      // To the same column of the other half.
      bg = bg < 8 ? bg + 8 : bg - 8;
      shift = bg < 8 ? 0 : 8;
    } else if (t == keycr) {
      break;
    } else if (t == keyesc || t == mausrup) {
      // b already holds the last colour tried, so the entry value is put back and the preview
      // drawn once more to match.
      b = entry;
      drawpreview();
      break;
    } else if (t == mausleft || t == mauslmoved || t == mauslup || t == mausldouble) {
      std::int32_t mx, my;
      maus_gettext(mx, my);
      if (my >= y0 && my < y0 + 16 && mx >= 3 && mx <= 26) {
        fg = my - y0;
        // Cells are three columns wide from column 3 on: a click in column 10 with shift 6 gives
        // (10 - 3) / 3 = 2 and so background 8.
        bg = shift + (mx - 3) / 3;
        if (t == mauslup || t == mausldouble) {
          // Leaving here skips the top of the loop, where b is otherwise set, so the clicked
          // colour has to be stored first.
          b = static_cast<std::uint8_t>(bg * 16 + fg);
          break;
        }
      } else if (t == mausleft && my == y0 + 7 && mx == 1 && shift > 0) {
        shift = 0;
        // A click on an arrow jumps to the other end of the range, and the background is pulled
        // into the visible half so that the frame stays inside the table.
        bg = std::min(bg, 7);
      } else if (t == mausleft && my == y0 + 7 && mx == 28 && shift < 8) {
        shift = 8;
        bg = std::max(bg, 8);
      }
    }
  }
  // The loop is left only by break, so the help page pushed at the start is popped on every way
  // out.
  pophp();
}

ColourField colourfield(int group, int item)
{
  ColRec& c = col;
  if (group >= 1 && group <= 4) {
    // Groups 1 to 4 are the menu levels 0 to 3 and share one item order, hence a common table
    // indexed by level.
    const int l = group - 1;
    std::array<std::uint8_t*, 6> f = {&c.colmenu[l],   &c.colmenuhigh[l], &c.colmenuinv[l],
                                      &c.colmenuinvhi[l], &c.colmenudis[l], &c.colmenuseldis[l]};
    return item >= 1 && item <= 6 ? ColourField{f[static_cast<std::size_t>(item - 1)]} : ColourField{};
  }
  // The position in each list is the item number, so the order must follow the menu text: group 5,
  // item 3 is colkeysacthi. Inserting a field in the middle shifts those after it.
  std::vector<ColourField> f;
  auto one = [](std::uint8_t& v) { return ColourField{&v}; };
  auto quotes = [](ColQArr& a) { return ColourField{nullptr, a.data()}; };
  switch (group) {
    case 5: f = {one(c.colkeyshigh), one(c.colkeys), one(c.colkeysacthi), one(c.colkeysact)}; break;
    case 6: f = {one(c.coltline), one(c.colarcstat), one(c.colmapsbest)}; break;
    case 7: f = {one(c.colbretter), one(c.colbretterinv), one(c.colbretterhi), one(c.colbrettertr)}; break;
    case 8:
      f = {one(c.colmsgs),       one(c.colmsgshigh),    one(c.colmsgsinv),   one(c.colmsgsinfo),
           one(c.colmsgsuser),   one(c.colmsgsinvuser), one(c.colmsgsprio1), one(c.colmsgsprio2),
           one(c.colmsgsprio4),  one(c.colmsgsprio5)};
      break;
    case 9: f = {one(c.colmbox), one(c.colmboxrahmen), one(c.colmboxhigh)}; break;
    case 10:
      f = {one(c.coldialog),    one(c.coldiarahmen), one(c.coldiahigh),   one(c.coldiainp),    one(c.coldiamarked),
           one(c.coldiaarrows), one(c.coldiasel),    one(c.coldiaselbar), one(c.coldiabuttons)};
      break;
    case 11: f = {one(c.colselbox), one(c.colselrahmen), one(c.colselhigh), one(c.colselbar)}; break;
    case 12: f = {one(c.colsel2box), one(c.colsel2rahmen), one(c.colsel2high), one(c.colsel2bar)}; break;
    case 13: f = {one(c.colbutton), one(c.colbuttonhigh), one(c.colbuttonarr)}; break;
    case 14: f = {one(c.colutility), one(c.colutihigh), one(c.colutiinv)}; break;
    case 15: f = {one(c.colhelp), one(c.colhelphigh), one(c.colhelpqvw), one(c.colhelpslqvw)}; break;
    case 16:
      f = {one(c.collistheader),  one(c.collistheaderhigh), one(c.collisttext),   one(c.collistselbar),
           one(c.collistmarked),  one(c.collistfound),      one(c.colliststatus), one(c.collistscroll),
           one(c.collisthigh),    quotes(c.collistquote),   quotes(c.collistqhigh), one(c.collistsignatur)};
      break;
    case 17:
      f = {one(c.coledithead),    one(c.coleditstatus), one(c.coledittext),   quotes(c.coleditquote),
           one(c.coleditmarked),  one(c.coleditendmark), one(c.coleditmenu),  one(c.coleditmenuhi),
           one(c.coleditmenuinv), one(c.coledithiinv)};
      break;
    case 18: f = {one(c.colmailer), one(c.colmailerhigh), one(c.colmailerhi2)}; break;
    default: break;
  }
  // An unknown group leaves the list empty, and a number outside it gives a field with both
  // pointers null, which editgroup() passes over.
  return item >= 1 && item <= static_cast<int>(f.size()) ? f[static_cast<std::size_t>(item - 1)] : ColourField{};
}

void resetcolourdialog()
{
  menuposition.fill(1);
  current = nullptr;
}

Preview grouppreview(int g)
{
  static const Preview menus[] = {showmenus0, showmenus1, showmenus2, showmenus3};
  switch (g) {
    case 1: case 2: case 3: case 4:
      // For g = 3 this draws levels 0 and 1 and returns level 2. The lower levels are drawn just
      // this once, so later redraws touch only the level being edited.
      for (int l = 0; l < g - 1; ++l) menus[l]();
      return menus[g - 1];
    case 5: return skeys;
    case 8: return showmsgs;
    case 9: return smsgbox;
    case 10: return sdialog;
    case 11: return sel1;
    case 12: case 13: return sel2;
    case 14: return subox;
    case 15: return shelp;
    case 16: return slister;
    case 17: return seditor;
    case 18: return smailer;
    default: return showcol;
  }
}

namespace {

// The colours of group g, until its submenu is left with Esc.
void editgroup(int g)
{
  current = grouppreview(g);
  for (;;) {
    drawpreview();
    const int item = readmenu(g);
    if (item == 0) return;
    // For a quote item the level chosen in the quote menu is used directly as the index, and that
    // menu comes back after each colour until Esc.
    const ColourField f = colourfield(g, item);
    if (f.one != nullptr) cset(*f.one);
    else if (f.quotes != nullptr)
      for (int level; (level = readmenu(kQuoteMenu)) != 0;) cset(f.quotes[level]);
  }
}

const ResetRegistration registeredreset{"config/colours", resetcolourdialog};

}  // namespace

}  // namespace colourcfg

void cfgcolors()
{
  using namespace colourcfg;
  std::unique_ptr<SavedScreen> saved;
  sichern(saved);
  const bool clock = m2t;
  m2t = false;
  moff();
  at(7);
  clrscr();
  for (int y = 1; y <= screenlines; ++y) fwrt(29, y, "\xB0");
  at(112);
  fwrt(1, 1, center(getres(200), 27));
  mon();
  pushhp(52);
  bool escmain = false;
  for (bool done = false; !done;) {
    // Also reached after a group is left, so the main screen preview replaces the group's own.
    current = showcol;
    drawpreview();
    const int item = readmenu(0);
    if (item >= 1 && item <= 18) {
      editgroup(item);
    } else if (item == 19) {
      // Refusing the question keeps the dialog open; accepting it saves the defaults and closes at
      // once.
      if (readjn(getres(242), true)) {
        defaultcolors();
        savecolors();
        done = true;
      }
    } else {
      if (item == 20) savecolors();
      // Only Esc in the group menu sets menurestart below; closing through an item clears it.
      escmain = item == 0;
      done = true;
    }
  }
  current = nullptr;
  freeres();
  pophp();
  setcolors();
  m2t = clock;
  showscreen();
  aufbau = true;
  menurestart = escmain;
  holen(saved);
}

}  // namespace dunrik
