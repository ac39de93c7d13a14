/*
 * Runs rows of buttons, yes/no questions, a small pop-up menu and a date and time form, each as a
 * loop or mask that returns when the user confirms or cancels. Button and menu texts come as one
 * comma-separated string in which "^" stands before the hot key. The question functions open a
 * box, hand the keys to readbutton and close the box before they return. Mouse events are first
 * turned into a moved selection or an ordinary key, so that one chain of tests serves both
 * devices. Boxes opened here must be closed again on each way out, because windows and blanked
 * screens are stacked.
 */
#include "ui/buttons.h"

#include <algorithm>
#include <vector>

#include "base/appservices.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

// A cursor position for readbutton to use instead of the selected button's column; rbx 0 means
// none. readbutton clears both on return, so they hold for one call.
std::int32_t rbx = 0, rby = 0;

namespace {

constexpr std::size_t kMaxButtons = 9;
constexpr std::size_t kMaxEntries = 20;
const taste nokey(1, '\0');  // a key that does nothing

bool ismousekey(const taste& t)
{
  return t.size() == 2 && t[0] == '\0' && static_cast<unsigned char>(t[1]) >= 240 &&
         static_cast<unsigned char>(t[1]) <= 249;
}

struct Button {
  std::string text;      // without the "^"
  std::int32_t hpos = 0; // position of the hot key in text (1-based)
  char hkey = 0;
  std::int32_t extra = 0;
  std::int32_t col = 0;  // screen column, set by painting
};

// Splits the list at commas, up to kMaxButtons. "A^bbruch" gives the text "Abbruch", hot key 'b'
// and hpos 2. A button may begin with the byte F9 and a number, which becomes extra columns to its
// left.
std::vector<Button> parsebuttons(std::string s)
{
  std::vector<Button> b;
  // The added comma ends the last button like the others, so the loop needs no special case for
  // it.
  s += ',';
  for (std::size_t p = s.find(','); p != std::string::npos && b.size() < kMaxButtons; p = s.find(',')) {
    Button bt;
    if (!s.empty() && s[0] == '\xF9') {
      std::size_t i = 1;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      bt.extra = ival(s.substr(1, i - 1));
      s.erase(0, i);
      // Removing the prefix has shifted the text, so the comma must be looked up again.
      p = s.find(',');
    }
    bt.text = s.substr(0, p);
    s.erase(0, p + 1);
    const std::size_t caret = bt.text.find('^');
    if (caret == std::string::npos || caret + 1 >= bt.text.size()) interr("Button: kein ShortKey!");
    bt.text.erase(caret, 1);
    bt.hkey = bt.text[caret];
    bt.hpos = static_cast<std::int32_t>(caret) + 1;
    b.push_back(bt);
  }
  return b;
}

void paintbuttons(std::vector<Button>& b, std::int32_t x, std::int32_t y, std::int32_t abs, std::size_t sel)
{
  const BoxColours c = boxcolours();
  moff();
  std::int32_t bx = x;
  for (std::size_t i = 1; i <= b.size(); ++i) {
    Button& bt = b[i - 1];
    bx += bt.extra;
    bt.col = bx;
    attrtxt(i == sel ? c.buttonarr : c.button);
    fwrt(bx, y, i == sel ? "\x10" : " ");
    attrtxt(c.button);
    fwrt(bx + 1, y, bt.text);
    attrtxt(c.buttonhigh);
    // The text starts at bx + 1 and hpos counts from 1, so bx + hpos is the hot key's own column;
    // it is painted over the plain text.
    fwrt(bx + bt.hpos, y, std::string(1, bt.hkey));
    bx += 1 + static_cast<std::int32_t>(bt.text.size());
    attrtxt(i == sel ? c.buttonarr : c.button);
    fwrt(bx, y, i == sel ? "\x11" : " ");
    bx += abs + 1;
  }
  attrtxt(c.button);
  mon();
}

// The 1-based index of the hot key matching t (upper case), 0 for none.
std::size_t findhotkey(const std::string& hotkeys, const taste& t)
{
  if (t.size() != 1 || t[0] == '\0') return 0;
  const auto p = hotkeys.find(upcase437(t[0]));
  return p == std::string::npos ? 0 : p + 1;
}

}  // namespace

// Counts a marker column on both sides of each text and abs between buttons, as paintbuttons lays
// them out: "^Ja,^Nein" with abs 2 needs 4 + 6 + 2 = 12 columns.
std::int32_t buttonswidth(const std::string& buttons, std::int32_t abs)
{
  const std::vector<Button> b = parsebuttons(!buttons.empty() && buttons[0] == '*' ? buttons.substr(1) : buttons);
  std::int32_t w = 0;
  for (const Button& bt : b) w += bt.extra + static_cast<std::int32_t>(bt.text.size()) + 2;
  return b.empty() ? 0 : w + abs * static_cast<std::int32_t>(b.size() - 1);
}

// Returns the chosen button from 1, or 0 for Esc. On entry retkey steers the call: "!" only paints
// the row, and "*" makes an unhandled key end the loop, with that key in retkey and the selection
// as a negative number. A leading "*" in buttons lets the space bar confirm instead of moving on.
std::int32_t readbutton(std::int32_t x, std::int32_t y, std::int32_t abs, std::string buttons,
                        std::int32_t def, bool homeend, taste& retkey)
{
  bool choosing = false;
  if (!buttons.empty() && buttons[0] == '*') {
    choosing = true;
    buttons.erase(0, 1);
  }
  std::vector<Button> b = parsebuttons(buttons);
  const auto n = static_cast<std::int32_t>(b.size());
  std::string hotkeys;
  for (const Button& bt : b) hotkeys += upcase437(bt.hkey);

  if (retkey == "!") {
    paintbuttons(b, x, y, abs, 0);
    rbx = rby = 0;
    return 0;
  }
  // Must be read before the loop, since retkey is also the output.
  const bool star = retkey == "*";
  std::int32_t p = std::clamp(def, 1, n);
  taste t;
  bool returned = false;
  do {
    mauszul = p > 1;
    mauszur = p < n;
    paintbuttons(b, x, y, abs, static_cast<std::size_t>(p));
    do {
      if (auswahlcursor) {
        if (rbx != 0)
          gotoxy(rbx, rby);
        else
          gotoxy(b[p - 1].col, y);
        get(t, curon);
      } else {
        get(t, curoff);
      }
    } while (t == taste(2, '\0'));

    if (ismousekey(t)) {
      std::int32_t mx = _mausx(), my = _mausy();
      taste k = nokey;
      if (my == y && mx >= x) {
        for (std::int32_t i = 1; i <= n; ++i) {
          const Button& bt = b[i - 1];
          // The gap made by extra belongs to the button on its right, so a click there counts for
          // that button.
          const std::int32_t from = bt.col - bt.extra;
          const std::int32_t to = bt.col + static_cast<std::int32_t>(bt.text.size()) + 1;
          if (mx < from || mx > to) continue;
          // Pressing or dragging only moves the selection. Letting go over a button yields its hot
          // key, which the chain below confirms; other mouse events become nokey and just repaint.
          if (t == mausleft || t == mauslmoved) p = i;
          if (t == mauslup) k = taste(1, bt.hkey);
          break;
        }
      }
      t = k;
    }

    if (t == keytab || t == keyrght || (t == " " && !choosing)) {
      // Wraps around: with three buttons, 3 % 3 + 1 is 1.
      p = p % n + 1;
    } else if (t == keystab || t == keyleft) {
      p = p == 1 ? n : p - 1;
    } else if (homeend && t == keyhome) {
      p = 1;
    } else if (homeend && t == keyend) {
      p = n;
    } else if (choosing && t == " ") {
      t = keycr;
    } else if (const std::size_t hit = findhotkey(hotkeys, t)) {
      p = static_cast<std::int32_t>(hit);
      // Shows the button picked by its hot key as selected before the loop ends.
      paintbuttons(b, x, y, abs, static_cast<std::size_t>(p));
      t = keycr;
    } else if (star && t != keycr && t != keyesc && t != nokey) {
      returned = true;
    }
  } while (t != keycr && t != keyesc && !returned);

  mauszul = mauszur = true;
  rbx = rby = 0;
  if (returned) {
    retkey = t;
    return -p;
  }
  return t == keyesc ? 0 : p;
}

namespace {

// Text in rows of at most width characters, broken at blanks; a word
// longer than a row is cut.
std::vector<std::string> wrapwords(const std::string& text, std::size_t width)
{
  // width must be above 0, or a cut would remove nothing and the loop would not end; readjnesc
  // passes at least 20.
  std::vector<std::string> rows;
  std::string rest = text;
  while (rest.size() > width) {
    // The search includes the character just after a full row, so a word that fits exactly stays
    // whole: "aaa bbb" with width 3 gives "aaa" and "bbb".
    std::size_t cut = rest.rfind(' ', width);
    // A blank at position 0 would give an empty row, so such text is cut at the width instead.
    if (cut == std::string::npos || cut == 0) {
      rows.push_back(rest.substr(0, width));
      rest.erase(0, width);
    } else {
      rows.push_back(rest.substr(0, cut));
      rest.erase(0, cut + 1);
    }
  }
  rows.push_back(rest);
  return rows;
}

}  // namespace

bool readjnesc(const std::string& txt, bool def, bool& brk)
{
  brk = false;
  // A question text that already ends in "?" gets no second one.
  const std::string q = !txt.empty() && txt.back() == '?' ? txt : txt + "?";
  // A question too wide for the screen (a long path in it) goes on in the
  // rows below, broken between words where it can.
  const std::vector<std::string> rows = wrapwords(q, static_cast<std::size_t>(std::max<std::int32_t>(20, screenwidth - 8)));
  std::size_t widest = 0;
  for (const std::string& r : rows) widest = std::max(widest, r.size());
  const std::int32_t n = static_cast<std::int32_t>(rows.size());
  std::int32_t x = 0, y = 0;
  // The four extra rows are the two frame lines, an empty line below the question and the buttons.
  diabox(std::max<std::int32_t>(22, static_cast<std::int32_t>(widest) + 4), 4 + n, "", x, y);
  for (std::int32_t i = 0; i < n; ++i) mwrt(x + 2, y + 1 + i, rows[static_cast<std::size_t>(i)]);
  taste k;
  const std::int32_t r = readbutton(x + 2, y + 2 + n, 2, getres(107), def ? 1 : 2, true, k);
  boxes::closebox();
  if (r == 0) brk = true;
  if (r < 0) return def;
  // After Esc this is false whatever def was, so a caller that must tell Esc from No has to look
  // at brk.
  return r == 1;
}

// Esc counts as No here, because brk is dropped.
bool readjn(const std::string& txt, bool def)
{
  bool brk = false;
  return readjnesc(txt, def, brk);
}

std::int32_t readit(std::int32_t width, const std::string& txt, const std::string& buttons,
                    std::int32_t def, bool& brk)
{
  std::int32_t x = 0, y = 0;
  diabox(width, 5, "", x, y);
  mwrt(x + 2, y + 1, txt);
  taste k;
  const std::int32_t r = readbutton(x + 2, y + 3, 2, buttons, def, true, k);
  brk = r == 0;
  boxes::closebox();
  return r;
}

// --- the mini menu -------------------------------------------------------------

namespace {

struct Entry {
  std::string text;
  std::int32_t hpos = 0;  // 0: no hot key
  char hkey = 0;
};

}  // namespace

// Returns the chosen entry from 1, or its negative number after Esc, so the caller still learns
// where the bar stood. x 0 centres the menu. A negative startpos turns on the mark: -3 starts on
// entry 3 with the mark beside it.
std::int32_t minisel(std::int32_t x, std::int32_t y, const std::string& txt, const std::string& auswahl,
                     std::int32_t startpos)
{
  std::vector<Entry> e;
  std::string s = auswahl + ",";
  std::int32_t w = 0;
  for (std::size_t p = s.find(','); p != std::string::npos && e.size() < kMaxEntries; p = s.find(',')) {
    Entry en;
    en.text = s.substr(0, p);
    s.erase(0, p + 1);
    const std::size_t caret = en.text.find('^');
    if (caret != std::string::npos) {
      en.text.erase(caret, 1);
      if (caret < en.text.size()) {
        en.hkey = en.text[caret];
        en.hpos = static_cast<std::int32_t>(caret) + 1;
      }
    }
    const auto len = static_cast<std::int32_t>(en.text.size());
    w = std::max({w, len, std::max(w, static_cast<std::int32_t>(txt.size())) + 1});
    e.push_back(en);
  }
  const auto n = static_cast<std::int32_t>(e.size());
  std::string hotkeys;
  // An entry without a hot key holds its place with a NUL, so that a position in this string is
  // also the entry's index. The search below leaves out NUL keys for that reason.
  for (const Entry& en : e) hotkeys += en.hpos ? upcase437(en.hkey) : '\0';

  const bool mark = startpos < 0;
  const std::int32_t start = std::abs(startpos);
  std::int32_t markpos = start;
  const std::int32_t width = w + 4, height = n + 2;
  if (x == 0) getpos(width, height, x, y);
  const BoxColours c = boxcolours();
  blindon(true);
  attrtxt(c.selrahmen);
  forcecolor = true;
  wpushs(x, x + width - 1, y, y + height - 1, "");
  forcecolor = false;
  if (!txt.empty()) mwrt(x + 2, y, " " + txt + " ");
  maus_noinside();

  std::int32_t p = std::clamp(start, 1, std::max(n, 1));
  bool outside = false;
  taste t;
  do {
    mauszuo = p > 1;
    mauszuu = p < n;
    moff();
    for (std::int32_t i = 1; i <= n; ++i) {
      const Entry& en = e[i - 1];
      const char lead = mark && i == markpos ? '\xFB' : ' ';
      // The selected row is painted in one colour throughout; other rows get their hot key painted
      // over in selhigh.
      if (en.hpos == 0 || i == p) {
        attrtxt(i == p ? c.selbar : c.selbox);
        fwrt(x + 1, y + i, lead + forms(en.text, w + 1));
      } else {
        attrtxt(c.selbox);
        fwrt(x + 1, y + i, forms(lead + en.text, w + 2));
        attrtxt(c.selhigh);
        fwrt(x + 1 + en.hpos, y + i, std::string(1, en.hkey));
      }
    }
    mon();
    if (auswahlcursor) {
      gotoxy(x + 1, y + p);
      get(t, curon);
    } else {
      get(t, curoff);
    }

    if (ismousekey(t)) {
      const std::int32_t mx = _mausx(), my = _mausy();
      // The rows between the frame lines, w + 2 columns wide, just as they are painted.
      const bool inside = mx >= x + 1 && mx <= x + w + 2 && my >= y + 1 && my <= y + n;
      taste k = nokey;
      if (inside) {
        if (t == mausleft || t == mauslmoved) p = my - y;
        else if (t == mausrup) outside = false;
        else if (t == mauslup) k = keycr;
      } else if (t == mausleft || t == mausright || t == mauslmoved || t == mausrmoved) {
        // Remembers a press outside the menu. Letting go outside then confirms with the left
        // button and cancels with the right; without such a press before it, a release there does
        // nothing.
        outside = true;
      } else if (outside && t == mauslup) {
        k = keycr;
      } else if (outside && t == mausrup) {
        k = keyesc;
      }
      t = k;
    }

    if (t == keyup || t == keystab) {
      p = p == 1 ? n : p - 1;
    } else if (t == keydown || t == keytab) {
      p = p % n + 1;
    } else if (t == keyhome) {
      p = 1;
    } else if (t == keyend) {
      p = n;
    } else if (mark && t == " ") {
      markpos = p;
    } else if (const auto hit = t.size() == 1 && t[0] != '\0' ? hotkeys.find(upcase437(t[0])) : std::string::npos;
               hit != std::string::npos) {
      p = static_cast<std::int32_t>(hit) + 1;
      t = keycr;
    }
  } while (t != keycr && t != keyesc);

  mauszuo = mauszuu = true;
  maus_popinside();  // the area pushed when the menu opened
  boxes::closebox();
  return t == keycr ? p : -p;
}

// --- date entry ------------------------------------------------------------------

void editdate(std::int32_t x, std::int32_t y, const std::string& txt, std::string& zdatestr, bool& getdate,
              bool& brk)
{
  // zdatestr holds year, month, day, hour and minute in two digits each: "2403151230" is shown as
  // "15.03.24" and "12:30".
  std::string d = copystr(zdatestr, 5, 2) + "." + copystr(zdatestr, 3, 2) + "." + copystr(zdatestr, 1, 2);
  std::string t = copystr(zdatestr, 7, 2) + ":" + copystr(zdatestr, 9, 2);
  const auto tl = static_cast<std::int32_t>(txt.size());
  std::int32_t width = tl + 17;
  std::string label;
  // On entry getdate asks for the extra yes/no field; on return it carries the answer. The field
  // starts at no.
  if (getdate) {
    const bool n = !txt.empty() && txt[0] == 'N';
    label = n ? getres2(452, 2) : getres2(2720, 5);
    if (static_cast<std::int32_t>(label.size()) + 13 > width) {
      width = static_cast<std::int32_t>(label.size()) + 13;
    } else if (n) {
      width = std::max(width, static_cast<std::int32_t>(getres2(2720, 5).size()) + 13);
    }
  }
  const std::int32_t height = getdate ? 6 : 4;
  if (x == 0) getpos(width, height, x, y);
  blindon(true);
  attrtxt(boxcolours().diarahmen);
  forcecolor = true;
  wpushs(x, x + width - 1, y, y + height - 1, "");
  forcecolor = false;

  openmask(x + 1, x + tl + 10, y + 1, y + height - 2, false);
  maskrahmen(0, 0, 0, 0, 0);
  madddate(3, 1, txt, d, false, false);
  const std::string tlabel = getres2(2720, 4);
  // Sets the label flush right with txt: at 10 characters, txt fills columns 3 to 12, and a label
  // of 5 starts at column 8.
  maddtime(tl - static_cast<std::int32_t>(tlabel.size()) + 3, 2, tlabel, t, false);
  bool gd = false;
  if (getdate) maddbool(3, 4, label, gd);
  readmask(brk);
  closemask();
  wpop();
  blindoff();
  // After a cancel, zdatestr and getdate keep the values they came with.
  if (brk) return;
  if (getdate) getdate = gd;
  std::string z = copystr(d, 7, 2) + copystr(d, 4, 2) + copystr(d, 1, 2) + copystr(t, 1, 2) + copystr(t, 4, 2);
  // Blanks left in the fields become zeros, so that " 5" is stored as "05" and each part keeps its
  // two digits.
  std::replace(z.begin(), z.end(), ' ', '0');
  zdatestr = z;
}

}  // namespace dunrik
