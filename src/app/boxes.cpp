/*
 * Paints the message, dialog, selection and error boxes and supplies the waits, tones and log
 * lines that go with them. Error calls by number are first turned into a text and a help page and
 * then end in one of two painters: _fehler, which waits for a key, or tfehler, which also closes
 * after a time. Colours come from boxcolours(), for which AppUiColours copies the colour set in
 * force. Two adapter objects hand the same boxes to the base and to the application frame, and
 * installappboxes() has to register them before either can reach the boxes through its hooks.
 */
#include "app/boxes.h"

#include <algorithm>
#include <vector>

#include "app/appscreen.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/toolkit.h"
#include "app/language.h"
#include "base/appservices.h"
#include "base/clip.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dberror.h"
#include "app/msgbaseanswers.h"
#include "platform/dosfile.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/fileselector.h"
#include "ui/helpkeys.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

namespace {

// The text cut to at most n characters (nothing for n <= 0).
std::string cut(const std::string& s, std::int32_t n)
{
  // Without the clamp a negative n would turn into a huge size_t and substr would return the whole
  // text instead of nothing.
  return s.substr(0, static_cast<std::size_t>(std::max<std::int32_t>(n, 0)));
}

// Fits a time into the 16 bits that wkey takes. 70000 becomes 65535 instead of wrapping round to
// 4464, and a negative time becomes 0.
std::uint16_t secs(std::int32_t seconds)
{
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(seconds, 0, 65535));
}

// The boxes of the toolkit paint in the colour set in force.
class AppUiColours final : public UiColours {
 public:
  BoxColours boxcolours() override;
};

// Copies the values out of col on each call, so a box opened after a change of the colour set gets
// the new colours.
BoxColours AppUiColours::boxcolours()
{
  BoxColours c;
  c.mbox = col.colmbox;
  c.mboxrahmen = col.colmboxrahmen;
  c.mboxhigh = col.colmboxhigh;
  c.dialog = col.coldialog;
  c.diarahmen = col.coldiarahmen;
  c.diahigh = col.coldiahigh;
  c.selbox = col.colselbox;
  c.selrahmen = col.colselrahmen;
  c.selhigh = col.colselhigh;
  c.selbar = col.colselbar;
  c.sel2box = col.colsel2box;
  c.sel2rahmen = col.colsel2rahmen;
  c.utility = col.colutility;
  c.button = col.colbutton;
  c.buttonhigh = col.colbuttonhigh;
  c.buttonarr = col.colbuttonarr;
  return c;
}

AppUiColours appuicolours;

}  // namespace

void tone(unsigned freq, unsigned ms) { appterminal->tone(freq, ms); }

// --- boxes -------------------------------------------------------------------

namespace boxes {

// Caps the width but passes the height through as given, so callers must bound their number of
// rows themselves. x and y receive the place that openbox chose.
void msgbox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y)
{
  const BoxColours c = boxcolours();
  openbox(std::min(width, screenwidth), height, title, x, y, c.mboxrahmen, c.mbox);
}

// The six extra columns are three on either side, frame included. On an 80-column screen a text of
// 100 characters gets a box of 80 and is cut to 74, so it cannot run over the right frame.
void message(const std::string& text)
{
  std::int32_t x = 0, y = 0;
  msgbox(static_cast<std::int32_t>(text.size()) + 6, 3, "", x, y);
  mwrt(x + 3, y + 1, cut(text, screenwidth - 6));
}

void rmessage(int nr) { message(getres(nr)); }

void moment() { rmessage(105); }

void dialog(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y)
{
  // The box is two larger each way for its frame. x and y are then moved one inside, so the caller
  // gets form coordinates, not those of the frame.
  diabox(width + 2, height + 2, title, x, y);
  ++x;
  ++y;
  openmask(x, x + width - 1, y, y + height - 1, false);
  // After the shift y + height is the bottom frame row. With x = 10 and width = 40 the six
  // characters of the hint cover columns 43 to 48, and the form ends at column 49.
  masksetfninfo(x + width - 7, y + height, " [F2] ", '\xC4');
}

}  // namespace boxes

void selbox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y, bool bright)
{
  const BoxColours c = boxcolours();
  if (bright)
    openbox(width, height, title, x, y, c.selrahmen, c.selbox);
  else
    openbox(width, height, title, x, y, c.sel2rahmen, c.sel2box);
}

void utilbox(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u, const std::string& title)
{
  blindon(true);
  attrtxt(boxcolours().utility);
  // Raised for the one wpushs call and dropped right after it, so that windows opened later are
  // not affected. The title follows once the window stands, because it is written onto the top
  // row.
  forcecolor = true;
  wpushs(l, r, o, u, "");
  forcecolor = false;
  if (!title.empty()) mwrt(l + 2, o, " " + title + " ");
}

namespace {

// The box and the lister's place in it.
void placelistbox(TLister& list, std::int32_t width, std::int32_t height, const std::string& title)
{
  std::int32_t x = 0, y = 0;
  selbox(width + 2, height + 2, title, x, y, true);
  // The list gets the inside of the frame: with x = 20 and width = 40 it covers columns 21 to 60,
  // between frame columns 20 and 61. The scroll arrows set below lie on column x itself.
  list.setsize(static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(x + width), static_cast<std::uint8_t>(y + 1),
               static_cast<std::uint8_t>(y + height));
  const std::uint8_t frame = boxcolours().selrahmen;
  list.setarrows(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + 1), static_cast<std::uint8_t>(y + height),
                 frame, frame, '\xB3');
}

}  // namespace

std::unique_ptr<TLister> listbox(std::int32_t width, std::int32_t height, const std::string& title)
{
  // The coordinates here are mere placeholders; placelistbox sets the real ones as soon as the box
  // has been placed.
  auto list = std::make_unique<TLister>(1, 2, 1, 2, 0, "/NS/SB/NLR/DM/");
  listboxcol(*list);
  placelistbox(*list, width, height, title);
  return list;
}

std::unique_ptr<TLister> listbox(std::int32_t width, std::int32_t wanted, std::int32_t margin,
                                 const std::string& title)
{
  auto list = std::make_unique<TLister>(1, 2, 1, 2, 0, "/NS/SB/NLR/DM/");
  listboxcol(*list);
  // The lambda outlives this call, so it holds its own copy of title and the plain pointer to the
  // lister. That pointer stays valid when the unique_ptr is handed to the caller, since the lister
  // itself does not move.
  const auto open = [l = list.get(), width, wanted, margin, title] {
    // Worked out anew at each call: on 25 lines with margin 6 a wish for 30 lines gives 19, and on
    // 50 lines it gives the full 30.
    placelistbox(*l, width, std::min(wanted, screenlines - margin), title);
  };
  open();
  // One function closes the box and the other puts one up again, so the nesting stays balanced and
  // the caller still owes a single closebox().
  list->followscreen([] { boxes::closebox(); }, open);
  return list;
}

void followlistarea(TLister& list)
{
  // There is no box to close here, hence the empty first function. With 25 lines and one function
  // key line the list runs from row 4 to row 23; the limit of 255 keeps the casts to 8 bits from
  // wrapping.
  list.followscreen([] {},
                    [&list] {
                      list.setsize(1, static_cast<std::uint8_t>(std::min(screenwidth, 255)), 4,
                                   static_cast<std::uint8_t>(std::min(screenlines - fnkeylines - 1, 255)));
                    });
}

void listboxcol(TLister& list)
{
  const BoxColours c = boxcolours();
  list.col.coltext = c.selbox;
  list.col.colselbar = c.selbar;
  list.col.colmarkline = c.selhigh;
  // An attribute holds the background in its high four bits and the foreground in the low four. A
  // bar of 30h and a highlight of 1Fh give 3Fh: the marked text's colour on the bar's background.
  list.col.colmarkbar = static_cast<std::uint8_t>((c.selbar & 0xF0) | (c.selhigh & 0x0F));
}

void selcol()
{
  const BoxColours c = boxcolours();
  normattr = c.selbox;
  highattr = c.selbox;
  invattr = c.selbar;
  normtxt();
}

void waitit(const std::string& text, const std::function<void()>& proc, std::uint16_t seconds)
{
  boxes::message(text);
  // An empty function is skipped. The wait starts when proc has returned, so the notice stays up
  // for the running time of proc plus at most the given seconds.
  if (proc) proc();
  wkey(seconds, false);
  boxes::closebox();
}

void enddialog()
{
  // Taken down in the reverse order of boxes::dialog, which opens the form after its box.
  closemask();
  boxes::closebox();
}

// --- sounds --------------------------------------------------------------------

namespace boxes {

void errsound()
{
  // SoundFlash overrides quiet mode here, and it adds a pause of 60 ms after the two tones.
  if (parquiet && !soundflash) return;
  tone(1000, 25);
  tone(780, 25);
  if (soundflash) mdelay(60);
}

void signal()
{
  // Unlike errsound, SoundFlash does not lift quiet mode here, and the tune must also be switched
  // on by tonsignal.
  if (parquiet || !tonsignal) return;
  mdelay(60);
  tone(1205, 60);
  tone(1000, 60);
  tone(800, 60);
}

}  // namespace boxes

bool _errsound()
{
  boxes::errsound();
  return true;
}

// --- error boxes ---------------------------------------------------------------

namespace {

// A text too long for one row of the screen, broken at blanks into rows of
// at most width characters (a word longer than a row is cut into pieces).
std::vector<std::string> boxrows(const std::string& text, std::size_t width)
{
  // The width must be above 0, or the loop could cut off nothing and run on forever; both callers
  // pass at least 10.
  std::vector<std::string> rows;
  std::string rest = text;
  while (rest.size() > width) {
    // The search starts at index width, one past the row, so a blank right behind a full row
    // counts: at width 10 "abcdefghij klm" gives "abcdefghij" and "klm".
    std::size_t cut = rest.rfind(' ', width);
    // A blank at index 0 would yield an empty row, so it is treated like a word without a blank
    // and cut at the full width.
    if (cut == std::string::npos || cut == 0) cut = width;
    rows.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  // Pushed even when empty, so the result has at least one row. tfehler relies on that for
  // rows.back().
  rows.push_back(rest);
  return rows;
}

}  // namespace

// May appear in the middle of other output, so the cursor and the text attribute are saved before
// the box is painted and put back after it has closed.
void _fehler(const std::string& text, bool note)
{
  debuglog("_fehler", text, 1);
  // What does not fit into one row goes on in the rows below, never past
  // the screen's edge; at most as many rows as the screen leaves.
  std::vector<std::string> rows = boxrows(text, static_cast<std::size_t>(std::max(10, screenwidth - 6)));
  // On 25 lines at most 19 rows are kept; with the four rows of frame and spacing the box is 23
  // high. Rows beyond that are dropped from the box, while the debug log has the whole text.
  const std::size_t maxrows = static_cast<std::size_t>(std::max(1, screenlines - 6));
  if (rows.size() > maxrows) rows.resize(maxrows);
  std::size_t wdt = 0;
  for (const std::string& r : rows) wdt = std::max(wdt, r.size());
  savecursor();
  const std::uint8_t attr = textattr;
  std::int32_t x = 0, y = 0;
  boxes::msgbox(static_cast<std::int32_t>(wdt) + 6, static_cast<std::int32_t>(rows.size()) + 4,
                note ? _hinweis_ : _fehler_, x, y);
  for (std::size_t i = 0; i < rows.size(); ++i) mwrt(x + 3, y + 2 + static_cast<std::int32_t>(i), rows[i]);
  boxes::errsound();
  wait(curoff);
  boxes::closebox();
  restcursor();
  textattr = attr;
}

namespace boxes {

void fehler(const std::string& text) { _fehler(text, false); }
void hinweis(const std::string& text) { _fehler(text, true); }

void rfehler(std::uint16_t nr)
{
  // Left in place, this Enter could answer the box before anybody has read it.
  if (!forwardkeys.empty() && forwardkeys.back() == '\r') forwardkeys.pop_back();
  const std::string text = getres2(errorpage(nr), errorline(nr));
  freeres();
  // A local object, so that the help page belongs to the box for as long as _fehler waits.
  HelpPage page(static_cast<std::uint16_t>(errorhelppage(nr)));
  _fehler(text, false);
}

void rfehler1(std::uint16_t nr, const std::string& txt)
{
  // txt is put into the resource text. The forwarded keys stay as they are here, unlike in
  // rfehler.
  const std::string text = getreps2(errorpage(nr), errorline(nr), txt);
  freeres();
  HelpPage page(static_cast<std::uint16_t>(errorhelppage(nr)));
  _fehler(text, false);
}

void tfehler(const std::string& text, std::int32_t seconds)
{
  debuglog("_fehler", text, 1);
  std::int32_t x = 0, y = 0;
  // A long text goes on in the rows below; the countdown follows its end.
  std::vector<std::string> rows = boxrows(text, static_cast<std::size_t>(std::max(10, screenwidth - 16)));
  const std::size_t maxrows = static_cast<std::size_t>(std::max(1, screenlines - 6));
  if (rows.size() > maxrows) rows.resize(maxrows);
  std::size_t wdt = 0;
  for (const std::string& r : rows) wdt = std::max(wdt, r.size());
  const auto last = static_cast<std::int32_t>(rows.size()) - 1;
  // The 16 extra columns are three at either side and ten behind the last row's text: two blanks,
  // the sign, two blanks and the five characters of the clock.
  msgbox(static_cast<std::int32_t>(wdt) + 16, last + 5, _fehler_, x, y);
  const std::uint16_t sec = secs(seconds);
  moff();
  // The last row is kept for the end, because the cursor must finish behind the clock for the step
  // back below.
  for (std::int32_t i = 0; i < last; ++i) wrt(x + 3, y + 2 + i, rows[static_cast<std::size_t>(i)]);
  wrt(x + 3, y + 2 + last, rows.back() + "  \x04  " + formi(sec / 60, 2) + ":" + formi(sec % 60, 2));
  mon();
  // Five columns back is the first digit of the clock, where wkey counts down. For 90 seconds it
  // starts as 01:30.
  gotoxy(wherex - 5, wherey);
  errsound();
  logerror(text);
  wkey(sec, true);
  closebox();
}

void trfehler(std::uint16_t nr, std::int32_t seconds)
{
  const std::string text = getres2(errorpage(nr), errorline(nr));
  freeres();
  HelpPage page(static_cast<std::uint16_t>(errorhelppage(nr)));
  tfehler(text, seconds);
}

void trfehler1(std::uint16_t nr, const std::string& txt, std::int32_t seconds)
{
  const std::string text = getreps2(errorpage(nr), errorline(nr), txt);
  freeres();
  HelpPage page(static_cast<std::uint16_t>(errorhelppage(nr)));
  tfehler(text, seconds);
}

std::string ioerror(std::int32_t nr, const std::string& fallback)
{
  ioresult();
  // The qualification is needed: the plain name would find this function again and recurse without
  // end.
  return dunrik::ioerror(nr, fallback);
}

}  // namespace boxes

bool fehlfunc(const std::string& text)
{
  boxes::fehler(text);
  return true;
}

bool mfehler(bool cond, const std::string& text)
{
  // The result tells whether there was an error, so a caller can leave directly on true.
  if (!cond) _fehler(text, false);
  return !cond;
}

void afehler(const std::string& text, bool automatic)
{
  if (automatic)
    boxes::tfehler(text, 20);
  else
    boxes::fehler(text);
}

void arfehler(std::uint16_t nr, bool automatic)
{
  if (automatic)
    boxes::trfehler(nr, 20);
  else
    boxes::rfehler(nr);
}

int errorpage(std::uint16_t nr) { return 10000 + nr / 100 * 100; }
int errorline(std::uint16_t nr) { return nr % 100; }
int errorhelppage(std::uint16_t nr) { return 20000 + nr; }

// --- error log -----------------------------------------------------------------

std::string errorlogname() { return logpath + "ERRORS.LOG"; }

void logerror(const std::string& text)
{
  const std::tm tm = localnow();
  // tm_mon counts from 0, hence the + 1, and tm_year counts from 1900, so the year 2024 is 124 and
  // gives 24.
  const std::string line = formi(tm.tm_mday, 2) + "." + formi(tm.tm_mon + 1, 2) + "." +
                           formi(tm.tm_year % 100, 2) + " " + formi(tm.tm_hour, 2) + ":" +
                           formi(tm.tm_min, 2) + ":" + formi(tm.tm_sec, 2) + " " + visiblecontrols(text);
  // Appended, never truncated: a log that cannot be opened stays as it is.
  TextFile f(errorlogname());
  f.setlineend("\r\n");
  if (f.append(0600)) {
    f.writeln(line);
    f.close();
  }
  // Clears what a failed open or write left pending, so that the next I/O check does not take it
  // for its own error.
  ioresult();
}

// --- keys ----------------------------------------------------------------------

void wait(CurType cur)
{
  taste t;
  for (;;) {
    get(t, cur);
    if (t == mauslup || t == mausrup || t == mausmoved || t == mauslmoved || t == mausrmoved ||
        t == mauswheelup || t == mauswheeldn)
      continue;
    if (t == mausleft || t == mausright) {
      // Swallows everything up to the release of a button, keys included; otherwise the release
      // would be left over for the next reader of the keyboard.
      do get(t, cur);
      while (t != mauslup && t != mausrup);
    }
    return;
  }
}

void condclearkeybuf()
{
  if (forwardkeys.empty()) clearkeybuf();
}

void file_box(std::string& name, bool changedir)
{
  if (name.find_first_of("*?") == std::string::npos) return;
  selcol();
  HelpPage page(89);
  name = fsbox(screenlines / 2 - 5, name, "", "", changedir, false, false);
}

void writeclipfile(const std::string& fn)
{
  if (!existf(fn)) return;
  filetoclip(fn);
  _era(fn);
}

int buttonbox(const std::string& title, const std::vector<std::string>& lines, const std::string& buttons,
              std::int32_t def)
{
  std::int32_t width = static_cast<std::int32_t>(title.size()) + 6;
  for (const auto& l : lines) width = std::max(width, static_cast<std::int32_t>(l.size()) + 6);
  std::int32_t row = 4;  // the button row: each text, its arrows and two blanks
  std::string b = buttons;
  // The leading "*" is taken off the copy used for measuring; readbutton still receives the string
  // with it.
  if (!b.empty() && b[0] == '*') b.erase(0, 1);
  // "^Ja,^Nein" counts 3 + 3 and 5 + 3, so row becomes 18. The hot key marks are counted too,
  // which makes the box slightly wider than the visible texts need.
  for (std::size_t p = 0; p <= b.size();) {
    std::size_t q = b.find(',', p);
    if (q == std::string::npos) q = b.size();
    row += static_cast<std::int32_t>(q - p) + 3;
    p = q + 1;
  }
  width = std::max(width, row);
  const auto n = static_cast<std::int32_t>(lines.size());
  std::int32_t x = 0, y = 0;
  boxes::msgbox(width, n + 4, title, x, y);
  for (std::int32_t i = 0; i < n; ++i) mwrt(x + 3, y + 1 + i, lines[i]);
  taste k;
  const std::int32_t r = readbutton(x + 3, y + n + 2, 2, buttons, def, true, k);
  boxes::closebox();
  // Negative results of readbutton become 0, so callers have a single value for no choice.
  return std::max(r, 0);
}

// --- installing ------------------------------------------------------------------

namespace {

// The boxes as the lower layers reach them (base/upcalls.h).
class AppScreen final : public BaseScreen {
 public:
  // The prefix boxes:: is essential in this class: a plain fehler would name the member itself and
  // recurse.
  void fehler(const std::string& text) override { boxes::fehler(text); }
  void hinweis(const std::string& text) override { boxes::hinweis(text); }
  void rfehler(int nr) override { boxes::rfehler(static_cast<std::uint16_t>(nr)); }
  void rfehler1(int nr, const std::string& s) override { boxes::rfehler1(static_cast<std::uint16_t>(nr), s); }
  void tfehler(const std::string& text, int seconds) override { boxes::tfehler(text, seconds); }
  void trfehler(int nr, int seconds) override { boxes::trfehler(static_cast<std::uint16_t>(nr), seconds); }
  void trfehler1(int nr, const std::string& s, int seconds) override
  {
    boxes::trfehler1(static_cast<std::uint16_t>(nr), s, seconds);
  }
  void msgbox(int width, int height, const std::string& title, int& x, int& y) override
  {
    boxes::msgbox(width, height, title, x, y);
  }
  void dialog(int width, int height, const std::string& title, int& x, int& y) override
  {
    boxes::dialog(width, height, title, x, y);
  }
  void message(const std::string& text) override { boxes::message(text); }
  void rmessage(int nr) override { boxes::rmessage(nr); }
  void moment() override { boxes::moment(); }
  void closebox() override { boxes::closebox(); }
  void errsound() override { boxes::errsound(); }
  void signal() override { boxes::signal(); }
  // Escape during a long operation asks whether to stop it.
  void dw_testbrk(bool& brk) override { testbrkconfirm(brk); }
};

AppScreen appscreen;

// The dialog toolkit's answers to what the frame asks of it.
class ProgramAppDialogs final : public AppDialogs {
 public:
  std::string file_box(const std::string& mask, bool changedir) override
  {
    std::string name = mask;
    // Qualified because the members of this class hide the free functions of the same name.
    dunrik::file_box(name, changedir);
    return name;
  }
  int readbutton(int x, int y, const std::string& buttons, int def, int help) override
  {
    HelpPage page(static_cast<std::uint16_t>(help));
    taste k;
    return std::max(0, dunrik::readbutton(x, y, 2, buttons, def, true, k));
  }
  bool readjn(const std::string& text, bool def) override { return dunrik::readjn(text, def); }
  int readit(int width, const std::string& text, const std::string& buttons, int def, bool& brk) override
  {
    return dunrik::readit(width, text, buttons, def, brk);
  }
  void diabox(int width, int height, const std::string& title, int& x, int& y) override
  {
    dunrik::diabox(width, height, title, x, y);
  }
  // Shows the cursor while waiting, whereas the error box waits with it off.
  void wait() override { dunrik::wait(curon); }
  int minisel(int x, int y, const std::string& title, const std::string& entries, int startpos) override
  {
    return dunrik::minisel(x, y, title, entries, startpos);
  }
};

ProgramAppDialogs programdialogs;

}  // namespace

void installappboxes()
{
  // The hooks receive addresses, so the objects live at file scope and last until the program
  // ends.
  uicolours.set(&appuicolours);
  basescreen.set(&appscreen);

  installappdialogs();
  // Set after installappdialogs(), so that programdialogs is the object in force when this
  // function returns.
  appdialogs.set(&programdialogs);
  colourreceivers.fileselframe = [](std::uint8_t frame) { fsb_rcolor = frame; };
}

}  // namespace dunrik
