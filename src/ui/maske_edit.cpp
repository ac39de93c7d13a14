/*
 * Runs the input loop of a form, from drawing it to writing the contents into the bound variables.
 * readhmask repaints what the flags redisplay, redispfields and redisptext ask for, reads a key
 * into r.t and passes it to handlekey, until Esc or Ctrl+Enter is left in r.t. Steps steer one
 * another through r.t: they may swap the key for another or empty it to keep the form open.
 * movefield changes the active field and scrolls; it sets newfld, upon which the next pass runs
 * enterfield. The form comes from amaskp, which has to be set before a run starts.
 */
#include "ui/maske_edit.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/maske_check.h"
#include "ui/maske_keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

// The innermost running input, or null when none runs. It points to a local variable of readhmask,
// so it must not be kept beyond that call.
maskrun* arun = nullptr;

namespace {

const taste kCtrlEnter{"\n", 1};

// The contents of every field.
std::vector<std::string> contents(const masktyp& m)
{
  std::vector<std::string> c;
  for (std::int32_t i = 1; i <= m.felder; ++i) c.push_back(m.fld[i]->cont);
  return c;
}

// Esc on a form whose contents differ from those it showed at its start:
// the user confirms that the changes are to go (the default is to keep
// them and stay in the form).
bool discardconfirmed()
{
  const std::int32_t helpsave = help_page;
  help_page = 3501;  // the question's help page
  pushhp(3501);
  const bool yes = readjn(getres(3501), false);
  pophp();
  help_page = helpsave;
  return yes;
}

std::int32_t sgn32(std::int32_t x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// A disabled field with disnodisp is blanked out; other disabled fields still show their name.
bool hidden(const feldrec& f) { return !f.enabled && f.disnodisp; }

// Screen row of a field, and whether it lies in the visible part.
std::int32_t fieldrow(const masktyp& m, const feldrec& f) { return f.yy - m.a; }
// yy0 is the field's line within the form, counted from 1, and yy its screen row before scrolling.
// m.a is the number of lines scrolled off at the top.
bool fieldvisible(const masktyp& m, const feldrec& f) { return m.a + 1 <= f.yy0 && f.yy - m.a <= m.un; }

// With arrowspace, this blank keeps the column free in which the active field shows its left
// scroll arrow.
std::string lead(const masktyp& m) { return m.stat.arrowspace ? " " : ""; }

void put(std::int32_t x, std::int32_t y, std::uint8_t attr, const std::string& s)
{
  attrtxt(attr);
  fwrt(x, y, s);
}

// A secret field shows a star for each of its characters, nothing where
// it has none (s may be padded with blanks to the field's width).
std::string shown(const feldrec& f, const std::string& s)
{
  if (!f.secret) return s;
  // The smaller length leaves padding as blanks: "abc" padded to 8 gives three stars and five
  // blanks.
  const std::size_t n = std::min(s.size(), f.cont.size());
  return std::string(n, '*') + std::string(s.size() - n, ' ');
}

// The frame lines of type 4: double while nothing lies beyond them.
void scrollmarks(const masktyp& m)
{
  const std::int32_t w = std::max(0, m.stat.rr - m.stat.rl - 1);
  moff();
  if (m.a < 1)
    fwrt(m.stat.rl, m.stat.ro, "\xC9" + std::string(w, '\xCD') + "\xBB");
  else
    fwrt(m.stat.rl, m.stat.ro, "\xD6" + std::string(w, '\xC4') + "\xB7");
  // The lower line is double when the last field line fits in the window: with maxyy0 20, a height
  // of 15 and 4 lines scrolled off, 16 lines remain, so it is single.
  if (m.maxyy0 - m.a <= m.un - m.ob + 1)
    fwrt(m.stat.rl, m.stat.ru, "\xC8" + std::string(w, '\xCD') + "\xBC");
  else
    fwrt(m.stat.rl, m.stat.ru, "\xD3" + std::string(w, '\xC4') + "\xBD");
  mon();
}

void checkbox(const masktyp& m, const feldrec& f)
{
  // The box is ticked when the content is exactly the first character of yesno; an empty yesno
  // never ticks it.
  const bool yes = !yesno.empty() && f.cont == std::string(1, yesno[0]);
  put(f.xx2, fieldrow(m, f), m.stat.col.colbuttons, std::string(" [") + (yes ? 'x' : ' ') + "] ");
}

// A field's content in the look of an inactive field.
void paintcontent(const masktyp& m, const feldrec& f)
{
  const colrec& c = m.stat.col;
  const std::int32_t row = fieldrow(m, f);
  const std::string l = lead(m);
  if (!f.enabled) {
    // The blanks must also cover the list arrow and the extra columns of a check box, or these
    // would remain from the time the field was enabled.
    std::int32_t n = f.len + (m.stat.mausarrows && f.hassel ? 1 : 0) + (f.checkbutt ? 2 : 0);
    put(f.xx2, row, c.colback, l + std::string(std::max(n, 0), ' ') + l);
    return;
  }
  if (f.checkbutt) {
    checkbox(m, f);
    return;
  }
  put(f.xx2, row, c.colfeldinput, l + shown(f, forms(f.cont, f.len)));
  std::int32_t x = f.xx2 + static_cast<std::int32_t>(l.size()) + f.len;
  if (m.stat.arrowspace) {
    // An inactive field is shown from its first character, so the arrow depends on the content's
    // length alone.
    put(x, row, c.colarrows, static_cast<std::int32_t>(f.cont.size()) > f.len ? "\x10" : " ");
    ++x;
  }
  if (m.stat.mausarrows && f.hassel) put(x, row, c.colback, "\x19");
}

void paintfields(const masktyp& m)
{
  const colrec& c = m.stat.col;
  for (std::int32_t i = 1; i <= m.felder; ++i) {
    const feldrec& f = *m.fld[i];
    // Hidden fields are blanked in a pass of their own before the others are drawn, so a visible
    // field sharing the same place is not wiped out.
    if (hidden(f) && fieldvisible(m, f))
      put(f.xx, fieldrow(m, f), c.colfeldname,
          std::string(static_cast<std::size_t>(std::max<std::int32_t>(0, static_cast<std::int32_t>(f.txt.size()) + f.len + 3)), ' '));
  }
  for (std::int32_t i = 1; i <= m.felder; ++i) {
    const feldrec& f = *m.fld[i];
    if (hidden(f) || !fieldvisible(m, f)) continue;
    put(f.xx, fieldrow(m, f), f.owncol ? f.ownattr : f.enabled ? c.colfeldname : c.coldisabled, f.txt);
  }
  bool above = false, below = false;
  for (std::int32_t i = 1; i <= m.felder; ++i) {
    const feldrec& f = *m.fld[i];
    // The marks are worked out before hidden and scrolled-off fields are skipped, since it is the
    // fields out of view that decide them.
    if (f.yy0 < m.a + 1) above = true;
    if (f.yy - m.a > m.un) below = true;
    if (hidden(f) || !fieldvisible(m, f)) continue;
    paintcontent(m, f);
  }
  if (m.uda.x1 > 0) put(m.uda.x1, m.uda.y1, m.uda.color, std::string(1, above ? '\x1E' : m.uda.fillc));
  if (m.uda.x2 > 0) put(m.uda.x2, m.uda.y2, m.uda.color, std::string(1, below ? '\x1F' : m.uda.fillc));
}

// Besides drawing, this finds the last text line and whether text continues below the window;
// pagedown relies on both.
void painttexts(masktyp& m, maskrun& r)
{
  r.moretext = false;
  r.lasttexty = 0;
  for (const textnode& t : m.mtxt) {
    r.lasttexty = std::max(r.lasttexty, t.yy);
    const std::int32_t row = t.yy + m.ob - 1 - m.a;
    if (row > m.un) r.moretext = true;
    if (m.a + 1 <= t.yy && row <= m.un) put(t.xx, row, static_cast<std::uint8_t>(t.attr), t.txt);
  }
}

void placecursor(const masktyp& m, const maskrun& r)
{
  const feldrec& f = *r.afld;
  // r.p counts from 1 within the visible part; the additions skip the arrow column and the bracket
  // of a check box.
  gotoxy(f.xx2 + r.p - 1 + (m.stat.arrowspace ? 1 : 0) + (f.checkbutt ? 1 : 0), fieldrow(m, f));
}

void fillfnhelp(const masktyp& m)
{
  put(m.stat.fnix, m.stat.fniy, m.stat.col.colfnfill,
      std::string(m.stat.fnkeyinfo.size(), m.stat.fnkeyfill));
}

void helpline(const masktyp& m, const feldrec& f)
{
  if (m.stat.hpx == 0) return;
  put(m.stat.hpx, m.stat.hpy, m.stat.col.colhelptxt,
      m.stat.hcenter ? center(f.hpline, m.stat.hpl) : forms(f.hpline, m.stat.hpl));
}

// Runs once per entry into a field. test0 may change the content, so it comes before the case
// conversion, and both come before the painting.
void enterfield(masktyp& m, maskrun& r)
{
  feldrec& f = *r.afld;
  // r.replace at false suppresses the marked state for one entry only, as the next line sets it
  // again.
  r.doreplace = f.autohigh && r.replace;
  r.replace = true;
  if (f.test0) f.test0(f.cont);
  if (f.autoup)
    upstring(f.cont);
  else if (f.autodown)
    lostring(f.cont);
  paintactivefield(r);
  // Cleared so that later passes only repaint the field and do not call test0 again.
  r.newfld = false;
  helpline(m, f);
  if (m.stat.fnix != 0) {
    if (f.hassel)
      put(m.stat.fnix, m.stat.fniy, m.stat.col.colfninfo, m.stat.fnkeyinfo);
    else
      fillfnhelp(m);
  }
}

void pageup(masktyp& m, maskrun& r)
{
  if (m.yp > 1) {
    // Goes back to the nearest field at least un - ob lines higher, or to field 1 if there is
    // none.
    std::int32_t i = m.yp;
    while (i > 1 && m.fld[m.yp]->yy - m.fld[i]->yy < m.un - m.ob) --i;
    movefield(r, i - m.yp);
  } else if (m.a > 0) {
    // On the first field already: only text can lie above, so the window jumps to its top without
    // a field change.
    m.a = 0;
    r.redisplay = true;
  }
}

// Moves by fields first, then scrolls the window by whatever is left of a page, so that text below
// the last field can be reached too.
void pagedown(masktyp& m, maskrun& r)
{
  if (m.yp >= m.felder && !r.moretext) return;
  const std::int32_t gl = m.un - m.ob + 1;
  const std::int32_t before = m.yp;
  std::int32_t i = m.yp;
  while (i < m.felder && m.fld[i]->yy - m.fld[m.yp]->yy < gl - 1) ++i;
  if (i != m.yp) movefield(r, i - m.yp);
  const std::int32_t d = m.fld[i]->yy - m.fld[before]->yy;
  if (gl + m.a < r.lasttexty && d < gl - 1) {
    m.a += std::max(0, std::min(gl - 1 - d, r.lasttexty - m.a - gl));
    r.redisplay = true;
  }
}

// The key table of one pass.
void handlekey(masktyp& m, maskrun& r)
{
  // The order of the tests matters, as an earlier one may replace r.t for a later one: with
  // do_wrap, keyup on the first field becomes keycpgd, which moves to the last field further down.
  const wrapmodes wm = m.stat.wrapmode;
  if (r.t == keyins && !kb_shift() && !kb_ctrl()) insert_mode = !insert_mode;
  if (r.t == keyup || r.t == keystab) {
    if (m.yp > 1)
      movefield(r, -1);
    else if (wm == do_wrap)
      r.t = keycpgd;
  }
  if (r.t == keydown || r.t == keytab || r.t == keycr) {
    if (m.yp < m.felder)
      movefield(r, 1);
    else if (wm == do_wrap)
      r.t = keycpgu;
    else if (wm == endonlast && r.t == keycr)
      r.t = kCtrlEnter;
  }
  editkeys(r);
  if (r.t == keypgup) pageup(m, r);
  if (r.t == keypgdn) pagedown(m, r);
  if (r.t == keycpgu) movefield(r, 1 - m.yp);
  if (r.t == keycpgd) movefield(r, m.felder - m.yp);
  if (r.t == m.stat.selboxkey)
    selectfield(r);
  else
    testfndef(r);
  // When countkey returns true, the key goes no further, so it is neither typed nor used for a
  // reset.
  if (countkey(r)) return;
  // Only single characters from the blank upwards, without 0x7F, are typed; control characters and
  // longer key codes stop here.
  if (r.t.size() == 1 && static_cast<unsigned char>(r.t[0]) >= ' ' && r.t[0] != '\x7F') typekey(r);
  if (r.t == "\x19" && !r.afld->nonedit) resetfield(r);
}

// Writes the contents into the bound variables.
void returnfields(const masktyp& m)
{
  for (std::int32_t i = 1; i <= m.felder; ++i) {
    const feldrec& f = *m.fld[i];
    // The type of the bound pointer selects the conversion; a field without a variable, or with a
    // null pointer, is passed over.
    std::visit(
        [&f](auto v) {
          using V = decltype(v);
          if constexpr (!std::is_same_v<V, std::monostate>) {
            using T = std::remove_pointer_t<V>;
            if (!v) return;
            if constexpr (std::is_same_v<T, std::string>)
              *v = f.cont;
            else if constexpr (std::is_same_v<T, double>)
              *v = fieldreal(f.cont);
            else if constexpr (std::is_same_v<T, bool>)
              *v = !yesno.empty() && f.cont == std::string(1, yesno[0]);
            else
              // The low bytes of the value, as the narrower variable holds them.
              *v = static_cast<T>(static_cast<std::uint32_t>(fieldint(f.cont)));
          }
        },
        f.variable);
  }
}

}  // namespace

// Shows the part of the content that starts at r.ax, fills the rest of the width with fillchar and
// marks the text when doreplace is set.
void paintactivefield(const maskrun& r)
{
  const masktyp& m = *amaskp;
  const feldrec& f = *r.afld;
  const colrec& c = m.stat.col;
  const std::int32_t row = fieldrow(m, f);
  if (f.checkbutt) {
    checkbox(m, f);
    return;
  }
  std::int32_t x = f.xx2;
  if (m.stat.arrowspace) put(x++, row, c.colarrows, r.ax > 0 ? "\x11" : " ");
  // r.ax may stand at or behind the end of the content, in which case the field shows fill
  // characters only.
  const std::string part =
      static_cast<std::size_t>(r.ax) < f.cont.size() ? f.cont.substr(r.ax, std::max(f.len, 0)) : std::string();
  put(x, row, r.doreplace ? c.colfeldmarked : c.colfeldactive, shown(f, part));
  put(x + static_cast<std::int32_t>(part.size()), row, c.colfeldactive,
      std::string(std::max<std::int32_t>(0, f.len - static_cast<std::int32_t>(part.size())), m.stat.fillchar));
  x += f.len;
  if (m.stat.arrowspace)
    put(x++, row, c.colarrows, static_cast<std::int32_t>(f.cont.size()) > r.ax + f.len ? "\x10" : " ");
  if (m.stat.mausarrows && f.hassel) put(x, row, c.colback, "\x19");
}

// Leaves the active field and enters the one offs fields away, or re-enters the same one for 0.
// Disabled fields are skipped and the window is scrolled until the new field is in view.
void movefield(maskrun& r, std::int32_t offs)
{
  masktyp& m = *amaskp;
  feldrec& f = *m.fld[m.yp];
  r.p = 1;
  r.ax = 0;
  if (f.autotrim == 1 || f.autotrim == 2) {
    std::string s = f.autotrim == 1 ? trimright(f.cont) : trim(f.cont);
    if (s != f.cont) {
      // The trimmed text is stored whatever xtest1 returns. This can mark the form as modified
      // although the user typed nothing, which is why readhmask compares contents as well.
      xtest1(f, s);
      f.cont = s;
    }
  }
  // A refused content keeps the user in the field; newfld makes the next pass enter it afresh. An
  // offset of 0 skips the check.
  if (offs != 0 && !valid(f, true)) {
    r.newfld = true;
    return;
  }
  if (f.test3) f.test3(f.cont);
  // The field being left must be repainted in its inactive look, which paintfields does.
  redispfields = true;
  // A re-entry of a field that a callback has disabled searches forward.
  if (offs == 0 && !f.enabled) offs = 1;
  std::int32_t i = std::max(1, std::min(m.felder, m.yp + offs));
  // Bounded: a form whose fields are all disabled keeps its active field.
  for (std::int32_t guard = 0; i <= m.felder && !m.fld[i]->enabled; ++guard) {
    if (guard > 3 * m.felder + 3) {
      i = m.yp;
      break;
    }
    // A jump that hits a disabled field goes back in single steps: from field 2 with offset 7 it
    // lands on 9 and, if that is disabled, tries 8, then 7.
    if (std::abs(offs) > 1) offs = -sgn32(offs);
    i += sgn32(offs);
    if (i < 1) {
      if (m.stat.wrapmode == do_wrap) {
        i = m.felder;
      } else {
        // Without wrapping, the search turns round at the edge and looks for an enabled field in
        // the other direction.
        offs = -offs;
        i = 1;
      }
    } else if (i > m.felder) {
      if (m.stat.wrapmode == do_wrap) {
        i = 1;
      } else if (m.stat.wrapmode == endonlast && r.t == keycr) {
        // i stays beyond the last field here, which ends the search; yp is then left as it is and
        // the form is accepted.
        r.t = kCtrlEnter;
      } else {
        offs = -offs;
        i = m.felder;
      }
    }
  }
  if (i <= m.felder) m.yp = i;
  const std::int32_t gl = m.un - m.ob + 1;
  while (m.a + 1 > m.fld[m.yp]->yy0) {
    --m.a;
    r.redisplay = true;
  }
  while (gl + m.a < m.fld[m.yp]->yy0) {
    m.a += r.t == keycr ? std::max(1, std::min(m.stat.autojump, m.maxyy0 - (m.a + gl))) : 1;
    r.redisplay = true;
  }
  r.afld = m.fld[m.yp].get();
  r.newfld = true;
}

void readmask(bool& brk) { readhmask(0, brk); }

void readhmask(std::int32_t mhelpnr, bool& brk)
{
  masktyp& m = *amaskp;
  // These mouse flags, like help_page, are shared with whatever ran before, so the closing steps
  // put them back.
  const bool szuu = mauszuu, szuo = mauszuo, szul = mauszul, szur = mauszur;
  mauszul = mauszur = true;
  insert_mode = true;
  const std::int32_t helpsave = help_page;
  if (m.felder == 0) maskerror("no fields!");
  // The input starts on the first enabled field; a form without one is reported through maskerror.
  std::int32_t first = 1;
  while (first <= m.felder && !m.fld[first]->enabled) ++first;
  if (first > m.felder) maskerror("no enabled fields!");

  maskrun r;
  r.mhelpnr = mhelpnr;
  // The outer run's state comes back however this one ends.
  struct RunGuard {
    maskrun* outer;
    ~RunGuard() { arun = outer; }
  } guard{arun};
  arun = &r;
  m.editing = true;
  m.a = 0;
  m.modified = false;
  m.yp = first;
  r.afld = m.fld[first].get();

  const maskstat& st = m.stat;
  if (m.dopush) {
    // The saved area is one column and one row larger than the frame because the shadow falls
    // there, limited to the screen.
    if (st.rahmentyp != 0)
      wpush(st.rl, std::min(st.rr + 1, screenwidth), st.ro, std::min(st.ru + 1, screenlines), "-");
    else
      wpush(m.li, std::min(m.re + 1, screenwidth), m.ob, std::min(m.un + 1, screenlines), "-");
  }
  attrtxt(st.col.colback);
  if (st.rahmentyp != 0) {
    forcecolor = true;
    if (st.rahmentyp == 1)
      rahmen1(st.rl, st.rr, st.ro, st.ru, "");
    else if (st.rahmentyp == 3)
      rahmen3(st.rl, st.rr, st.ro, st.ru, "");
    else
      rahmen2(st.rl, st.rr, st.ro, st.ru, "");
    wshadow(st.rl + 1, st.rr + 1, st.ro + 1, st.ru + 1);
    forcecolor = false;
    clwin(st.rl + 1, st.rr - 1, st.ro + 1, st.ru - 1);
  }

  // What the form showed when the user could first type (after the first
  // field's entry steps): Esc asks before it throws away an edit or a
  // choice that changed it (a field only tidied on leaving, its blanks
  // trimmed, is no edit).
  std::optional<std::vector<std::string>> atstart;
  do {
    // Clearing the window wipes names, contents and texts alike, so both other flags are set to
    // have everything drawn again.
    if (r.redisplay) {
      attrtxt(st.col.colback);
      if (st.rahmentyp == 4) scrollmarks(m);
      if (!st.dontclear) clwin(m.li, m.re, m.ob, m.un);
      r.redisplay = false;
      redispfields = redisptext = true;
    }
    if (redispfields) {
      paintfields(m);
      if (st.userdisp) st.userdisp();
      redispfields = false;
    }
    if (redisptext) {
      painttexts(m, r);
      redisptext = false;
    }
    r.afld = m.fld[m.yp].get();
    placecursor(m, r);
    help_page = r.afld->helpnr + mhelpnr;
    if (r.newfld)
      enterfield(m, r);
    else
      paintactivefield(r);
    placecursor(m, r);
    mauszuo = m.yp > 1;
    mauszuu = m.yp < m.felder;

    if (!atstart) atstart = contents(m);
    // A list request by mouse stands in for the selection key: no key is read, and handlekey opens
    // the list through selectfield.
    if (r.maussel) {
      r.t = st.selboxkey;
    } else {
      // The guard object lives only in this block, so it covers just the reading of one key for a
      // secret field.
      std::optional<SensitiveInput> quiet;
      if (r.afld->secret) quiet.emplace();
      get(r.t, insert_mode ? curon : cureinf);
    }
    if (r.t.size() == 2 && r.t[0] == '\0' && static_cast<unsigned char>(r.t[1]) >= 240 &&
        static_cast<unsigned char>(r.t[1]) <= 249)
      mauskey(r);
    handlekey(m, r);

    // An emptied r.t ends neither the loop nor triggers quitfn, so declining the question simply
    // continues the input. With keeponesc nothing would be lost, so nothing is asked.
    if (r.t == keyesc && !st.keeponesc && (m.modified || r.chosen) && contents(m) != *atstart &&
        !discardconfirmed())
      r.t.clear();
    // quitfn can refuse either way of leaving; its first argument is true for Esc and false for
    // the accept.
    if (r.t == kCtrlEnter && st.quitfn && !st.quitfn(false, m.modified)) r.t.clear();
    if (r.t == keyesc && st.quitfn && !st.quitfn(true, m.modified)) r.t.clear();

    // Contents are about to be returned, so each enabled field is checked without clamping; the
    // first invalid one stops the exit and movefield heads for it.
    if (r.t == kCtrlEnter || (r.t == keyesc && st.keeponesc)) {
      for (std::int32_t i = 1; i <= m.felder; ++i) {
        if (m.fld[i]->enabled && !valid(*m.fld[i], false)) {
          r.t.clear();
          movefield(r, i - m.yp);
          break;
        }
      }
    }
  } while (r.t != keyesc && r.t != kCtrlEnter);

  // Leaving the form.
  if (!r.newfld) {
    feldrec& f = *r.afld;
    if (f.test3) f.test3(f.cont);
    r.doreplace = false;
    paintactivefield(r);
    if (!f.hpline.empty() && st.hpx != 0) put(st.hpx, st.hpy, st.col.colhelptxt, std::string(std::max(st.hpl, 0), ' '));
    if (st.fnix != 0 && f.hassel) fillfnhelp(m);
  }
  if (m.dopush) wpop();
  mauszuu = szuu;
  mauszuo = szuo;
  mauszul = szul;
  mauszur = szur;
  brk = r.t == keyesc;
  // After Esc the bound variables keep their old values unless keeponesc is set.
  if (!brk || st.keeponesc) returnfields(m);
  m.editing = false;
  help_page = helpsave;
}

void readstring(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, std::int32_t displ,
                std::int32_t maxl, const std::string& chml, bool& brk)
{
  // The three steps belong together: the form opened here becomes the current one, readmask runs
  // it, and closemask must follow in either case.
  openmask(x, x + static_cast<std::int32_t>(text.size()) + displ + 2, y, y, false);
  maskrahmen(0, 0, 0, 0, 0);
  maddstring(1, 1, text, s, displ, maxl, chml);
  readmask(brk);
  closemask();
}

}  // namespace dunrik
