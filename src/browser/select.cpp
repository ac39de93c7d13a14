// The selection loop: opening a view, one turn per key (redraw, key,
// menu, hot keys, function keys, movement, end keys), leaving a view.
#include <algorithm>
#include <exception>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/fkeyprog.h"
#include "app/startchecks.h"
#include "app/startup.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/commands.h"
#include "browser/smallcommands.h"
#include "browser/reader.h"
#include "browser/view.h"
#include "database/dberror.h"
#include "database/dbindex.h"
#include "msgbase/handles.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "platform/screen.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

SharedBrowserState bs;

void resetbrowserstate() { bs = SharedBrowserState{}; }

namespace {

const ResetRegistration registeredreset{"browser/state", resetbrowserstate};

const taste keynone(1, '\0');     // a turn without a key (an immediate call is due)
const taste keynocmd(1, '\xff');  // a key taken by the quick search

// Scan codes of Alt+A .. Alt+Z.
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The letter of an Alt+letter key; 0 for any other key.
char altletter(const taste& t)
{
  if (t.size() != 2 || t[0] != '\0') return 0;
  for (int i = 0; i < 26; ++i)
    if (static_cast<uint8_t>(t[1]) == kAltLetter[i]) return static_cast<char>('A' + i);
  return 0;
}

View* front = nullptr;

}  // namespace

int listheight() { return std::clamp<int>(gl, 1, kMaxListLines); }

View* frontview() { return front; }

void select(int8_t dispmode)
{
  View v(dispmode);
  v.run();
}

View::View(int8_t dispmode) { l_.dispmode = dispmode; }

void View::selcall(int8_t nr)
{
  select(nr);
  if (!quit) setall();
}

void View::setmainkeys(int8_t dispmode)
{
  bs.mainkeys = getres(dispmode >= 10 && dispmode <= 19 ? 7 : dispmode == kViewAutoMsgs ? 9 : 8);
}

void View::setall()
{
  const int8_t dm = l_.dispmode;
  aktdispmode = dm;
  hlp(static_cast<uint16_t>(20 + dm));
  switch (dm) {
    case kViewBoardPick:
    case kViewBoards:
      bs.dispdat = bbase;
      dbsetindex(bbase, 4);
      showkeys(dm == kViewBoardPick ? 7 : bs.dispext ? 3 : 1);
      if (dm == kViewBoards) show_lesemode();
      break;
    case kViewUsersBook:
    case kViewUsersByName:
    case kViewUserPickBook:
    case kViewUserPickByName: {
      bs.dispdat = ubase;
      const bool book = dm == kViewUsersBook || dm == kViewUserPickBook;
      dbsetindex(ubase, book ? (usersortbox ? 4 : 2) : (usersortbox ? 3 : 1));
      showkeys(dm >= 3 ? 8 : bs.dispext ? 4 : 2);
      break;
    }
    case kViewMessages:
      bs.dispdat = mbase;
      dbsetindex(mbase, l_.rdmode == 1 ? 2 : 1);
      showkeys(l_.user_msgs ? -5 : 5);
      break;
    case kViewMarked:
    case kViewReplyTree:
      bs.dispdat = mbase;
      dbsetindex(mbase, 1);
      showkeys(dm == kViewMarked ? 6 : -6);
      break;
    case kViewAutoMsgs:
      if (bs.dispdat) dbsetindex(bs.dispdat, 1);
      showkeys(14);
      break;
    default:
      break;
  }
}

void View::wrm(int nr)
{
  fwrt(2, l_.ya + 5, getres(nr));
}

void View::nosuccess()
{
  if (msgbeep && !l_.t.empty()) boxes::errsound();
  l_.nosuccess = true;
}

// --- opening -------------------------------------------------------------------

void View::open()
{
  BrowserLevel& l = l_;
  const int8_t dm = l.dispmode;
  l.lastt.clear();
  l.nosuccess = false;
  dblog("-- Oeffne Fenster(" + std::to_string(dm) + ")");
  l.savedd = bs.dispdat;
  l.lastdm = static_cast<int8_t>(aktdispmode);
  aktdispmode = dm;
  l.oldrec = bs.disprec[1];
  bs.empty = false;
  if (dm == kViewMarked) sortmark();
  l.user_msgs = !bs.dispspec.empty() && bs.dispspec[0] == 'U';
  if (dm == kViewMessages && l.user_msgs) {
    l.rdmode = 0;
    bs.autokey = msgnewfirst ? keyhome : keyend;  // a user's messages open on the newest
  } else if (bs.set_allmode) {
    l.rdmode = 0;
    bs.set_allmode = false;
  } else
    l.rdmode = static_cast<uint8_t>(bs.dispext && !msgview() ? 0 : readmode);
  if (dm == kViewAutoMsgs) {
    DB autodb = nullptr;
    dbopen(autodb, msgbasefile("AUTOMSG"), dbFlagIndexed);
    bs.dispdat = autodb;
  }
  setmainkeys(dm);
  l.gl = listheight() - (dm == 0 || dm == 1 || dm == 2 || dm == 20 ? 0 : 1);
  l.ya = listheight() - l.gl;
  setall();
  l.p = dm >= 1 && dm <= 4 ? std::clamp<int>(bs.ub_p, 1, l.gl) : 1;
  l.p0 = l.p;
  l.suchen = false;
  bs.actgl = l.gl;
  if (dm == kViewReplyTree) {
    l.bezpos = l.komofs = l.replytreeofs = 0;
    const int32_t cur = dbrecno(mbase);
    const int32_t n = static_cast<int32_t>(bs.replytree.size());
    while (l.bezpos < n && bs.replytree[l.bezpos] != cur) ++l.bezpos, ++l.komofs;
    if (l.bezpos >= n)
      gostart();
    else if (l.gl > l.bezpos) {
      l.p = l.bezpos + 1;
      bs.disprec[1] = bs.replytree[0];
      l.komofs = 0;
    } else {
      bs.disprec[1] = bs.replytree[l.bezpos - l.gl + 5];
      l.p = l.gl - 4;
      l.komofs = l.bezpos - l.gl + 5;
    }
    l.p0 = l.p;
    aufbau = true;
  } else
    gostart();
  if (msgview()) show_info();
  if (pickview()) {
    weiterleit_info();
    if (dm == kViewBoardPick && !(bs.archivweiterleiten && !archivbretter.empty())) {
      if (bs.wlpos == 0)
        dbseek(bbase, 1, "A");
      else {
        // The board to start on shows up to ten lines below the top.
        dbgo(bbase, bs.wlpos);
        for (int i = 0; i < 10; ++i) {
          dbskip(bbase, -1);
          if (dbbof(bbase)) {
            dbgotop(bbase);
            break;
          }
          ++l.p;
        }
      }
      l.p = std::clamp(l.p, 1, l.gl);
      l.p0 = l.p;
      if (!dbeof(bbase)) bs.disprec[1] = dbrecno(bbase);
    }
  }
  if ((dm == kViewUsersBook || dm == kViewUsersByName) && bs.ubpos != 0) {
    dbgo(ubase, bs.ubpos);
    bs.disprec[1] = bs.ubpos;
  }
  l.ende = false;
}

// --- one turn ------------------------------------------------------------------

void View::test_ug()
{
  if (bs.disprec[1] <= 0) return;
  dbgo(mbase, bs.disprec[1]);
  if (dbreadintn(mbase, mb_gelesen) == 0) return;
  // Line 1 holds a message just read: the first line after it whose
  // drawn text still shows it unread becomes line 1.
  int i = 2;
  while (i < kMaxListLines && bs.disprec[i] != 0 && !bs.dispbuf[i].empty() &&
         (bs.dispbuf[i].size() < 2 || bs.dispbuf[i][1] != '>' || dbdeleted(mbase, bs.disprec[i])))
    ++i;
  if (i < kMaxListLines && bs.disprec[i] != 0 && !bs.dispbuf[i].empty())
    bs.disprec[1] = bs.disprec[i];
  else
    gostart();
}

void View::draw()
{
  BrowserLevel& l = l_;
  if (bs.empty) {
    l.p = l.p0 = 1;
    if (msgview()) show_info();
    attrtxt(msgview() ? col.colmsgs : col.colbretter);
    clwin(1, static_cast<uint16_t>(screenwidth), static_cast<uint16_t>(l.ya + 4),
          static_cast<uint16_t>(l.ya + 3 + l.gl));
    const int8_t dm = l.dispmode;
    int nr = 412;
    if (dm <= 0)
      nr = bs.brettall ? 409 : readmode == 1 ? 436 : 435;
    else if (dm == 1 || dm == 3)
      nr = 410;
    else if (dm == 2 || dm == 4)
      nr = 411;
    else if (dm == kViewAutoMsgs)
      nr = 413;
    wrm(nr);
    return;
  }
  if (aufbau) {
    if (msgview()) show_info();
    if (l.p != l.p0) showline(l.p0, 0);
    gopos(1);
    if (l.dispmode == kViewReplyTree && bs.xaufbau) {
      browserroutines->bezbaum(bs.bezbetr);
      gopos(1);
    }
    display(l.p);
    l.p0 = l.p;
  } else if (bs.mdisplay)
    redisplay(l.p);
  else
    showline(l.p, l.p);
  while (l.p > 1 && bs.disprec[l.p] == 0) --l.p;
  if (l.p0 != l.p) {
    showline(l.p0, 0);
    showline(l.p, l.p);
    l.p0 = l.p;
  }
}

void View::readkey()
{
  BrowserLevel& l = l_;
  if (!autocrash.empty()) {
    l.t = keynone;
    return;
  }
  zaehler[1] = 3;
  bs.closeflag = true;
  bs.aktdisprec = l.p > 0 ? bs.disprec[l.p] : 0;
  if (l.suchen) {
    const int row = l.p + l.ya + 3;
    int colx;
    if (l.dispmode < 1)
      colx = (bs.dispext ? 26 : 4) - (newsgroupdispall ? 1 : 0);
    else
      colx = bs.dispext ? usrfeldpos1 : usrfeldpos2;
    gotoxy(colx + static_cast<int>(l.suchst.size()), row);
    {
      RelayoutWatch sized;
      get(l.t, curon);
    }
    tempopen();
    if (l.t == keyrelayout) {
      // The search goes on in the list laid out anew.
      l.t = keynocmd;
      return;
    }
    if (l.t == keybs || (l.t.size() == 1 && static_cast<unsigned char>(l.t[0]) > ' ')) {
      browserroutines->suchchar(*this, l.t[0]);
      l.t = keynocmd;
    } else {
      l.suchen = false;
      if (l.t == taste(1, ' ')) l.t = keynocmd;
    }
    return;
  }
  if (!bs.autokey.empty()) {
    l.t = bs.autokey;
    bs.autokey.clear();
    return;
  }
  // The key procedures that run inside the key wait (the node lookup on
  // Alt-N) see the message under the cursor as the current one.
  if (msgview() && !bs.empty && l.p > 0 && bs.disprec[l.p] > 0) dbgo(bs.dispdat, bs.disprec[l.p]);
  for (;;) {
    {
      // Only this wait ends when the screen changes size: the view's next
      // turn lays it out anew.
      RelayoutWatch sized;
      if (auswahlcursor && !bs.empty) {
        gotoxy(1, l.p + l.ya + 3);
        get(l.t, curon);
      } else
        get(l.t, curoff);
    }
    if (l.t == keyrelayout) {
      l.t = keynocmd;
      return;
    }
    if (l.t == l.lastt && l.nosuccess) {
      if (msgbeep) boxes::errsound();  // a key that did nothing does not repeat
      continue;
    }
    break;
  }
  const int8_t dm = l.dispmode;
  if (dm == -1 || dm == 0)
    xmakro(l.t, 1);
  else if (dm >= 1 && dm <= 4)
    xmakro(l.t, 2);
  else if (dm >= 10 && dm <= 12)
    xmakro(l.t, 4);
}

void View::endkeys()
{
  BrowserLevel& l = l_;
  const int8_t dm = l.dispmode;
  auto askq = [] { return !askquit || readjn(getres(408), true); };
  if (pickview()) {
    if (l.t == keycr) {
      if (bs.wltrenn || bs.markflag[l.p] != kLineSeparator) l.ende = true;
    } else if (l.t == keyesc)
      l.ende = true;
  } else if (dm == kViewBoards) {
    if (l.c == 'Q' && askq() && asksave()) quit = true;
  } else if (dm == kViewUsersBook || dm == kViewUsersByName) {
    if (l.t == keytab || l.t == keystab)
      l.ende = true;
    else if (l.c == 'Q' && askq() && asksave())
      quit = true;
  } else if (dm >= 10 && (l.t == keyesc || l.t == keyctab)) {
    l.ende = true;
    // Shift-Tab leaves as Shift+Esc: the list below keeps its cursor.
    bs.leftheld = l.t == keyctab;
  }
  const FKeyEntry& altf4 = fkeys[3][3];
  if (altf4.prog.empty() && altf4.menue.empty() && l.t == keyaltf4 && asksave()) quit = true;
}

void View::dispatch()
{
  BrowserLevel& l = l_;
  const int8_t dm = l.dispmode;
  l.c = l.t.empty() ? '\0' : upcase437(l.t[0]);
  // Left and Right open the menu bar at its last or first entry.
  char menuletter = 0;
  if (dm != kViewReplyTree && !bs.mainkeys.empty()) {
    if (l.t == keyleft) menuletter = bs.mainkeys.back();
    if (l.t == keyrght) menuletter = bs.mainkeys.front();
  }
  const char alt = altletter(l.t);
  if (alt && bs.mainkeys.find(alt) != std::string::npos) menuletter = alt;
  if (!pickview() && (l.t == keyf10 || l.t == keyf4 || menuletter)) {
    if (!bs.empty) gop();
    if (dm == kViewAutoMsgs && bs.dispdat) dbclose(bs.dispdat);
    enabledisable(*this);
    if (dm == kViewMarked) unsortmark();
    browserroutines->menuopt(*this, menuletter ? taste(1, menuletter) : l.t);
    if (dm == kViewMarked) sortmark();
    if (dm == kViewAutoMsgs && !bs.dispdat) dbopen(bs.dispdat, msgbasefile("AUTOMSG"), dbFlagIndexed);
    if (!quit) setall();
    return;
  }
  browserroutines->hotkeys(*this);
  if (l.ende || quit) return;
  getfilename = _getfilename;
  bs.isempty = bs.empty;
  bs._p = static_cast<uint8_t>(l.p);
  if (test_fkeys(l.t)) setall();
  if (!bs.empty) movementkey();
  if (!autocrash.empty()) {
    // An immediate call: "*" in front asks for an ordinary netcall.
    bool crash = true;
    std::string box = autocrash;
    if (box[0] == '*') {
      crash = false;
      box.erase(0, 1);
    }
    autocrash.clear();
    runcommand(*this, "netcall", {arg(true), box, arg(false), arg(false), arg(crash)});
    setall();
  }
  endkeys();
}

void View::turn()
{
  BrowserLevel& l = l_;
  if (bs.resized) {
    bs.resized = false;
    setall();
    aufbau = true;
  }
  if (l.dispmode == kViewReplyTree && bs.mdisplay) {
    aufbau = true;
    bs.mdisplay = false;
  }
  l.gl = std::max(1, listheight() - l.ya);
  bs.actgl = l.gl;
  l.p = std::min(l.p, l.gl);
  l.p0 = std::min(l.p0, l.gl);
  if (bs.disprec[1] == 0 || (aufbau && dbdeleted(bs.dispdat, bs.disprec[1])) ||
      (aufbau && l.dispmode == kViewMarked && l.markpos >= static_cast<int32_t>(marked.size()))) {
    if (l.dispmode == kViewReplyTree) {
      l.ende = true;  // the tree no longer matches its messages
      return;
    }
    gostart();
  }
  if (aufbau && l.dispmode == kViewMessages && l.rdmode == 1) test_ug();
  bs.empty = bs.disprec[1] == 0;
  draw();
  autobremse = true;
  readkey();
  l.lastt = l.t;
  l.nosuccess = false;
  aktdispmode = l.dispmode;
  zaehler[1] = 0;
  tempopen();
  bs.mauskey = false;
  // A command that fails ends with its error; the view goes on.
  try {
    dispatch();
  } catch (const std::exception& e) {
    debuglogexception(e);
    logerror(e.what());
    boxes::fehler(e.what());
    if (!quit) setall();
    aufbau = true;
  }
}

// --- leaving -------------------------------------------------------------------

void View::leave()
{
  BrowserLevel& l = l_;
  const int8_t dm = l.dispmode;
  if (!quit && dm >= 1 && dm <= 4) {
    bmarked.clear();
    // Tab from the board list opens the user list left last.
    bs.userdispmode = dm == kViewUsersByName || dm == kViewUserPickByName ? 2 : 1;
    bs.ubpos = bs.disprec[1];
    if (bs.ubpos != 0) bs.ub_p = static_cast<int8_t>(l.p);
  }
  if (pickview()) bs.selpos = bs.empty || l.t == keyesc ? 0 : bs.disprec[l.p];
  if (dm == kViewMarked) {
    unsortmark();
    bs.markunversandt = false;
    bs.markaktiv = false;
  }
  if (dm == kViewAutoMsgs && bs.dispdat) dbclose(bs.dispdat);
  if (dm == kViewMessages) setbrettgelesen(bs._dispspec);
  bs.wlpos = 0;
  bs.wltrenn = false;
  bs.disprec[1] = l.oldrec;
  aufbau = true;
  aktdispmode = l.lastdm;
  setmainkeys(l.lastdm);
  bs.dispdat = l.savedd;
  dblog("-- Schliesse Fenster(" + std::to_string(dm) + ")");
}

void View::run()
{
  if (l_.dispmode == kViewMarked) {
    if (bs.markaktiv) {
      aufbau = true;  // one mark list at a time: the open one redraws
      return;
    }
    bs.markaktiv = true;
  }
  View* outer = front;
  front = this;
  struct Restore {
    View*& f;
    View* o;
    ~Restore() { f = o; }
  } restore{front, outer};
  open();
  try {
    while (!l_.ende && !quit) turn();
  } catch (...) {
    // The view that opened this one goes on with its own state (its
    // command guard shows the error), or the start-up reports the fault.
    try {
      leave();
    } catch (const std::exception& e) {
      debuglogexception(e);
    }
    throw;
  }
  leave();
}

// --- the main window -------------------------------------------------------------

namespace {

// The idle step of the main window (idle timer 1): three seconds after the
// last key the tables are released; thirty seconds later, and then every
// five minutes, they are taken up for the automation drop directory and
// released again. Every turn takes them up before it acts on a key.
void tclose()
{
  if (bs.closeflag) {
    tempclose();
    if (aktdispmode == kViewAutoMsgs && bs.dispdat) dbflushclose(bs.dispdat);
    safedeletefile(temppath + "MSG.TMP");
    bs.closeflag = false;
    zaehler[1] = 30;
  } else {
    tempopen();
    startsteps.autoexec(false);
    tempclose();
    zaehler[1] = 300;
  }
}

}  // namespace

void mainwindow()
{
  dbsetindex(bbase, 4);
  dblog("-- Hauptfenster");
  bs.dispext = false;
  for (std::string& b : bs.dispbuf) b.clear();
  readmode = defreadmode;
  readdate = readmode == 3 ? ixdat(zdate().substr(0, 6) + "0000") : newdate();
  bs.nachweiter = aamsg;
  bs.brettweiter = aabrett;
  bs.userweiter = aauser;
  bs.set_allmode = false;
  bs.ubpos = 0;
  bs.ub_p = 1;
  bs.wlpos = 0;
  bs.wltrenn = false;
  bs.abhdatum = 0;
  bs.showtime = false;
  bs.dispfto = showfidoempf;
  bs.xaufbau = false;
  bs.komshowadr = baumadresse;
  bs.mdisplay = false;
  zaehlproc[1] = tclose;
  bs.userdispmode = 1;
  bs.archivweiterleiten = false;
  bs.markunversandt = false;
  bs.showrealos = showrealnames;
  bs.disprec.fill(0);
  quit = false;
  // A terminal that changes its size gets the main screen anew (the
  // application frame); the view in front lays itself out at its next
  // turn, which comes at once while it waits for a key (its watch ends the
  // wait). Nothing is typed for it: whatever else reads keys now (the
  // editor, a password box) gets no key from a change of size.
  const auto before = screenresizehook;
  screenresizehook = [before](int cols, int lines) {
    if (before) before(cols, lines);
    if (wpp() == 0 && frontview()) bs.resized = true;
  };
  struct Restore {
    std::function<void(int, int)> hook;
    ~Restore() { screenresizehook = hook; }
  } restore{before};
  select(kViewBoards);
}

}  // namespace dunrik
