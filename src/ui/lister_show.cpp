// The viewer's loop. One run keeps its page state (top line, horizontal
// offset, search hit, block bounds, mouse drag) in a ShowRun; only the
// lister's fields outlive it.
#include "ui/lister_show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "dwlib/utf8cut.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"
#include "ui/lister.h"
#include "ui/mouse.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"

namespace dunrik {

// Lines that one wheel event moves the page, or the bar when there is one.
std::int32_t listwheelstep = 3;

namespace {

const taste kCtrlA{"\x01", 1};
const taste kCtrlE{"\x05", 1};
const taste kCtrlR{"\x12", 1};
const taste kF7{"\0\x41", 2};
const taste kF8{"\0\x42", 2};

// The largest horizontal offset a search may set (the offset is a byte and
// moves in steps of 10).
constexpr std::int32_t kMaxSearchOffset = 251;

bool ismousekey(const taste& t)
{
  // The code is compared as unsigned because a plain char may be signed, and 240 to 249 would then
  // be negative.
  return t.size() == 2 && t[0] == '\0' && static_cast<unsigned char>(t[1]) >= 240 &&
         static_cast<unsigned char>(t[1]) <= 249;
}

// Each turn of run() places the page, draws it, reads a key and acts on it. The key methods only
// change top_, xa_ and the lister's fselline, often past the ends of the list; placepage() brings
// them back into range before the next drawing. Anything that reads marks or counts from the
// text's start must first have left the tail.
class ShowRun {
 public:
  explicit ShowRun(TLister& li) : li_(li) {}
  bool run();

 private:
  // In the tail, the lines are those of the text's end that the lister
  // took before the lines up to it.
  std::int32_t count() const { return tail_ ? li_.tailcount() : li_.flines.count(); }
  std::string text(std::int32_t i) const { return std::string(tail_ ? li_.tailline(i) : li_.flines[i]); }
  void loadbetweenkeys();
  void entertail();
  void leavetail(const taste& t);
  void jointail();
  void beforekey(const taste& t);
  void frame();
  void placepage();
  void drawlines();
  void drawstatus();
  void keytable(taste& t);
  void blockmark();
  void search(bool fresh);
  void mouse(taste& t);
  void clampbar();
  void followbar();

  TLister& li_;
  std::int32_t gl_ = 0;   // page height
  std::int32_t y_ = 0;    // first list row
  // Goes below 0 in the tail when the user moves above its first line; run() then fetches earlier
  // lines.
  std::int32_t top_ = 0;  // line in row y_
  std::int32_t xa_ = 1;   // horizontal offset
  // The last hit: its line from 0, the column after its first character (counted from 1), and its
  // length. A length of 0 means no hit is shown.
  std::int32_t sline_ = 0, scol_ = 1, slen_ = 0;
  std::int32_t bstart_ = 1, bend_ = 0;
  // A "not found" notice in the last row survives the redraw that follows
  // the search, so that the user sees it until the next key.
  bool keepnotice_ = false;
  // Mouse state.
  bool scrolling_ = false, held_ = false, markmem_ = false, savedbar_ = true;
  // Screen row and line where a thumb drag began, and the last line a marking drag reached.
  std::int32_t dragrow_ = 0, dragstart_ = 0, anchor_ = 0;
  std::int32_t thumbstart_ = 0, thumbstop_ = 0, unit_ = 0;
  // The page shows the tail of a text still loading; top_ counts in it.
  bool tail_ = false;
};

void ShowRun::clampbar()
{
  // An empty list gives 0 here, not -1; the inner max keeps the upper bound from falling below the
  // lower one.
  li_.fselline = std::clamp(li_.fselline, 0, std::max(0, count() - 1));
}

void ShowRun::followbar()
{
  if (li_.fselline < top_) top_ = li_.fselline;
  if (li_.fselline > top_ + gl_ - 1) top_ = li_.fselline - gl_ + 1;
  top_ = std::max(top_, 0);
}

// A key that only moves over the lines shown: it needs no more of a
// growing text than the page it leads to.
bool ismove(const taste& t)
{
  // End is not among these because its target is the last line. An empty key counts as a move, so
  // an event that mouse() used up loads nothing.
  return t.empty() || t == keyup || t == keydown || t == keypgup || t == keypgdn || t == keyhome || t == keycpgu ||
         t == keychom || t == keyleft || t == keyrght || t == keyclft || t == keycrgt || t == " " || ismousekey(t);
}

// A key that moves over the tail without the lines before it.
bool istailmove(const taste& t)
{
  // Mouse keys and Space are left out, since they may mark lines and marks belong to lines counted
  // from the text's start. End is in: the tail already holds its target.
  return t.empty() || t == keyup || t == keydown || t == keypgup || t == keypgdn || t == keyend || t == keyleft ||
         t == keyrght || t == keyclft || t == keycrgt;
}

// End on a text still loading goes to its tail at once.
void ShowRun::entertail()
{
  // A bar rules the tail out, as fselline counts from the text's start. The two extra lines let
  // End take effect in keytable(), which moves only if top_ + gl_ < n - 1: from 0 with 20 rows
  // that takes 22 lines.
  if (li_.fselbar || li_.complete() || !li_.tailbegin(gl_ + 2)) return;
  tail_ = true;
  top_ = 0;
  slen_ = 0;
}

// Home goes to the start, which is in; any other key needs the whole text.
void ShowRun::leavetail(const taste& t)
{
  if (t == keyhome || t == keycpgu || t == keychom) {
    li_.taildrop();
    tail_ = false;
    top_ = 0;
    return;
  }
  // Loading comes first because jointail() does nothing until the text is complete.
  li_.loadall();
  jointail();
}

// The whole text is in: the page stays on the same lines, now counted from
// the text's start.
void ShowRun::jointail()
{
  if (!tail_ || !li_.complete()) return;
  const std::int32_t base = li_.tailjoin();
  tail_ = false;
  top_ = base >= 0 ? base + top_ : count() - gl_;
  top_ = std::max(top_, 0);
}

void ShowRun::beforekey(const taste& t)
{
  // After leavetail() the second test sees tail_ cleared: Home passes it as a move. End outside
  // the tail fails it, so the whole text is loaded when entertail() had nothing to show.
  if (tail_ && !istailmove(t)) leavetail(t);
  if (!tail_ && !ismove(t)) li_.loadall();
}

bool ShowRun::run()
{
  debuglog("lister", "TLister.Show", 5);
  li_.loadlines(std::max(li_.fstartpos, 0) + 2 * li_.height + 1);
  if (count() == 0)
    li_.fstartpos = -1;
  else
    li_.fstartpos = std::clamp(li_.fstartpos, 0, count() - 1);
  if (li_.futf8mode) {
    // The logical charset stays at code page 437 for status line and arrows; drawlines() switches
    // it to UTF-8 just for the lines.
    oldtcs = getconsoleoutputcharset();
    oldlcs = getlogicaloutputcharset();
    setconsoleoutputcharset(csUTF8);
    setlogicaloutputcharset(csCP437);
  }
  frame();
  top_ = li_.fstartpos > gl_ ? li_.fstartpos : 0;
  li_.fselline = li_.fstartpos;
  xa_ = 1;
  sline_ = 0, scol_ = 1, slen_ = 0, bstart_ = 1, bend_ = 0;

  const bool zuo = mauszuo, zuu = mauszuu, zul = mauszul, zur = mauszur;
  // A lister laid out for the screen's size follows a change of it.
  std::optional<RelayoutWatch> sized;
  if (li_.followsscreen()) sized.emplace();
  const bool oldbremse = autobremse;
  autobremse = true;
  scrolling_ = false, held_ = false, savedbar_ = true;

  taste t;
  try {
    do {
      if (!tail_) li_.loadlines(std::max(top_, li_.fselline) + 2 * gl_ + 1);
      placepage();
      drawlines();
      drawstatus();
      if (li_.FOnShowLines) li_.FOnShowLines(li_.getselection());
      loadbetweenkeys();
      // Off only while get() waits for a key; the values found at the start are put back right
      // after it.
      mauszuo = mauszuu = mauszul = mauszur = false;
      std::int32_t mx = 0, my = 0;
      maus_gettext(mx, my);
      // Both flags are only ever cleared here: scrolling up needs a line above and the mouse on or
      // above the first row, scrolling down a line below and the mouse on or below the last row.
      if (top_ == 0 || my > y_) autoup = false;
      if (top_ + gl_ > count() - 1 || my < y_ + gl_ - 1) autodown = false;
      if (mcursor && li_.fselbar) {
        gotoxy(li_.l, y_ + li_.fselline - top_);
        get(t, curon);
      } else {
        get(t, curoff);
      }
      mauszuo = zuo, mauszuu = zuu, mauszul = zul, mauszur = zur;
      if (t == keyrelayout && sized) {
        // The same lines and selection at the new size.
        maus_popinside();
        // frame() must follow, as gl_ and y_ still belong to the old rectangle, and it sets the
        // mouse limits that were just popped.
        li_.relayout(*sized);
        frame();
        // continue jumps to the loop's end test, which must not see a leaving key.
        t = taste();
        continue;
      }
      // Comes before mouse(), which marks lines by their number in the whole text.
      if (tail_ && !istailmove(t)) leavetail(t);
      if (ismousekey(t) || held_) mouse(t);
      if (t == keyend && !tail_) entertail();
      // Done before the handler too, so that it finds every line in for a key that is not a move.
      beforekey(t);
      if (li_.FOnKeyPressed) {
        debuglog("lister", "TLister.Show, calling FOnKeyPressed(Self, t)", 5);
        li_.FOnKeyPressed(li_, t);
      }
      beforekey(t);  // the handler may have changed the key
      if (count() > 0) keytable(t);
      // Above the tail: the lines before it, or the whole text.
      while (tail_ && top_ < 0) {
        // The k new lines go in front and shift all tail numbers: top line -3 with 200 lines added
        // becomes 197. With none to add, jointail() turns the negative top line into one of the
        // whole text, and the loop ends.
        const std::int32_t k = li_.tailextend();
        if (k == 0) {
          li_.loadall();
          jointail();
        }
        top_ += k;
      }
    } while (!(t == keyesc || (t == keycr && (li_.fselbar || li_.stat.endoncr))));
  } catch (...) {
    // Events may throw, so the settings changed for the run are put back here as on the normal way
    // out.
    maus_popinside();
    autobremse = oldbremse;
    if (li_.futf8mode) {
      setconsoleoutputcharset(oldtcs);
      setlogicaloutputcharset(oldlcs);
    }
    throw;
  }

  maus_popinside();
  autobremse = oldbremse;
  // A released right button counts as Esc as well, since mouse() turns it into that key.
  const bool result = t == keyesc;
  if (li_.futf8mode) {
    setconsoleoutputcharset(oldtcs);
    setlogicaloutputcharset(oldlcs);
  }
  if (result) li_.fselline = -1;
  debuglog("lister", "TLister.Show, End", 5);
  return result;
}

// The lister's rectangle as it is now: the status line with the header,
// the list rows cleared, the mouse kept inside.
void ShowRun::frame()
{
  gl_ = li_.stat.statline ? li_.height - 1 : li_.height;
  y_ = li_.stat.statline ? li_.o + 1 : li_.o;
  // The scroll column sits just right of the lines and has to move with the rectangle: left column
  // 1 and width 79 put it in column 80. Otherwise the caller's column stands.
  if (li_.stat.vscroll && li_.followsscreen()) li_.stat.scrollx = li_.l + li_.w;
  if (li_.stat.statline) {
    attrtxt(li_.col.colstatus);
    fillscreenline(li_.l, li_.o, ' ', li_.w);
    const std::string& h = li_.fheadertext;
    const std::int32_t hl = std::min<std::int32_t>(static_cast<std::int32_t>(h.size()), li_.w);
    // A header wider than the lister loses its beginning, not its end.
    fwrt(li_.l + li_.w - hl, li_.o, std::string_view(h).substr(h.size() - hl));
  }
  attrtxt(li_.col.coltext);
  if (gl_ > 0) clwin(li_.l, li_.l + li_.w - 1, y_, y_ + gl_ - 1);
  maus_pushinside(static_cast<std::uint8_t>(li_.l), static_cast<std::uint8_t>(li_.l + li_.w - 2),
                  static_cast<std::uint8_t>(y_ + 1), static_cast<std::uint8_t>(y_ + gl_ - 2));
}

void ShowRun::loadbetweenkeys()
{
  if (li_.complete()) return;
  screenflush();  // the page is seen while the rest loads
  while (!keypressed())
    if (!li_.loadstep()) {
      // Before drawing, since top_ counts within the tail until then.
      jointail();
      drawlines();  // the scroll column and arrows follow the count
      drawstatus();
      return;
    }
}

void ShowRun::placepage()
{
  if (count() == 0) {
    li_.fselline = -1;
    top_ = 0;
    return;
  }
  if (li_.fselbar) {
    clampbar();
    if (li_.FOnTestSelect) {
      while (!li_.FOnTestSelect(text(li_.fselline), true) && li_.fselline < count() - 1) {
        ++li_.fselline;
        if (li_.fselline > top_ + gl_ - 1) ++top_;
      }
      while (!li_.FOnTestSelect(text(li_.fselline), true) && li_.fselline > 0) --li_.fselline;
    }
    top_ = std::min(top_, li_.fselline);
    top_ = std::max(top_, li_.fselline - gl_ + 1);
    top_ = std::max(top_, 0);
  } else {
    // Without a bar the last line may stand alone at the top of the page.
    top_ = std::min(top_, count() - 1);
    top_ = std::max(top_, 0);
  }
}

void ShowRun::drawlines()
{
  li_.setutf8();
  moff();
  const listcol& c = li_.col;
  std::int32_t i = 0;
  for (; i < gl_ && top_ + i < count(); ++i) {
    const std::int32_t n = top_ + i;
    if (keepnotice_ && i == gl_ - 1) continue;
    std::string s = text(n);
    // Tail lines have no marks yet, and their numbers would pick the marks of other lines.
    const bool marked = !tail_ && li_.flines.marked(n);
    std::uint8_t attr;
    if (li_.fselbar && n == li_.fselline)
      attr = marked ? c.colmarkbar : c.colselbar;
    else if (marked)
      attr = c.colmarkline;
    else if (li_.FOnColor) {
      // A tail line comes after every line in so far.
      const std::uint8_t b = li_.FOnColor(s, tail_ ? li_.flines.count() + n : n);
      // 0 stands for the plain colour. 0xff hides the text by using the background as foreground
      // too: 0x17 becomes 0x11.
      if (b == 0)
        attr = c.coltext;
      else if (b == 0xff)
        attr = static_cast<std::uint8_t>((c.coltext & 0xf0) + (c.coltext >> 4));
      else
        attr = b;
      // Overrides the event's colour, but not that of the bar or of a mark.
      if (li_.stat.signatur && (tail_ ? li_.tailsignature(n) : n >= li_.signaturposition)) attr = c.colsignatur;
    } else
      attr = c.coltext;
    attrtxt(attr);
    std::string shown;
    if (li_.FOnDisplayLine) {
      // The event does the drawing itself and may change s; shown stays empty and is built from s
      // below if a hit has to be drawn over it.
      li_.FOnDisplayLine(li_.l, y_ + i, xa_, li_.w, s);
    } else {
      if (li_.futf8mode)
        shown = utf8forms(s, xa_, li_.w);
      else if (xa_ == 1)
        shown = forms(s, li_.w);
      else
        shown = forms(mid(s, xa_), li_.w);
      fwrt(li_.l, y_ + i, shown);
    }
    // The hit is drawn only when its first character is visible, so that
    // it never lands left of the window.
    if (!tail_ && n == sline_ && slen_ > 0 && xa_ < scol_ && xa_ + li_.w - slen_ >= scol_) {
      if (shown.empty()) shown = li_.futf8mode ? utf8forms(s, xa_, li_.w) : forms(mid(s, xa_), li_.w);
      attrtxt(c.colfound);
      // scol_ is one past the hit's column: 11 with xa_ 1 gives index 9, the tenth character. The
      // size test keeps substr() from throwing on a shorter text.
      const std::size_t from = static_cast<std::size_t>(scol_ - xa_ - 1);
      if (from < shown.size()) wrt(li_.l + scol_ - xa_ - 1, y_ + i, shown.substr(from, slen_));
    }
  }
  attrtxt(c.coltext);
  li_.setcp437();
  const std::int32_t last = keepnotice_ ? gl_ - 2 : gl_ - 1;
  // Clears the rows below the last line, but leaves out the row that holds a notice.
  if (i <= last) clwin(li_.l, li_.l + li_.w - 1, y_ + i, y_ + last);
  keepnotice_ = false;
  mon();
  if (li_.stat.vscroll) {
    attrtxt(c.colscroll);
    maus_showvscroller(true, false, li_.stat.scrollx, y_, y_ + gl_ - 1, count() + 1, top_ + 1, gl_,
                       thumbstart_, thumbstop_, unit_);
  }
  if (li_.arrows.usearrows) {
    const listarr& a = li_.arrows;
    // In the tail there are always lines above, even when top_ is 0.
    const bool above = top_ > 0 || tail_;
    attrtxt(above ? a.arrowattr : a.backattr);
    mwrt(a.x, a.y1, above ? std::string(1, '\x1e') : std::string(1, a.backchr));
    attrtxt(top_ + gl_ < count() ? a.arrowattr : a.backattr);
    mwrt(a.x, a.y2, top_ + gl_ < count() ? std::string(1, '\x1f') : std::string(1, a.backchr));
  }
}

void ShowRun::drawstatus()
{
  if (li_.stat.statline) {
    moff();
    attrtxt(li_.col.colstatus);
    gotoxy(li_.l, li_.o);
    char buf[32];
    // The count of a text still loading is not known yet.
    // Nor the number of a line in the tail.
    if (tail_)
      std::snprintf(buf, sizeof buf, "%5s%6s", "?", "?");
    else if (li_.complete())
      std::snprintf(buf, sizeof buf, "%5d%6d", std::min(top_ + 1, count()), count());
    else
      std::snprintf(buf, sizeof buf, "%5d%6s", std::min(top_ + 1, count()), "?");
    wrt2(buf);
    if (xa_ == 1) {
      wrt2("        ");
    } else {
      // The last five characters are kept, so offset 11 shows as "  +10" and fills the same eight
      // columns as the blanks above.
      const std::string plus = "     +" + std::to_string(xa_ - 1);
      wrt2(plus.substr(plus.size() - 5) + "   ");
    }
    wrt2(listhalten == 0 ? " " : listhalten == 1 ? "+" : "-");
    if (listunvers == 0 && listflags == 0) {
      wrt2("  ");
    } else {
      // Exactly two characters in every case, so that what follows keeps its column. In the second
      // one listflags goes before listunvers: 9 in listunvers with listflags 0 gives "!w".
      std::string two;
      if ((listunvers & 0x10) == 0)
        two += (listunvers & 1) ? '!' : ' ';
      else
        two += (listunvers & 1) ? '\x13' : '*';
      if ((listflags & 3) == 1)
        two += 'S';
      else if ((listflags & 3) == 2)
        two += 's';
      else if (listunvers & 8)
        two += 'w';
      else if (listunvers & 4)
        two += 'c';
      else
        two += ' ';
      wrt2(two);
    }
    if (li_.fselcount > 0)
      wrt2(forms("  [" + std::to_string(li_.fselcount) + "]", 7));
    else if (li_.stat.helpinfo)
      wrt2(" F1-" + listhelpstr);
    mon();
  }
  disp_dt();
}

void ShowRun::blockmark()
{
  // The block replaces all earlier marks, including those set with Space, and the count starts
  // again from 0. If the end lies before the start, nothing is left marked.
  for (std::int32_t i = 0; i < count(); ++i) li_.flines.setmark(i, false);
  li_.fselcount = 0;
  for (std::int32_t i = std::max(bstart_, 0); i <= bend_ && i < count(); ++i) {
    if (li_.FOnTestMark && !li_.FOnTestMark(text(i), true)) continue;
    li_.flines.setmark(i, true);
    ++li_.fselcount;
  }
}

void ShowRun::keytable(taste& t)
{
  const liststat& st = li_.stat;
  const std::int32_t n = count();
  if (t == " " && st.markable) {
    const std::int32_t cur = li_.fselline;
    // The event is asked before unmarking too. If it refuses, the key stays a Space and the bar
    // does not move on.
    if (cur >= 0 && (!li_.FOnTestMark || li_.FOnTestMark(text(cur), false))) {
      const bool m = !li_.flines.marked(cur);
      li_.flines.setmark(cur, m);
      li_.fselcount += m ? 1 : -1;
      t = keydown;
    }
  }
  if (t == " " && !st.markable && !li_.fselbar) t = keypgdn;
  if (st.maysearch && (t == "s" || t == "S" || t == "/" || t == "\\")) {
    li_.suchcase = t == "S" || t == "\\";
    search(true);
  }
  if (st.maysearch && t == keytab) search(false);

  // While the button is held, mouse() has already moved the page for this key. The line numbers
  // may leave the list here; in the tail a negative top_ is what makes run() fetch earlier lines.
  if (t == keyup && !held_) {
    if (li_.fselbar)
      --li_.fselline;
    else
      --top_;
  } else if (t == keydown && !held_) {
    if (li_.fselbar)
      ++li_.fselline;
    else if (top_ + gl_ < n)
      ++top_;
  } else if (t == keyhome || t == keycpgu) {
    top_ = 0, li_.fselline = 0, slen_ = 0;
  } else if (t == keypgup) {
    if (li_.fselbar) li_.fselline -= gl_;
    top_ -= gl_;
  } else if (t == keypgdn) {
    if (li_.fselbar) li_.fselline += gl_;
    if (top_ + gl_ < n - 1) top_ += gl_;
  } else if (t == keychom) {
    top_ = 0;
  } else if (t == keyend) {
    if (li_.fselbar)
      li_.fselline = n - 1;
    else if (top_ + gl_ < n - 1)
      top_ = n - gl_;
  } else if (!st.noshift) {
    // xa_ is always a multiple of 10 plus 1, so stepping left lands exactly on 1. The keys stop at
    // 181, though a search may go on to 251.
    if ((t == keyrght || t == keycrgt) && xa_ < 180) xa_ += 10;
    if ((t == keyleft || t == keyclft) && xa_ > 1) xa_ -= 10;
  }

  if (t == kCtrlE) {
    for (std::int32_t i = 0; i < n; ++i) li_.flines.setmark(i, false);
    li_.fselcount = 0, slen_ = 0;
  }
  if (st.markable && t == kF7) {
    // The other bound stays as it was last set, and the block is marked anew between the two.
    bstart_ = li_.fselline;
    blockmark();
  }
  if (st.markable && t == kF8) {
    bend_ = li_.fselline;
    blockmark();
  }
  if ((st.markable || st.markswitch) && t == kCtrlA && !st.noctrla) {
    bstart_ = 0, bend_ = n - 1;
    blockmark();
  }
  if (st.markswitch && (t == "m" || t == "M")) {
    li_.fselbar = !li_.fselbar;
    li_.stat.markable = li_.fselbar;
    // Moving without a bar leaves fselline behind; unless it is brought to the page on show,
    // placepage() would scroll back to it.
    li_.fselline = std::clamp(li_.fselline, top_, top_ + gl_);
  }
  if (st.rot13enable && t == kCtrlR)
    for (std::int32_t i = 0; i < n; ++i) li_.flines.set(i, decoderot13string(li_.flines[i]));
  if (t == keycr && !st.endoncr && li_.FOnEnter) {
    li_.FOnEnter(li_.getselection());
    // The emptied key keeps the viewer open after the event. With endoncr the event is not called
    // and Enter ends the loop.
    t = taste();
  }
}

void ShowRun::search(bool fresh)
{
  attrtxt(li_.col.colstatus);
  // Leaves 11 columns beside the input field: width 30 gives 19 characters, width 80 the full 40.
  const std::int32_t ml = std::max(1, std::min(40, li_.w - 11));
  const std::int32_t row = y_ + gl_ - 1;
  fillscreenline(li_.l, row, ' ', li_.w);
  bool brk = false;
  if (fresh) {
    const std::uint8_t oldinv = invattr;
    const bool oldtrunc = rdedtrunc;
    invattr = 0x70;
    rdedtrunc = false;
    try {
      ld(static_cast<std::uint8_t>(li_.l), static_cast<std::uint8_t>(row), getres2(11, 23), li_.suchstr,
         static_cast<std::uint8_t>(ml), 1, true, brk);
    } catch (...) {
      invattr = oldinv;
      rdedtrunc = oldtrunc;
      throw;
    }
    invattr = oldinv;
    rdedtrunc = oldtrunc;
    if (li_.fselbar)
      sline_ = li_.fselline;
    else if (slen_ == 0)
      sline_ = 0;
    slen_ = 0;
  } else {
    wrt(li_.l, row, getres2(11, 24));
  }
  if (brk || li_.suchstr.empty()) {
    slen_ = 0, scol_ = 1;
    freeres();
    return;
  }
  const std::string needle = li_.suchcase ? li_.suchstr : upper437(li_.suchstr);
  bool found = false;
  while (!found && sline_ < count()) {
    const std::string line = text(sline_);
    // Starts one character after the beginning of the last hit, so overlapping hits are found:
    // "aa" in "aaa" is hit at columns 1 and 2.
    const std::string tail = scol_ - 1 < static_cast<std::int32_t>(line.size()) ? line.substr(scol_ - 1) : "";
    const std::size_t p = (li_.suchcase ? tail : upper437(tail)).find(needle);
    if (p == std::string::npos) {
      ++sline_;
      scol_ = 1;
    } else {
      scol_ += static_cast<std::int32_t>(p) + 1;
      slen_ = static_cast<std::int32_t>(li_.suchstr.size());
      found = true;
    }
  }
  if (!found) {
    attrtxt(li_.col.colstatus);
    wrt(li_.l, row, center(getres2(11, 25), li_.w - 1));
    slen_ = 0;
    keepnotice_ = true;
  } else {
    if (top_ + gl_ - 1 < sline_) ++top_;
    if (top_ + gl_ - 1 < sline_) top_ = sline_;
    // The loops below then shift sideways in tens until the hit fits: width 80, scol_ 101 and
    // length 5 end at offset 31.
    if (li_.fselbar) li_.fselline = sline_;
    while (xa_ >= scol_ && xa_ > 1) xa_ -= 10;
    while (xa_ + li_.w - 1 < scol_ + slen_ && xa_ + 10 <= kMaxSearchOffset) xa_ += 10;
  }
  freeres();
}

// Either uses an event up by emptying t or turns it into a key that keytable() and the loop
// understand. A running thumb drag comes first and swallows every mouse event until the left
// button is released.
void ShowRun::mouse(taste& t)
{
  std::int32_t x = 0, y = 0;
  maus_gettext(x, y);
  const std::int32_t n = count();
  const bool inside = x >= li_.l && x < li_.l + li_.w && y >= y_ && y < y_ + gl_;
  if (scrolling_) {
    if (t == mauslup) {
      scrolling_ = false;
    } else if (y != dragrow_) {
      if (li_.fselbar) {
        // Rows are scaled to lines from where the drag began, so rounding does not add up. With
        // 1000 lines, height 25 and the thumb on rows 3 to 7, the span is 21 and three rows down
        // move the bar 143 lines.
        const std::int32_t span = std::max(1, li_.height - (thumbstop_ - thumbstart_));
        li_.fselline = dragstart_ + static_cast<std::int32_t>(
                                        std::lround((y - dragrow_) * (static_cast<double>(n) / span)));
        clampbar();
        followbar();
      } else {
        top_ = std::clamp(dragstart_ + (y - dragrow_) * unit_, 0, std::max(0, n - gl_));
      }
    }
    t = taste();
    return;
  }
  if (t == mauswheelup || t == mauswheeldn) {
    const std::int32_t step = t == mauswheelup ? -listwheelstep : listwheelstep;
    if (li_.fselbar) {
      li_.fselline = std::clamp(li_.fselline + step, 0, std::max(0, n - 1));
      followbar();
    } else {
      top_ = std::clamp(top_ + step, 0, std::max(0, n - gl_));
    }
    t = taste();
    return;
  }
  if (t == mausrup) {
    t = keyesc;
    return;
  }
  const bool press = t == mausleft || t == mausldouble || t == mauslmoved;
  // Up and down keys during a held drag extend the marking even with the mouse outside the lines.
  const bool autokey = held_ && (t == keyup || t == keydown);
  if ((press || autokey) && (inside || autokey) && (li_.stat.markswitch || li_.fselbar)) {
    if (t == keyup) top_ = std::max(0, top_ - 1);
    if (t == keydown) top_ = std::min(top_ + 1, std::max(0, n - 1));
    li_.fselline = std::clamp(std::clamp(y - y_ + top_, top_, top_ + gl_ - 1), 0, std::max(0, n - 1));
    if (!li_.fselbar) {
      // Remembers that the bar is there for this drag only; releasing the button takes it away
      // again.
      savedbar_ = false;
      li_.fselbar = true;
      li_.stat.markable = true;
    }
    if (n == 0) return;
    if (!held_) {
      // A press below the last line selects that line but marks nothing. Otherwise the first line
      // is toggled, and the drag gives each line it passes the same new state.
      if (y - y_ + top_ < n) {
        held_ = true;
        markmem_ = li_.flines.marked(li_.fselline);
        li_.setmarked(li_.fselline, !markmem_);
        anchor_ = li_.fselline;
      }
    } else {
      const std::int32_t dir = li_.fselline > anchor_ ? 1 : -1;
      for (std::int32_t i = anchor_; i != li_.fselline;) {
        i += dir;
        li_.setmarked(i, !markmem_);
      }
      anchor_ = li_.fselline;
    }
    return;
  }
  if ((t == mausleft || t == mausldouble) && li_.stat.vscroll && x == li_.stat.scrollx && y >= y_ &&
      y < y_ + li_.height - 1) {
    // Compared with the thumb as last drawn: above it pages up, below it pages down, on it starts
    // a drag.
    if (y < thumbstart_)
      t = keypgup;
    else if (y > thumbstop_)
      t = keypgdn;
    else {
      scrolling_ = true;
      dragrow_ = y;
      dragstart_ = li_.fselbar ? li_.fselline : top_;
      t = taste();
    }
    return;
  }
  if (t == mauslup) {
    // Tested before held_ is cleared, so that only a release ending a press on a line counts as
    // Enter.
    if (li_.stat.directmaus && held_ && inside) t = keycr;
    if (held_) {
      held_ = false;
      li_.fselbar = savedbar_;
      savedbar_ = true;
    }
  }
}

}  // namespace

bool TLister::show()
{
  // A new ShowRun for each call, so the page, sideways offset and block bounds of an earlier run
  // are forgotten.
  ShowRun run(*this);
  return run.run();
}

}  // namespace dunrik
