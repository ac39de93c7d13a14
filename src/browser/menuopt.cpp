// The main menu of the browser: which entries the view in front allows,
// and what each chosen entry runs. Entries are codes menu × 16 + item;
// their commands are the browser's own or, for other units, the command
// table (browser/browserhooks.h).
#include "app/boxes.h"
#include "app/config.h"
#include "app/fkeyprog.h"
#include "base/resource.h"
#include "base/settings.h"
#include "browser/browserhooks.h"
#include "browser/reader.h"
#include "browser/commands.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "app/appscreen.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/menu_entries.h"

#include <stdexcept>
#include <string>

namespace dunrik {

int32_t lastmenusel = 0;

namespace {


bool enabled(int32_t code)
{
  const int m = code / 16, i = code % 16;
  return m >= 0 && m < kMenuCount && (menable[m] & (1u << i)) == 0;
}

// A command of the table; false/"" results unless it gives them.
void cmd(View& v, const std::string& name, const CmdArgs& args = {})
{
  bs.cmdok = false;
  bs.cmdtext.clear();
  runcommand(v, name, args);
}

// A search of the search menu; what it found opens as the mark list.
void search(View& v, int res, const std::string& field)
{
  cmd(v, "suche", {getres(res), field, ""});
  if (bs.cmdok && !quit) v.selcall(kViewMarked);
}

// Unsubscribe: the board under the cursor, the marked boards, or the
// board the message view shows.
void unsubscribe(View& v)
{
  if (v.dispmode() == kViewBoards) {
    if (dbeof(bbase))
      cmd(v, "mapsdelbrett", {"U"});
    else
      cmd(v, "mapsdelbrett", {bmarked.empty() ? dbreadnstr(bbase, bb_brettname) : ""});
  } else {
    dbsetindex(bbase, 1);
    dbseek(bbase, 1, upper437(bs.dispspec));
    cmd(v, "mapsdelbrett", {bs.dispspec});
  }
}

// An argument of a table entry with its placeholders filled in.
std::string menuarg(View& v, const std::string& a, int item, bool longmenu)
{
  if (a == "%dm") return arg(static_cast<int>(aktdispmode));
  if (a == "%rd") return arg(static_cast<int>(v.level().rdmode));
  if (a == "%long") return arg(longmenu ? 4 : 0);
  if (a == "%i") return arg(item);
  if (a.rfind("%i-", 0) == 0) return arg(item - std::stoi(a.substr(3)));
  return a;
}

// The commands of the table the browser carries out itself.
void owncommand(View& v, const std::string& name, const CmdArgs& args)
{
  if (name == "quit") {
    if (asksave()) quit = true;
  } else if (name == "prog_call") {
    getfilename = _getfilename;
    bs.isempty = bs.empty;
    bs._p = static_cast<uint8_t>(v.p());
    cmd(v, "prog_call", args);
  } else if (name == "search") {
    search(v, std::stoi(args.at(0)), args.at(1));
  } else if (name == "marklist") {
    if (marked.empty())
      boxes::rfehler(415);
    else
      v.selcall(kViewMarked);
  } else if (name == "unmark") {
    marked.clear();
    aufbau = true;
  } else if (name == "automsgs") {
    v.selcall(kViewAutoMsgs);
    showmain(0);
  } else if (name == "unsubscribe") {
    unsubscribe(v);
  } else if (name == "fidorequest") {
    cmd(v, "fidorequest", {"", ""});
    autocrash = bs.cmdtext;
  } else if (name == "crashcall") {
    cmd(v, "netcall", {arg(true), "", arg(false), arg(false), arg(true)});
    if (autocrash == " alle " || autocrash == "CRASH.TMP") {
      cmd(v, "autotiming", {arg(autocrash == "CRASH.TMP" ? 1 : 0), arg(false), arg(true), arg(false), "1"});
      autocrash.clear();
    }
  } else if (name == "fidoseekfile") {
    cmd(v, "fidoseekfile");
    if (!bs.cmdtext.empty()) cmd(v, "netcall", {arg(true), bs.cmdtext, arg(false), arg(false), arg(true)});
  } else if (name == "viewkey") {
    // The menu closes and the view's help or macro list opens.
    pushkey(keyesc);
    pushkey(args.at(0) == "F1" ? keyf1 : keyf6);
  } else {
    // A name in the table that nothing here carries out.
    throw std::logic_error("menu entry without its command: own:" + name);
  }
}

// Runs the table's entry for item of menu; returns true when the menu is
// to be opened again after the command.
bool dispatch(View& v, int menu, int item, bool longmenu)
{
  const MenuCommand* c = findmenucommand(menu, item);
  if (!c) return false;
  if ((c->flags & kMenuMessageView) && (aktdispmode < 10 || aktdispmode > 19)) {
    boxes::rfehler(442);
    return (c->flags & kMenuRestart) != 0;
  }
  CmdArgs args;
  for (const char* a : c->args)
    if (a) args.push_back(menuarg(v, a, item, longmenu));
  const std::string name = c->command;
  if (name.rfind("own:", 0) == 0)
    owncommand(v, name.substr(4), args);
  else
    cmd(v, name, args);
  return (c->flags & kMenuRestart) != 0;
}

}  // namespace

void enabledisable(int8_t dm, bool empty, bool markaktiv, int32_t markanz, const std::string& brett,
                   int32_t unversandt, char typ)
{
  const bool msgs = dm >= 10 && dm <= 19;
  const bool full = !empty;
  setenable(3, 1, !markaktiv || dm == kViewMarked);
  setenable(3, 2, dm != 1 && dm != 2 && full);
  for (int i : {4, 5, 6}) setenable(3, static_cast<uint8_t>(i), msgs && full);
  setenable(21, 10, !(dm == kViewMessages && full && !brett.empty() && brett[0] == 'U'));
  // The unsent tests read the message in view 10 only.
  const bool unsent = dm != kViewMessages || (unversandt & 1) != 0;
  setenable(4, 1, msgs && full && unsent && (dm != kViewMessages || typ != 'B'));
  setenable(4, 2, msgs && full && unsent);
  setenable(4, 3, msgs && full && unsent);
  setenable(4, 5, dm != kViewMarked);
  setenable(7, 1, dm != kViewMarked);
  setenable(7, 9, dm != kViewReplyTree);
  for (int i : {1, 2, 7}) setenable(12, static_cast<uint8_t>(i), msgs);
  setenable(12, 3, dm != kViewMarked);
  setenable(12, 4, dm == kViewReplyTree);
  setenable(5, 6, markanz != 0);
  setenable(5, 7, markanz != 0);
  setenable(14, 3, dm != kViewMarked);
  setenable(14, 4, dm != kViewMarked);
  setenable(19, 6, msgs && full);
  setenable(27, 2, msgs && full);
  setenable(33, 3, dm != kViewMarked);
  setenable(16, 6, dm != kViewAutoMsgs);
  setenable(36, 3, msgs);
  for (int i : {2, 3, 4}) setenable(40, static_cast<uint8_t>(i), msgs && full);
}

void enabledisable(View& v)
{
  const int8_t dm = v.dispmode();
  std::string brett;
  int32_t unversandt = 0;
  char typ = 0;
  if (dm == kViewMessages && !bs.empty) {
    brett = dbreadnstr(mbase, mb_brett);
    unversandt = dbreadintn(mbase, mb_unversandt);
    typ = static_cast<char>(dbreadintn(mbase, mb_typ));
  }
  enabledisable(dm, bs.empty, bs.markaktiv, static_cast<int32_t>(marked.size()), brett, unversandt, typ);
}

void menucommand(View& v, int32_t code)
{
  bool longmenu = false;
  if (code >= 0x1000) {
    code -= 0x1000;
    longmenu = true;
  }
  if (code < 16) return;
  int menu = code / 16, item = code % 16;
  if (longmenu) item += 4;
  if (menu < 1 || menu > 42) return;
  if (dispatch(v, menu, item, longmenu)) menurestart = true;
}

void menuopt(View& v, const taste& t)
{
  bool again = false;
  do {
    // A command that asked for the menu again has it replay its path.
    if (!again) menurestart = false;
    int32_t code;
    if (t == keyf4 && lastmenusel > 0 && enabled(lastmenusel >= 0x1000 ? lastmenusel - 0x1000 : lastmenusel))
      code = lastmenusel;
    else {
      code = getmenu(0, t, 0, 0);
      if (code > 0) lastmenusel = code;
    }
    menurestart = false;
    mauszuo = mauszuu = true;
    if (code > 0) menucommand(v, code);
    again = !leaveconfig && menurestart && t != keyf4 && !quit;
  } while (again);
  menurestart = false;
}

}  // namespace dunrik
