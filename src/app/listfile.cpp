/*
 * Shows a text file in the lister, or hands it to an external program when varlister is set.
 * listfile prepares clock, fixed header, character sets and lister options, reads the file,
 * installs the callbacks and puts the changed screen state back after the show. While the text is
 * shown, listcolor chooses a line's colour from its quote depth and leaves the matching highlight
 * in listhighcol; listdisplay then paints the visible columns and uses that value for web
 * addresses and words marked with *, / or _. The globals carry state between these callbacks, the
 * browser's key handler and the caller.
 */
#include "app/listfile.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "app/appscreen.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "app/upcalls.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/unicode/dwunicode.h"
#include "dwlib/unicode/dwunicode_lbr.h"
#include "dwlib/utf8cut.h"
#include "msgbase/extract.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "base/resets.h"

namespace dunrik {

// Cleared when listfile starts and read again at its end, so a value set during the show becomes
// the return value.
std::int8_t listexit = 0;
taste listkey;
bool no_listwraptoggle = false;
bool listkommentar = false;
// Lets listdisplay look for marked words and addresses; listfile copies it from listhighlight when
// it installs that painter.
bool listxhighlight = false;
// True while listfile shows a message; onmessagerow tests it before it touches the message table.
bool llh = false;
std::uint8_t listmakros = 0;
// A second result of listcolor, read by listdisplay. The two must run for the same line in this
// order, or the highlight belongs to another line.
std::uint8_t listhighcol = 0;

namespace {

// A message is shown and the message table stands on its row.
bool onmessagerow() { return llh && mbase && !dbeof(mbase); }

// Files above this size show a notice while they are read.
constexpr std::int64_t biglistfile = 0x19000;

bool isquotemark(char c)
{
  // ">" counts whatever the settings are; the characters of quotecharset count only while
  // otherquotechars is on.
  return c == '>' || (otherquotechars && c != '\0' && quotecharset.find(c) != std::string::npos);
}

// Draws the fixed header lines from the top of the file at rows lfirst on;
// returns the byte offset behind them.
std::int32_t showmsghead(const std::string& name, bool utf8, std::int32_t& lfirst)
{
  std::int32_t ofs = 0;
  std::ifstream f(dospath(name), std::ios::binary);
  attrtxt(listheadercol());
  if (utf8) setlogicaloutputcharset(csUTF8);
  for (std::int32_t i = 0; i < exthdlines; ++i) {
    std::string line;
    if (f && std::getline(f, line)) {
      // getline drops the LF but leaves a CR, so the size is taken before the CR is removed; the
      // offset must count file bytes for the lister to start right behind the header.
      ofs += static_cast<std::int32_t>(line.size()) + 1;  // the line and its LF
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    const std::int32_t n = screenwidth - 1;
    fwrt(1, lfirst, " " + (utf8 ? utf8forms(line, n) : forms(line, n)));
    ++lfirst;
  }
  if (utf8) setlogicaloutputcharset(csCP437);
  // The header lines are now drawn and not part of the lister's text. Left above zero, the count
  // would make listcolor paint the first text lines as header.
  exthdlines = 0;
  // Keeps rows for the text even under a long header: on 25 rows the text starts at row 20 at the
  // latest.
  lfirst = std::min(lfirst, screenlines - 5);
  return ofs;
}

// One character of a painted line.
struct PaintChar {
  // Zero-based, and so comparable with ubeg and uend.
  std::size_t pos;      // byte position in the line
  std::string bytes;    // as shown
  std::int32_t width;   // display columns
  TUnicodeLineBreakType cls;
  std::uint8_t attr;
  // Set for the outer marks of a highlighted word; they are neither written nor given a column.
  bool hidden = false;
};

bool inclass(TUnicodeLineBreakType c, std::initializer_list<TUnicodeLineBreakType> set)
{
  return std::find(set.begin(), set.end(), c) != set.end();
}

}  // namespace

std::uint8_t listheadercol()
{
  // A reply to one of the user's own messages (bit 1000h of its net type).
  const bool replytoown = onmessagerow() && (dbreadintn(mbase, mb_netztyp) & 0x1000) != 0;
  return replytoown ? col.collistheaderhigh : col.collistheader;
}

int quotelevel(const std::string& s)
{
  // 1-based positions, as the counting is described.
  const std::int32_t len = static_cast<std::int32_t>(s.size());
  auto at = [&s](std::int32_t p) { return s[static_cast<std::size_t>(p - 1)]; };
  // Skips at most six leading blanks or tabs; deeper indentation counts towards the distance to
  // the first mark.
  std::int32_t p = 1;
  while (p <= std::min(len, 6) && (at(p) == ' ' || at(p) == '\t')) ++p;
  // p0 is the first character looked at, later the last mark counted, and d the distance from it
  // to where the search stopped. "ABC> text" finds the mark at d = 3 and gives 1; "> > text" finds
  // marks at d = 0 and d = 2, then runs to the end without another and gives 2.
  std::int32_t p0 = p, count = 0, d;
  do {
    while (p <= len && p - p0 < 6 && !isquotemark(at(p))) ++p;
    d = p - p0;
    if (p <= len && isquotemark(at(p))) {
      ++count;
      p0 = p;
    }
    // Steps past the mark while p0 stays on it, so the next distance is measured from the mark. A
    // distance of 6 ends the search, which keeps a ">" far inside the text from counting.
    ++p;
  } while (p <= len && d != 6);
  return count;
}

std::uint8_t listcolor(const std::string& s, std::int32_t n)
{
  // Set before the early returns, so that a line without quote marks does not keep the highlight
  // of a quoted one.
  listhighcol = col.collisthigh;
  if (n < exthdlines) return listheadercol();
  if (s.empty()) return 0;
  // A line starting with a byte below 4 gets the marked colour only if kludges is on and something
  // follows that byte; otherwise the result is 0xff.
  if (static_cast<unsigned char>(s[0]) < 4) return s.size() > 1 && kludges ? col.collistmarked : 0xff;
  const int count = quotelevel(s);
  if (count == 0) return 0;
  // Depths above 9 share the ninth colour, so 12 gives 9; with quotecolors off every depth uses
  // the first.
  const int k = quotecolors ? std::min(count, 9) : 1;
  listhighcol = col.collistqhigh[static_cast<std::size_t>(k)];
  return col.collistquote[static_cast<std::size_t>(k)];
}

void listdisplay(std::int32_t x, std::int32_t y, std::int32_t sc, std::int32_t w, std::string& s, bool utf8)
{
  // The colour in force at the call is the line's base colour; unmarked characters and the padding
  // use it, and it is set again at the end.
  const std::uint8_t d = textattr;
  if (!listxhighlight) {
    fwrt(x, y, utf8 ? utf8forms(s, sc, w) : forms(mid(s, sc), w));
    return;
  }
  // The characters of the line and an end marker.
  const std::string line = s + ' ';
  // The added blank gives a mark at the very end of the line a following character. A closing mark
  // is recognised one character late, so without the blank the last word would never be completed.
  std::vector<PaintChar> ch;
  const T8BitTable& cp437 = gett8bittable(csCP437);
  for (std::ptrdiff_t p = 1; p <= static_cast<std::ptrdiff_t>(line.size());) {
    const std::ptrdiff_t start = p;
    TUnicodeChar c;
    if (utf8) {
      c = utf8getcharnext(line, p);
      // Forces a step of at least one byte, so the loop ends even if the decoder does not advance.
      if (p <= start) p = start + 1;
    } else {
      c = cp437[static_cast<unsigned char>(line[static_cast<std::size_t>(start - 1)])];
      p = start + 1;
    }
    // Characters of width 0 are given one column too, so every character kept here has a cell to
    // be counted by.
    const std::int32_t wd = utf8 ? std::max(unicodecharacterwidth(c), 1) : 1;
    ch.push_back({static_cast<std::size_t>(start - 1),
                  line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(p - start)), wd,
                  unicodecharacterlinebreaktype(c), d});
  }
  // The first web address of the line.
  int ux = 0, uy = 0;
  const bool url = findurl(line, ux, uy);
  // findurl counts from 1 and uy lies behind the address: ux = 5 and uy = 12 cover the bytes 4 to
  // 10.
  const std::size_t ubeg = url ? static_cast<std::size_t>(ux - 1) : 0, uend = url ? static_cast<std::size_t>(uy - 1) : 0;
  using LB = TUnicodeLineBreakType;
  const LB unk = unicode_break_unknown;
  // A small state machine: pending means an opening mark stands at open and its partner is being
  // looked for; word tells that a letter, digit or ideograph has followed. In "a *big* b" the mark
  // at 2 opens, the one at 6 is only counted, and the blank at 7 proves it to be the end: 2 and 6
  // are hidden and 3 to 5 highlighted.
  bool pending = false;
  std::size_t open = 0;  // index of the opening mark
  char mark = 0;
  int marks = 0;
  bool word = false;
  for (std::size_t i = 0; i < ch.size(); ++i) {
    PaintChar& c = ch[i];
    if (url && c.pos >= ubeg && c.pos < uend) {
      // An address takes the highlight as a whole and drops an open mark, so slashes and
      // underscores inside it neither open nor close anything.
      pending = false;
      c.attr = listhighcol;
      continue;
    }
    const char b = c.bytes.size() == 1 ? c.bytes[0] : '\0';
    if (pending) {
      const PaintChar& prev = ch[i - 1];
      const bool aftermark = i - 1 > open && prev.bytes.size() == 1 && prev.bytes[0] == mark;
      // The previous mark closes only if no letter follows it, so "_my_file_" does not end before
      // "file"; word keeps a bare row of marks as it is.
      if (aftermark && word && !inclass(c.cls, {unicode_break_gl, unicode_break_al, unicode_break_id, unicode_break_cm, unk})) {
        const std::size_t close = i - 1;
        ch[open].hidden = ch[close].hidden = true;
        for (std::size_t k = open + 1; k < close; ++k) {
          ch[k].attr = listhighcol;
          // Marks between the outer pair become blanks, which keeps the column count: "*one*two*"
          // is shown as "one two". Underscores stay, so "_my_file_" is shown as "my_file".
          if (marks > 1 && mark != '_' && ch[k].bytes.size() == 1 && ch[k].bytes[0] == mark) ch[k].bytes = " ";
        }
        pending = false;
      } else if (b == mark) {
        ++marks;
      } else if (inclass(c.cls, {unicode_break_nu, unicode_break_al, unicode_break_id})) {
        word = true;
      } else if (!inclass(c.cls, {unicode_break_gl, unicode_break_nu, unicode_break_al, unicode_break_id,
                                  unicode_break_hy, unicode_break_ba, unicode_break_bb, unicode_break_b2,
                                  unicode_break_cm, unicode_break_sp, unk})) {
        // A character of another class ends the attempt and the opening mark stays visible. The
        // test below still runs for this character, so it may open a new pair itself.
        pending = false;
      }
    }
    if (!pending && (b == '*' || b == '/' || b == '_')) {
      // A mark right behind a letter or digit does not open, which leaves the slash in "and/or"
      // alone.
      const bool wordstart =
          i == 0 || !inclass(ch[i - 1].cls, {unicode_break_gl, unicode_break_nu, unicode_break_al,
                                             unicode_break_id, unicode_break_cm, unk});
      if (wordstart) {
        pending = true;
        open = i;
        mark = b;
        marks = 1;
        word = false;
      }
    }
  }
  ch.pop_back();  // the end marker
  // Only the visible columns sc .. sc + w - 1 are written.
  std::int32_t colnr = 1, written = 0;
  // Neighbours of one colour are gathered in run and written with a single call; flush writes them
  // at the column where the run began.
  std::string run;
  std::uint8_t runattr = d;
  std::int32_t runx = x;
  auto flush = [&] {
    if (!run.empty()) {
      attrtxt(runattr);
      fwrt(runx, y, run);
      run.clear();
    }
  };
  for (const PaintChar& c : ch) {
    if (c.hidden) continue;
    const std::int32_t from = colnr, to = colnr + c.width - 1;
    colnr += c.width;
    // colnr has already moved on, so characters left of the window still count towards the columns
    // of those after them.
    if (to < sc || from >= sc + w) continue;
    const bool whole = from >= sc && to < sc + w;
    // A wide character cut by the window's edge is replaced by blanks for its visible part: with
    // sc = 5, one on columns 4 and 5 becomes a single blank at x.
    const std::string shown = whole ? c.bytes : std::string(static_cast<std::size_t>(std::min(to, sc + w - 1) - std::max(from, sc) + 1), ' ');
    if (c.attr != runattr || run.empty()) {
      flush();
      runattr = c.attr;
      runx = x + std::max(from, sc) - sc;
    }
    run += shown;
    written += std::min(to, sc + w - 1) - std::max(from, sc) + 1;
    // A wide character may take fewer cells than columns once converted:
    // what follows it is placed by its column.
    if (c.width != 1) flush();
  }
  flush();
  attrtxt(d);
  // Hidden marks make the line shorter than its text; the rest of the w columns is cleared so that
  // nothing of the former line remains.
  if (written < w) fwrt(x + written, y, sp(w - written));
  debuglog("dw1", "ListDisplay, End", 5);
}

std::int8_t listfile(const std::string& name, const std::string& header, bool savescr, bool message,
                     bool utf8, std::int8_t painter, const std::function<bool()>& grow,
                     const std::function<bool(std::int64_t& end, std::string& text)>& tail)
{
  listexit = 0;
  const bool oldnowrap = no_listwraptoggle;
  no_listwraptoggle = false;
  auto finish = [&] {
    exthdlines = 0;
    llh = false;
    // With exit 4 the current otherquotechars outlives this call; otherwise the setting goes back
    // to otherqcback.
    if (listexit != 4) otherquotechars = otherqcback;
    no_listwraptoggle = oldnowrap;
    debuglog("dw1", "listfile, At End", 5);
    return listexit;
  };
  if (!varlister.empty()) {
    // An external program gets the file by name, so the file is grown to its end before the
    // program starts.
    if (grow)
      while (grow()) {
      }
    CommandValues values;
    std::string cmd = repfile(varlister, name, values);
    values.put(cmd, "$TYPE", !message ? "0" : listkommentar ? "2" : "1", false);
    const long rc = runshell(cmd, 0, 1);
    // Exit codes 100 to 110 are handed to the browser as key requests.
    if (rc >= 100 && rc <= 110) appbrowser->extlistkeys(static_cast<int>(rc));
    return finish();
  }
  // The text lies on the screen's rows as they are, whatever windows lie
  // under it.
  const ScreenLayer layer;
  std::unique_ptr<SavedScreen> saved;
  if (savescr) sichern(saved);
  std::int32_t lfirst = listvollbild ? 1 : 4;
  std::int32_t ofs = 0;
  const bool fixedhead = message && listfixedhead && exthdlines > 0;
  // The clock settings are kept before placeclock changes them; they are put back after the show.
  const bool oldm2t = m2t;
  const std::uint8_t oldclockback = dphback;
  const std::int8_t oldtimey = timey;
  // The clock over a full-screen text: none, in the header's colour or in
  // the status line.
  const auto placeclock = [&] {
    if (!listvollbild) return;
    if (!message || !listuhr) {
      m2t = false;
    } else if (fixedhead) {
      dphback = listheadercol();
    } else {
      dphback = col.colliststatus;
      timey = 2;
    }
  };
  placeclock();
  const TMIMECharsets oldcons = getconsoleoutputcharset(), oldlog = getlogicaloutputcharset();
  // showmsghead moves lfirst and clears exthdlines. The starting values are kept so that the
  // header can be drawn again after a change of size.
  const std::int32_t firstrow = lfirst, headlines = exthdlines;
  // The fixed header lines above the text, at the width in use.
  const auto showhead = [&] {
    lfirst = firstrow;
    exthdlines = headlines;
    // The header is drawn with the character sets found at entry, while the text may run with
    // others; a redraw during the show therefore has to switch and switch back.
    const TMIMECharsets cons = getconsoleoutputcharset(), log = getlogicaloutputcharset();
    setconsoleoutputcharset(oldcons);
    setlogicaloutputcharset(oldlog);
    const std::int32_t behind = showmsghead(name, utf8, lfirst);
    setconsoleoutputcharset(cons);
    setlogicaloutputcharset(log);
    return behind;
  };
  if (fixedhead) {
    ofs = showhead();
    if (utf8) {
      setconsoleoutputcharset(csUTF8);
      setlogicaloutputcharset(csCP437);
    }
  }
  debuglog("dw1", "listfile, TLister.CreateWithOptions", 5);
  std::string opt = "/F1/MS/S/APGD/";
  const bool scroller = _maus && listscroller;
  if (listendcr) opt += "CR/";
  if (scroller) opt += "VSC/";
  if (utf8) opt += "UTF8/";
  if (message) opt += "ROT/SIG/";
  TLister list(1, 2, 1, 2, 1, opt);
  // As wide and high as the screen allows, below the fixed header.
  const auto place = [&] {
    const std::int32_t right = scroller ? screenwidth - 1 : screenwidth;
    const std::int32_t bottom = listvollbild ? screenlines : screenlines - fnkeylines - 1;
    // setsize takes 8-bit values, so larger screens are capped at 255 instead of wrapping round to
    // a small number.
    list.setsize(1, static_cast<std::uint8_t>(std::min(right, 255)), static_cast<std::uint8_t>(lfirst),
                 static_cast<std::uint8_t>(std::min(bottom, 255)));
    if (listwrap)
      list.stat.wrappos = static_cast<std::uint8_t>(std::min(scroller ? screenwidth - 2 : screenwidth, 255));
    if (scroller && listvollbild) {
      attrtxt(col.colliststatus);
      fwrt(1, lfirst, sp(screenwidth));
    }
  };
  place();
  list.stat.wrapmode = listwrap;
  if (!listautoscroll) list.stat.autoscroll = false;
  // The notice is left out for a growing file, whose reading is driven by grow.
  const bool big = !grow && _filesize(name) > biglistfile;
  if (big) rmessage(130);
  bool readok = true;
  try {
    if (grow)
      list.readgrowingfile(name, ofs, listwrap, grow, tail);
    else
      list.readfromfile(name, ofs, listwrap);
  } catch (const std::exception& e) {
    // A failed read is remembered rather than passed on, so the notice box is closed and the
    // screen state restored; the error is shown in place of the text.
    readok = false;
    debuglogexception(e);
  }
  if (big) closebox();
  list.setheadertext(header);
  debuglog("dw1s", "listfile, List.OnKeypressed := listExt", 5);
  list.FOnKeyPressed = [](TLister& l, taste& t) { appbrowser->listext(l, t); };
  list.futf8mode = utf8;
  // Must come before the message's flags are read below, as onmessagerow is false without it.
  llh = message;
  const std::uint8_t oldmakros = listmakros;
  if (message) listmakros = 8;
  // Any painter value but 0 colours whole lines; bit 2 adds the character-wise painting of
  // listdisplay.
  if (painter != 0) {
    list.FOnColor = listcolor;
    if (painter & 2) {
      debuglog("dw1", "listfile, List.OnDisplayLine := Listdisplay", 5);
      list.FOnDisplayLine = [utf8](std::int32_t x, std::int32_t y, std::int32_t sc, std::int32_t w,
                                   std::string& s) { listdisplay(x, y, sc, w, s, utf8); };
      listxhighlight = listhighlight;
    }
  }
  // Paired with pophp after the show, on the error path as well.
  appscreenanswers->pushhp(39);
  // A change of the screen's size builds the screen under the text anew:
  // the clock and the header go back in place, and the text is laid out
  // again at the new size.
  list.followscreen([] {},
                    [&] {
                      placeclock();
                      if (fixedhead) showhead();
                      place();
                    });
  if (message && onmessagerow()) {
    // The flags of the message's row are held in globals for the time of the show and cleared
    // behind it, so that a later plain file does not take them over.
    listhalten = static_cast<std::uint8_t>(dbreadintn(mbase, mb_halteflags));
    listunvers = static_cast<std::uint8_t>(dbreadintn(mbase, mb_unversandt));
    listflags = dbreadintn(mbase, mb_flags);
  } else
    listhalten = listunvers = 0, listflags = 0;
  if (readok)
    list.show();
  else
    fehler(ioerror(2, name));
  listhalten = listunvers = 0;
  listflags = 0;
  appscreenanswers->pophp();
  if (message) listmakros = oldmakros;
  setconsoleoutputcharset(oldcons);
  setlogicaloutputcharset(oldlog);
  m2t = oldm2t;
  dphback = oldclockback;
  timey = oldtimey;
  disp_dt();
  // The saved screen returns after character sets and clock have been put back.
  if (savescr) holen(saved);
  return finish();
}

void resetlistfile()
{
  // Values as at program start, for the reset registered below; screen and settings are not
  // touched.
  listexit = 0;
  listkey.clear();
  no_listwraptoggle = listkommentar = listxhighlight = llh = false;
  listmakros = 0;
  listhighcol = 0;
}

namespace {

const ResetRegistration registeredreset{"app/listfile", resetlistfile};

}  // namespace

}  // namespace dunrik
