/*
 * Changes how the browser's lists are filtered and positioned, and runs small actions on the
 * record under the cursor. Most commands first let the view move its table to the cursor record,
 * then work through shared state: readmode, readdate, bs and the tables' current records. They
 * seldom draw the list themselves. Setting aufbau asks the view's next turn for a full redraw, and
 * a zero in bs.disprec[1] makes that turn find a new first line. The commands are reached by name
 * once installsmallcommands() has registered them.
 */
#include "browser/smallcommands.h"

#include <algorithm>
#include <fstream>

#include "app/appscreen.h"
#include "app/archive.h"
#include "app/boxes.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/config.h"
#include "platform/path.h"
#include "app/extprog.h"
#include "app/language.h"
#include "app/listfile.h"
#include "app/printjob.h"
#include "base/uihooks.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/printer.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/reader.h"
#include "browser/search.h"
#include "browser/view.h"
#include "browser/writing.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "browser/msgbaselists.h"
#include "msgbase/boards.h"
#include "msgbase/maintenance.h"
#include "send/archive.h"
#include "msgbase/initdatabase.h"
#include "msgbase/schema.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "platform/screen.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "netcall/netcallcmds.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Characters 6 to 9 of the long date are the time, so a date ending in 1430 gives true. Midnight
// counts as a date without a time.
bool timeofday(int32_t date) { return longdat(date).substr(6, 4) != "0000"; }

}  // namespace

int get_lesemode(bool& showtime)
{
  int result = -1;
  pushhp(50);
  std::string entries = getres2(2720, 1);
  if (readmode >= 2) entries += getres2(2720, 2);
  const int x = bs.mauskey ? 40 : 20;
  const int y = bs.mauskey ? 4 : (screenlines - 25) / 2 + 10;
  const int n = minisel(x, y, "", entries, -(readmode + 1));
  // Entry n stands for mode n - 1, and picking the current mode again changes nothing. Modes 4 and
  // 5 are exempt because their date can differ on a second pick: with readmode 5, entry 6 opens
  // the date field again.
  if (n > 0 && !(n == readmode + 1 && readmode < 4)) {
    bool ok = true;
    bool newshow = false;
    switch (n) {
      case 3: readdate = newdate(); break;
      case 4: readdate = ixdat(zdate().substr(0, 6) + "0000"); break;
      case 5: {
        const std::string rd = reorgdate();
        if (!rd.empty()) {
          readdate = ixdat(rd);
          newshow = rd.substr(6) != "0000";
        }
        break;
      }
      case 6: {
        std::string d = longdat(readdate);
        bool getdate = aktdispmode >= kViewMessages && !bs.empty;
        const bool offered = getdate;
        bool brk = false;
        editdate(15, (screenlines - 25) / 2 + 11, getres2(2720, 3), d, getdate, brk);
        if (brk) {
          ok = false;
          break;
        }
        // getdate goes in as whether a message is there to take the date from, and comes back as
        // the user's choice. Both must hold before the receipt date of the current mbase record
        // replaces the typed date.
        readdate = offered && getdate ? dbreadintn(mbase, mb_empfdatum) : ixdat(d);
        newshow = timeofday(readdate);
        break;
      }
      case 7:
        // This entry writes the current read date out and selects no mode, so ok is cleared and
        // the caller gets -1.
        write_lastcall(longdat(readdate));
        ok = false;
        break;
      default: break;
    }
    if (ok) {
      showtime = newshow;
      result = n - 1;
    }
  }
  freeres();
  pophp();
  return result;
}

std::string lesemodetext()
{
  if (readmode >= 0 && readmode <= 2) return getres(400 + readmode) + std::string(9, ' ');
  std::string s = getres(403) + fdat(longdat(readdate));
  if (bs.showtime) return s + ", " + ftime(longdat(readdate)) + "  ";
  return s + std::string(9, ' ');
}

std::int32_t lesemodetextwidth()
{
  const std::string s = lesemodetext();
  // A text of blanks alone gives npos, and npos + 1 wraps to 0, which is the right width.
  return static_cast<std::int32_t>(s.find_last_not_of(' ') + 1);
}

void show_lesemode()
{
  if (bs.dispext) return;
  const uint8_t a = textattr;
  attrtxt(col.colkeys);
  moff();
  // Up to the Tab/Quit block at the line's end, which the text never covers.
  std::int32_t room = screenwidth - lesemodepos;
  // With the text at column 40 and the Tab key's help at 70, room is 29: columns 40 to 68, with 69
  // left free. Without a Tab entry the room reaches to the screen edge.
  for (std::int32_t i = 1; i <= shortkeys; ++i)
    if (shortkey[i].key == keytab) room = shortkey[i].keypos - lesemodepos - 1;
  wrt(lesemodepos, 2, forms(lesemodetext(), std::max<std::int32_t>(room, 0)));
  mon();
  textattr = a;
}

// Walks on from the top record until wrongline() accepts a board. If the table ends first, the top
// line becomes 0 and the view's next turn calls gostart().
void testbrettalle(View& v)
{
  if (bs.brettall || bs.dispext || bs.disprec[1] == 0 || v.dispmode() != kViewBoards) return;
  dbgo(bbase, bs.disprec[1]);
  while (!dbeof(bbase) && v.wrongline()) dbskip(bbase, 1);
  bs.disprec[1] = dbeof(bbase) ? 0 : dbrecno(bbase);
}

void changebrettall(View& v)
{
  bs.brettall = !bs.brettall;
  testbrettalle(v);
  aufbau = true;
}

void set_lesemode(View& v)
{
  v.gop();
  const int rm = get_lesemode(bs.showtime);
  if (rm < 0) return;
  readmode = rm;
  // The board list's key line makes room for a longer text.
  if (lastkeys == 1) showkeys(1);
  show_lesemode();
  testbrettalle(v);
  aufbau = true;
}

// With brettall on, testbrettalle() returns at once, so the top line is left alone while the mode
// changes; the last call puts the switch back. rdmode must be set before setall(), which picks the
// message index by it, and gostart() then starts from that index. Cancelling the pick list still
// gives this view the current readmode.
void reset_lesemode(View& v)
{
  const bool ball = bs.brettall;
  if (!ball) changebrettall(v);
  set_lesemode(v);
  v.level().rdmode = static_cast<uint8_t>(readmode);
  v.setall();
  v.gostart();
  v.show_info();
  aufbau = true;
  if (!ball) changebrettall(v);
}

void brett_suche(View& v)
{
  v.gopos(1);
  brettmarksuche();
  if (dbeof(bbase) || dbbof(bbase)) return;
  const int32_t rec = dbrecno(bbase);
  // A board that the list hides could not be shown as the top line, so every board is switched on
  // first.
  if (!bs.brettall && v.wrongline()) changebrettall(v);
  bs.disprec[1] = rec;
}

void usersuche(View& v, bool userbase)
{
  v.gop();
  const std::string text = userbase ? dbreadnstr(ubase, ub_username) : dbreadnstr(mbase, mb_absender);
  if (suche("User", "Absender", text))
    v.selcall(kViewMarked);
  else
    v.setall();
}

void setbrettgelesen(const std::string& brett)
{
  // A user's key ("U" and the user's number) is no board's.
  if (brett.size() < 5 || brett[0] == 'U') return;
  bool nope;
  {
    KeepPosition keep(mbase);
    dbseek(mbase, 2, brett + std::string(1, '\0'));
    // Index 2 is sought with a zero byte behind the board key, the read state of an unread
    // message. Landing at the table's end, on another board or on a read message means that
    // nothing is unread. The end test comes first so that no field is read there.
    nope = dbeof(mbase) || dbreadnstr(mbase, mb_brett) != brett || dbreadintn(mbase, mb_gelesen) != 0;
  }
  KeepPosition keep(bbase);
  if (!seekboard(brett)) return;
  // nope is the opposite of the wanted flag, so equality means the flag is out of date. A set flag
  // with nope true is cleared; a flag that already fits is not written.
  if (boardflag(bbase, BoardFlag::unread) == nope) setboardflag(bbase, BoardFlag::unread, !nope);
}

void _setlanguage(View& v)
{
  setlanguage();
  // bs.mainkeys holds menu letters taken from the language resources, so they are read again after
  // the change.
  v.setmainkeys(v.dispmode());
}

void menuconfiganzeigezeilen(View& v)
{
  int32_t maxl = 0, maxc = 0;
  sysgetmaxscreensize(maxl, maxc);
  int32_t zl = screenlines, sp = screenwidth;
  int x = 0, y = 0;
  boxes::dialog(30, 4, getres2(2722, 1), x, y);
  // The upper limit is at least 25 lines, and below at least 80 columns, so the range stays valid
  // even if the system reports a smaller screen.
  maddint(3, 2, getres2(2722, 2), zl, 6, 4, 25, std::max<int32_t>(25, maxl));
  maddint(3, 3, getres2(2722, 3), sp, 6, 4, 80, std::max<int32_t>(80, maxc));
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  parzeilen = 0;
  screenlines = zl;
  screenwidth = sp;
  // The configuration keeps each size in one byte. A width of 300 applies to this session but is
  // stored as 255.
  configscreenlines = static_cast<uint8_t>(std::min<int32_t>(zl, 255));
  configscreenwidth = static_cast<uint8_t>(std::min<int32_t>(sp, 255));
  lines(fnkeylines);
  showscreen(false);
  showlastkeys();
  aufbau = true;
  globalmodified();
  (void)v;
}

std::string getautofn()
{
  const std::string fn = dbreadstr(bs.dispdat, "dateiname");
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  return dir.empty() ? sendpath + fn : fn;
}

void auto_read(View& v)
{
  v.gop();
  const std::string fn = getautofn();
  if (!existf(fn)) {
    rfehler(411);
    return;
  }
  int arc = arctype(fn);
  // An archive type that is restricted is handled as a plain file and goes to the lister.
  if (arc != 0 && arcrestricted(arc)) arc = 0;
  if (arc == 0) {
    listfile(fn, fitpath(shownpath(fn), 40), true, false, false, 0);
  } else {
    browserroutines->viewarchive(fn, arc);
    v.setall();
  }
}

void auto_editfile(View& v)
{
  v.gop();
  const std::string fn = getautofn();
  if (!validfilename(fn)) {
    rfehler(412);
    return;
  }
  if (dbreadint(bs.dispdat, "typ") == 'B') {
    rfehler(413);
    return;
  }
  editfile(fn, true, true, false, 0, false);
}

}  // namespace dunrik

namespace dunrik {

namespace {

// A missing argument counts as false, as does any text other than exactly "true".
bool flagarg(const CmdArgs& a) { return !a.empty() && a[0] == "true"; }

constexpr uint16_t kNotArchivable = 403;

// Archiving the message under the cursor: a private message is moved into
// an archive board (or, unless einzel, the marked ones), a board message
// copied to its sender; anything else is refused. After a private board
// lost its top line's message the list starts from its beginning.
void pm_archiv(View& v, bool einzel)
{
  if (!v.msgview() || bs.empty) return;
  v.gop();
  // The board key is copied before archiving, because the message may be gone from its board
  // afterwards and rereadbrettdatum() still needs the key.
  const std::string brett = dbreadnstr(mbase, mb_brett);
  const char typ = brett.empty() ? '\0' : brett[0];
  if (typ != '1' && typ != 'A') {
    boxes::rfehler(kNotArchivable);
    return;
  }
  send::pmarchiv(einzel);
  if (typ != '1') {
    v.gop();
    return;
  }
  // The deleted test precedes dbgo(), and a deleted top message is treated like one that left the
  // private boards: the top line becomes 0. The reply tree is left out because its view ends when
  // the top line is 0.
  if (bs.disprec[1] > 0) {
    const bool gone = dbdeleted(mbase, bs.disprec[1]);
    if (!gone) dbgo(mbase, bs.disprec[1]);
    const std::string top = gone ? std::string() : dbreadnstr(mbase, mb_brett);
    if (v.level().dispmode != kViewReplyTree && (top.empty() || top[0] != '1')) bs.disprec[1] = 0;
  }
  rereadbrettdatum(brett);
  aufbau = true;
}

// A command of the message views on the message under the cursor.
BrowserCommand onmessage(void (*routine)())
{
  // An empty list has no message to change, so the routine is not called. Otherwise gop() must run
  // first, since the routine takes no argument and relies on the current record.
  return [routine](View& v, const CmdArgs&) {
    if (bs.empty) return;
    v.gop();
    routine();
  };
}

}  // namespace

void installsmallcommands()
{
  installbrowsercommand("pm_archiv", [](View& v, const CmdArgs& a) { pm_archiv(v, flagarg(a)); });
  installbrowsercommand("set_lesemode", [](View& v, const CmdArgs&) { set_lesemode(v); });
  installbrowsercommand("reset_lesemode", [](View& v, const CmdArgs&) { reset_lesemode(v); });
  installbrowsercommand("changebrettall", [](View& v, const CmdArgs&) { changebrettall(v); });
  installbrowsercommand("brett_suche", [](View& v, const CmdArgs&) { brett_suche(v); });
  installbrowsercommand("usersuche", [](View& v, const CmdArgs& a) { usersuche(v, flagarg(a)); });
  // Commands return nothing, so the search result is handed back through bs.cmdok.
  installbrowsercommand("usermarksuche", [](View&, const CmdArgs& a) { bs.cmdok = usermarksuche(flagarg(a)); });
  installbrowsercommand("brettinfo", [](View&, const CmdArgs&) { brettinfo(); });
  installbrowsercommand("_setlanguage", [](View& v, const CmdArgs&) { _setlanguage(v); });
  installbrowsercommand("menuconfiganzeigezeilen", [](View& v, const CmdArgs&) { menuconfiganzeigezeilen(v); });
  installbrowsercommand("auto_read", [](View& v, const CmdArgs&) { auto_read(v); });
  installbrowsercommand("auto_editfile", [](View& v, const CmdArgs&) { auto_editfile(v); });
  installbrowsercommand("print_msg", [](View&, const CmdArgs& a) { print_msg(flagarg(a)); });
  installbrowsercommand("modiempfdatum", onmessage(modiempfdatum));
  installbrowsercommand("modibetreff", onmessage(modibetreff));
  installbrowsercommand("moditext", onmessage(moditext));
  installbrowsercommand("modirot13", onmessage(modirot13));
  installbrowsercommand("modihighlite", onmessage(modihighlite));
  installbrowsercommand("modityp", onmessage(modityp));
  installbrowsercommand("modigelesen", onmessage(modigelesen));
  installmsgbaselists();
}

}  // namespace dunrik
