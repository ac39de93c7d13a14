/*
 * Decides whether a field's content may be changed, left or accepted, and lets the user pick a
 * content from a list. Edits pass through xtest1, while valid runs when a field is left and again
 * at the accept. selectfield opens the list or calls the field's custom procedure, then sends the
 * result through xtest1 and re-enters the field with movefield. The functions share the current
 * form through amaskp and the running input through maskrun, so a form must be current before
 * xtest1, valid or the selection is called.
 */
#include "ui/maske_check.h"

#include <algorithm>

#include "base/calendar.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

namespace {

// Equal, or s a beginning of entry, regardless of the case of a to z.
bool sameaz(const std::string& a, const std::string& b, bool prefix)
{
  return prefix ? startswithnocase(a, b) : stricmp(a, b);
}

// The two-digit (or wider) number at 1-based position pos; 0 when it is
// none.
std::int32_t numat(const std::string& s, std::size_t pos, std::size_t n)
{
  // substr throws when it starts beyond the end of the text, so a content that is too short yields
  // 0 here.
  if (pos < 1 || pos > s.size()) return 0;
  return ival(s.substr(pos - 1, n));
}

std::string numbertext(const std::string& cont)
{
  // With the outer blanks gone first, the next blank found is an inner one: " 12 kg " becomes
  // "12".
  std::string t = trim(cont);
  const auto blank = t.find(' ');
  if (blank != std::string::npos) t.resize(blank);
  return t;
}

}  // namespace

// s is changed in place, and the case rule stays applied even when test1 then refuses the text. A
// caller that needs the old text must keep a copy.
bool xtest1(feldrec& f, std::string& s)
{
  if (f.nonedit) return false;
  if (f.topcase) {
    // The whole text is lowered before its first character is raised, so "hAMBURG" becomes
    // "Hamburg".
    for (char& c : s) c = asciilower(c);
    if (!s.empty()) s[0] = asciiupper(s[0]);
  }
  const bool ok = f.test1 ? f.test1(s) : true;
  if (ok) amaskp->modified = true;
  return ok;
}

std::int32_t fieldint(const std::string& cont) { return ival(numbertext(cont)); }
double fieldreal(const std::string& cont) { return rval(numbertext(cont)); }

bool testdate(const feldrec& f)
{
  const std::string& c = f.cont;
  // A date left blank still holds its mask characters; with pempty set, that counts as a valid
  // empty date.
  if (f.pempty && !f.mask.empty() && c == f.mask) return true;
  std::int32_t year;
  if (f.len == 8) {
    year = numat(c, 7, 2);
    // Two-digit years cover 1970 to 2069: 69 becomes 2069 and 70 becomes 1970.
    year += year < 70 ? 2000 : 1900;
  } else {
    year = numat(c, 7, 4);
  }
  const std::int32_t day = numat(c, 1, 2);
  const std::int32_t month = numat(c, 4, 2);
  // The month and year must be in range before monthdays is asked, because the casts to the
  // narrower types would otherwise change their values.
  if (month < 1 || month > 12 || day < 1 || year < 0 || year > 65535) return false;
  return day <= monthdays(static_cast<std::uint8_t>(month), static_cast<std::uint16_t>(year));
}

bool testtime(std::int32_t len, const std::string& t)
{
  const std::int32_t h = numat(t, 1, 2);
  const std::int32_t m = numat(t, 4, 2);
  // A time of up to five characters has no seconds; the 1 merely passes the range test below.
  const std::int32_t s = len > 5 ? numat(t, 7, 2) : 1;
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

// The steps build on each other: trimming, number range, forced list, date or time, and test2
// last, which sees only a content that passed the others. The content may be rewritten on the way,
// even when the result is false.
bool valid(feldrec& f, bool entered)
{
  masktyp& m = *amaskp;
  bool ok = true;
  if (f.typ == 1) {
    if (f.autotrim == 1)
      f.cont = trimright(f.cont);
    else if (f.autotrim == 2)
      f.cont = trim(f.cont);
  }
  if (f.typ >= 2 && f.typ <= 6) {
    std::int32_t v = fieldint(f.cont);
    if (v < f._min || v > f._max) {
      if (entered) {
        // std::clamp needs a lower bound that is not above the upper one, hence the inner max.
        // With a range of 1 to 10, leaving the field with 99 stores 10.
        v = std::clamp(v, f._min, std::max(f._min, f._max));
        m.modified = true;
      } else {
        ok = false;
      }
    }
    // The number is written back in its standard form whether or not it was in range, so text
    // after an inner blank is dropped.
    f.cont = strsn(v, f.maxlen);
  } else if (f.typ == 7) {
    double v = fieldreal(f.cont);
    if (v < f._rmin || v > f._rmax) {
      if (entered) {
        v = v < f._rmin ? f._rmin : f._rmax;
        m.modified = true;
      } else {
        ok = false;
      }
    }
    f.cont = realtext(v, f.maxlen, f.nk);
  }
  // A full match is sought first and leaves the user's spelling alone. Failing that, the first
  // entry beginning with the content replaces it: "be" with the entries "Berlin" and "Bern"
  // becomes "Berlin".
  if (f.forcesll && !f.selliste.empty()) {
    auto it = std::find_if(f.selliste.begin(), f.selliste.end(),
                           [&f](const std::string& e) { return sameaz(e, f.cont, false); });
    // An empty content is a beginning of every entry and would pick the first one, so it is not
    // completed and passes only if the list has an empty entry.
    if (it == f.selliste.end() && !f.cont.empty()) {
      it = std::find_if(f.selliste.begin(), f.selliste.end(),
                        [&f](const std::string& e) { return sameaz(e, f.cont, true); });
      if (it != f.selliste.end()) {
        f.cont = *it;
        m.modified = true;
      }
    }
    if (it == f.selliste.end()) ok = false;
  }
  if (f.typ == 8 && !testdate(f)) ok = false;
  if (f.typ == 9 && !testtime(f.len, f.cont)) ok = false;
  if (!ok) return false;
  return f.test2 ? f.test2(f.cont) : true;
}

// --- the pick list -----------------------------------------------------------

namespace {

// The barred entry is number sa + p, counted from 1, so its index in the vector is sa + p - 1.
// Moves must keep p within 1 to sll and sa + p within n.
struct picklist {
  std::int32_t n = 0, width = 0, longest = 0;
  // p is the bar's row inside the box, sa the number of entries scrolled off above it, x the
  // number of characters scrolled off to the left.
  std::int32_t p = 1, sa = 0, x = 0;
  // Left column and top row of the frame, and the number of entry rows between its top and bottom
  // lines.
  std::int32_t slx = 0, sly = 0, sll = 0;
};

void paintlist(const picklist& pl, const std::vector<std::string>& e, const colrec& c)
{
  moff();
  for (std::int32_t i = 1; i <= pl.sll; ++i) {
    const std::int32_t k = pl.sa + i;  // entry number, from 1
    std::string line;
    if (k <= pl.n) {
      const std::string& s = e[k - 1];
      // Scrolled sideways, a short entry may lie wholly to the left of the box; it then shows as a
      // blank row.
      line = " " + (static_cast<std::size_t>(pl.x) < s.size() ? s.substr(pl.x) : std::string());
    }
    attrtxt(i == pl.p ? c.colselbar : c.colselbox);
    fwrt(pl.slx + 1, pl.sly + i, forms(line, pl.width + 1));
  }
  attrtxt(c.colselbox);
  // The scroll marks replace frame characters only on the sides where entries or text continue.
  fwrt(pl.slx, pl.sly + 1, pl.sa > 0 ? "\x1E" : "\xB3");
  fwrt(pl.slx, pl.sly + pl.sll, pl.sa + pl.sll < pl.n ? "\x1F" : "\xB3");
  fwrt(pl.slx + 1, pl.sly, pl.x > 0 ? "\x11" : "\xC4");
  fwrt(pl.slx + pl.width + 2, pl.sly, pl.x + pl.width < pl.longest ? "\x10" : "\xC4");
  mon();
}

// The bar moves inside the box first; the list scrolls only once the bar is on the top row.
void lineup(picklist& pl)
{
  if (pl.p > 1)
    --pl.p;
  else if (pl.sa > 0)
    --pl.sa;
}

void linedown(picklist& pl)
{
  if (pl.sa + pl.p >= pl.n) return;
  if (pl.p < pl.sll)
    ++pl.p;
  else
    ++pl.sa;
}

}  // namespace

// The list must not be empty, as the bar always stands on an entry; selectfield checks this before
// the call.
void selectlist(maskrun& r, bool& brk, bool& fwd)
{
  masktyp& m = *amaskp;
  feldrec& f = *r.afld;
  const std::vector<std::string>& e = f.selliste;
  picklist pl;
  // The screen as the form sees it: a form moved with the screen's size
  // draws shifted, and so does its list.
  const std::int32_t cols = screenwidth - drawshiftx(), lines = screenlines - drawshifty();
  pl.n = static_cast<std::int32_t>(e.size());
  for (const std::string& s : e) {
    pl.width = std::max(pl.width, std::min(static_cast<std::int32_t>(s.size()), cols - 10));
    pl.longest = std::max(pl.longest, static_cast<std::int32_t>(s.size()));
  }
  pl.width = std::max(4, pl.width);
  for (std::int32_t i = 0; i < pl.n; ++i)
    if (sameaz(e[i], f.cont, false)) {
      pl.p = i + 1;
      break;
    }
  const std::int32_t row = f.yy - m.a;
  if (!f.noslpos) {
    pl.slx = f.slx;
    pl.sly = f.sly;
    pl.sll = f.sll;
  } else if (r.maussel) {
    // Opened by mouse, the box is placed so that the barred entry covers the field's row: with row
    // 12 and p 4 the frame starts at row 8, and entry 4 falls on row 12.
    pl.slx = std::min(f.xx2, cols - 5 - pl.width);
    pl.sly = std::max(3, row - pl.p);
    pl.sll = std::min(pl.n, lines - pl.sly - 1);
  } else if (row <= lines - 3 - f.slmin || row + pl.n + 2 <= lines - 1) {
    // Below the field, if at least slmin entries or the whole list fit there. With 25 lines and
    // the field on row 10, up to 12 entries fit.
    pl.slx = std::min(f.xx2, cols - 5 - pl.width);
    pl.sly = row + 1;
    pl.sll = std::min(pl.n, lines - 3 - row);
  } else {
    // Otherwise the box moves to the right and is centred roughly on the field's row, kept between
    // row 3 and the lower screen edge.
    pl.slx = std::min(f.xx2 + 7, cols - 5 - pl.width);
    pl.sly = std::max(3, std::min(row - pl.n / 2 + 1, lines - 2 - pl.n));
    pl.sll = std::min(pl.n, lines - 2 - pl.sly);
  }
  // A box that would not fit on the screen still gets one line.
  pl.slx = std::max(1, pl.slx);
  pl.sly = std::max(1, pl.sly);
  pl.sll = std::max(1, std::min(pl.sll, pl.n));
  // If the matching entry lies beyond the box, the list starts scrolled with that entry on the
  // last row: entry 9 in a box of 5 rows gives sa 4 and p 5.
  if (pl.sll < pl.p) {
    pl.sa = pl.p - pl.sll;
    pl.p = pl.sll;
  }

  const colrec& c = m.stat.col;
  const std::uint8_t normsave = normattr;
  normattr = c.colselbox;
  attrtxt(c.colselbox);
  wpushs(pl.slx, pl.slx + pl.width + 3, pl.sly, pl.sly + pl.sll + 1, "");
  maus_pushinside(static_cast<std::uint8_t>(pl.slx + 1), static_cast<std::uint8_t>(pl.slx + pl.width + 2),
                  static_cast<std::uint8_t>(pl.sly + 1), static_cast<std::uint8_t>(pl.sly + pl.sll));

  const taste ctrlenter{"\n", 1};
  taste t;
  bool pressedinside = false;
  for (;;) {
    paintlist(pl, e, c);
    gotoxy(pl.slx + 1, pl.sly + pl.p);
    get(t, m.stat.selcursor ? curon : curoff);
    if (t == keyup) {
      lineup(pl);
    } else if (t == keydown) {
      linedown(pl);
    } else if (t == keypgup) {
      // One step less than the box height, so one entry of the old page stays in view.
      for (std::int32_t i = 1; i < pl.sll; ++i) lineup(pl);
    } else if (t == keypgdn) {
      for (std::int32_t i = 1; i < pl.sll; ++i) linedown(pl);
    } else if (t == keyhome) {
      pl.p = 1;
      pl.sa = 0;
    } else if (t == keyend) {
      pl.p = std::min(pl.n, pl.sll);
      pl.sa = pl.n - pl.p;
    } else if (t == keyleft) {
      // x starts at 0 and changes in tens, so this test keeps it from going negative.
      if (pl.x > 1) pl.x -= 10;
    } else if (t == keyrght) {
      if (pl.x + pl.width < pl.longest) pl.x += 10;
    } else if (t == m.stat.selboxkey) {
      t = keyesc;
    } else if (t == mausleft || t == mausright || t == mauslup || t == mausrup || t == mauslmoved ||
               t == mausrmoved) {
      std::int32_t mx = 0, my = 0;
      maus_gettext(mx, my);
      const bool inside =
          mx >= pl.slx + 1 && mx <= pl.slx + pl.width + 2 && my >= pl.sly + 1 && my <= pl.sly + pl.sll;
      if (t == mausleft || t == mausright) pressedinside = inside;
      // A release takes the barred entry if it happens in the box or the press did. Since t
      // changes here, the next test no longer moves the bar for a release.
      if ((t == mauslup || t == mausrup) && (inside || pressedinside)) t = ctrlenter;
      if (inside && (t == mausleft || t == mausright || t == mauslmoved || t == mausrmoved))
        pl.p = std::clamp(my - pl.sly, 1, std::min(pl.sll, pl.n - pl.sa));
      // A left press outside the box takes the barred entry, a right press outside closes the list
      // without a choice.
      if (!inside && t == mausleft) t = ctrlenter;
      if (!inside && t == mausright) t = keyesc;
    }
    if (t == keycr || t == ctrlenter || t == keyesc) break;
  }

  maus_popinside();
  normattr = normsave;
  if (t != keyesc) {
    const std::string& chosen = e[pl.sa + pl.p - 1];
    if (static_cast<std::int32_t>(chosen.size()) > f.maxlen) maskerror("Eingabefeld zu kurz!");
    f.cont = chosen;
    m.modified = true;
  }
  wpop();
  brk = t == keyesc;
  fwd = t == keycr;
  // Left set, this flag would make readhmask open the list again instead of reading a key.
  r.maussel = false;
}

void selectfield(maskrun& r)
{
  feldrec& f = *r.afld;
  if (f.selhelpnr != 0) help_page = f.selhelpnr;
  if (!f.selliste.empty()) {
    bool brk = false, fwd = false;
    selectlist(r, brk, fwd);
    // A choice fills the field and the cursor stays in it, whichever key
    // chose it.
    if (!brk) {
      // The result is not used: the choice stays, but it gets the case rule and marks the form as
      // modified.
      xtest1(f, f.cont);
      r.chosen = true;
      // An offset of 0 re-enters the same field without the check by valid and puts the cursor
      // back at its start.
      movefield(r, 0);
    }
  } else if (f.custom) {
    const masktyp& m = *amaskp;
    customrec cr;
    cr.acol = m.stat.col;
    cr.x = f.xx2;
    cr.y = f.yy;
    cr.fpos = m.yp;
    // The custom procedure works on a copy, so a break leaves the field's content untouched.
    cr.s = f.cont;
    cr.brk = false;
    f.custom(cr);
    if (!cr.brk) {
      f.cont = cr.s.substr(0, static_cast<std::size_t>(std::max(f.maxlen, 0)));
      xtest1(f, f.cont);
      r.chosen = true;
      movefield(r, 0);
    }
  }
  help_page = f.helpnr + r.mhelpnr;
  r.maussel = false;
}

}  // namespace dunrik
