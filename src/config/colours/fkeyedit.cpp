/*
 * Shows the entries of one key type as a list and opens a form for the one chosen. editfkeys()
 * keeps the bar and the loop, fkeyrow() builds each line and editentry() runs the form; all reach
 * the data through entry(), which hides that the extra menu spans two tables. Entries change in
 * place in `fkeys`, so closing the list undoes nothing. Whether a form reported a change is
 * gathered in one flag, and the menus and key line are refreshed once, after the box is closed.
 */
#include "config/colours/fkeyedit.h"

#include <algorithm>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/extramenu.h"
#include "app/runstate.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace colourcfg {

namespace {

std::string label(std::uint8_t typ)
{
  static const char* const labels[] = {"", "Shift-F", "Ctrl-F", "Alt-F"};
  return labels[typ & 3];
}

// Entry p of typ: the extra menu's entries 11 to 20 are the second table.
FKeyEntry& entry(std::uint8_t typ, int p)
{
  // Entry 12 of the extra menu is fkeys[4][1], while entry 10 is still fkeys[0][9].
  if (typ == 0 && p > 10) return fkeys[4][static_cast<std::size_t>(p - 11)];
  return fkeys[typ][static_cast<std::size_t>(p - 1)];
}

// Both results are one character wide, which keeps the columns of fkeyrow() aligned.
std::string chk(bool b) { return b ? "\xFB" : " "; }

// The form of entry p; true when it changed something.
bool editentry(std::uint8_t typ, int p)
{
  FKeyEntry& e = entry(typ, p);
  // This happens before the form opens, so the 600 stays even when the form is cancelled, and it
  // does not count as a change.
  if (e.speicher == 0) e.speicher = 600;
  std::string ntyp = getres2(240, 7 + std::min<int>(e.ntyp, 3));
  const std::string title = (typ == 0 ? getres2(240, 1) + " " : label(typ)) + std::to_string(p);
  std::int32_t x = 0, y = 0;
  dialog(55, 12, title, x, y);
  maddstring(3, 2, getres2(240, 4), e.menue, 20, 20, "");
  mhnr(440);
  maddstring(3, 4, getres2(240, 5), e.prog, 35, 248, "");
  maddstring(3, 6, getres2(240, 6), ntyp, 10, 10, "");
  std::string names;
  for (int i = 0; i < 4; ++i) names += (i ? "\xF9" : "") + getres2(240, 7 + i);
  mappsel(true, names);
  maddbool(36, 6, getres2(240, 11), e.bname);
  maddbool(3, 8, getres2(240, 12), e.warten);
  maddbool(3, 9, getres2(240, 13), e.vollbild);
  const std::string memlabel = getres2(240, 15);
  maddint(32, 9, memlabel, e.speicher, 5, 3, 50, 600);
  // The unit follows the number field, whose place depends on the label's length: a label of 8
  // characters puts it in column 46.
  maddtext(32 + static_cast<int>(memlabel.size()) + 6, 9, getres2(240, 16), col.coldiahigh);
  maddbool(3, 10, getres2(240, 14), e.listout);
  maddbool(3, 11, getres2(240, 17), e.autoexec);
  bool brk = false;
  readmask(brk);
  const bool changed = !brk && mmodified();
  // Turns the chosen text back into its number, ignoring case; a text that matches no name leaves
  // ntyp as it was.
  if (!brk)
    for (int i = 0; i < 4; ++i)
      if (fnupper(ntyp) == fnupper(getres2(240, 7 + i))) e.ntyp = static_cast<std::uint8_t>(i);
  enddialog();
  freeres();
  return changed;
}

}  // namespace

int fkeycount(std::uint8_t typ)
{
  if (typ != 0) return 10;
  // The box is n + 3 rows high, so 19 entries take 22 rows. Entry 20 still exists in the table but
  // cannot be reached from this list.
  return screenlines == 25 ? 19 : 20;
}

std::string fkeyrow(std::uint8_t typ, int p)
{
  const FKeyEntry& e = entry(typ, p);
  const std::string lab = label(typ);
  std::string row = " " + forms(lab + std::to_string(p), static_cast<int>(lab.size()) + 3);
  // 67 is the width of everything after the key name: 42 for menu text and program, 25 for the
  // settings. Each branch must add up to it, or the bar would end unevenly.
  if (e.menue.empty() && e.prog.empty()) return row + sp(67);
  row += " " + forms(e.menue, 14) + " " + forms(e.prog, 26);
  // A program starting with '*' shows only the last switch; 18 blanks put it in the same column as
  // in a full row.
  if (!e.prog.empty() && e.prog.front() == '*') return row + sp(18) + chk(e.autoexec) + sp(6);
  return row + " " + forms(getres2(240, 7 + std::min<int>(e.ntyp, 3)), 10) + " " + chk(e.bname) + " " +
         chk(e.warten) + " " + chk(e.listout) + " " + chk(e.autoexec) + sp(6);
}

}  // namespace colourcfg

void editfkeys(std::uint8_t typ)
{
  using namespace colourcfg;
  typ = std::min<std::uint8_t>(typ, 3);
  const int n = fkeycount(typ);
  const int lablen = static_cast<int>(label(typ).size());
  // Two columns more than a row of fkeyrow(), which is lablen + 71 wide, for the frame.
  const int width = lablen + 73;
  std::int32_t x = 0, y = 0;
  selbox(width, n + 3, getres2(240, typ == 0 ? 1 : 2), x, y, false);
  attrtxt(col.colsel2high);
  mwrt(x + 1, y + 1, forms(sp(lablen + 5) + getres2(240, 3), lablen + 71));
  int p = 1;
  bool modified = false;
  auto drawrow = [&](int i) {
    attrtxt(i == p ? col.colsel2bar : col.colsel2box);
    mwrt(x + 1, y + 1 + i, fkeyrow(typ, i));
  };
  for (int i = 1; i <= n; ++i) drawrow(i);
  for (bool done = false; !done;) {
    if (auswahlcursor) gotoxy(x + 1, y + 1 + p);
    taste t;
    get(t, auswahlcursor ? curon : curoff);
    if (t == std::string(1, '\0')) continue;
    const int old = p;
    std::int32_t mx = 0, my = 0;
    // Mouse events arrive as two-byte keys, a zero and then a code from 0xF0 to 0xF9.
    const bool mouse = t.size() == 2 && t[0] == '\0' && static_cast<unsigned char>(t[1]) >= 0xF0 &&
                       static_cast<unsigned char>(t[1]) <= 0xF9;
    bool inside = false;
    if (mouse) {
      maus_gettext(mx, my);
      // Leaves out the frame and the heading on row y + 1. Entry 1 stands on row y + 2, which is
      // why p is my - y - 1 below.
      inside = mx > x && mx < x + width - 1 && my > y + 1 && my <= y + 1 + n;
    }
    if (t == keyup) p = std::max(1, p - 1);
    else if (t == keydown) p = std::min(n, p + 1);
    else if (t == keyhome || t == keypgup) p = 1;
    else if (t == keyend || t == keypgdn) p = n;
    else if (t == keyesc) done = true;
    else if (t == keycr || t == "e" || t == "E") {
      if (editentry(typ, p)) modified = true;
    } else if (mouse && inside && (t == mausleft || t == mauslmoved)) {
      p = my - y - 1;
    } else if (mouse && inside && (t == mauslup || t == mausldouble)) {
      p = my - y - 1;
      if (editentry(typ, p)) modified = true;
    } else if (mouse && !inside && (t == mauslup || t == mausrup)) {
      done = true;
    }
    if (!done) {
      // The row is redrawn even if the bar did not move, because the form may have changed its
      // text.
      drawrow(old);
      drawrow(p);
    }
  }
  closebox();
  freeres();
  // Extra menu and Alt keys each need their own refresh.
  if (modified) {
    if (typ == 0) zusatz_menue();
    if (typ == 3) setaltfkeys();
    dispfunctionkeys(false);
    globalmodified();
  }
}

}  // namespace dunrik
