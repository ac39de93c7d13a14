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

// Returns true when the menu is to be opened again after the command.
bool dispatch(View& v, int menu, int item, bool longmenu)
{
  const std::string dm = arg(static_cast<int>(aktdispmode));
  const std::string rd = arg(static_cast<int>(v.level().rdmode));
  auto table = [&](std::initializer_list<const char*> names) {
    // items 1..n of a menu whose commands take no arguments
    if (item < 1 || item > static_cast<int>(names.size())) return;
    const char* name = *(names.begin() + item - 1);
    if (*name) cmd(v, name);
  };
  switch (menu) {
    case 1:
      if (item == 1) cmd(v, "tamrixinfo");
      if (item == 5) cmd(v, "terminal", {arg(true)});
      if (item == 6) cmd(v, "dosshell");
      if (item == 7) cmd(v, "telnet");
      if (item == 8 && asksave()) quit = true;
      break;
    case 2:
      if (item == 1) cmd(v, "kalender");
      if (item == 2) cmd(v, "filearcviewer", {""});
      if (item >= 5) {
        getfilename = _getfilename;
        bs.isempty = bs.empty;
        bs._p = static_cast<uint8_t>(v.p());
        cmd(v, "prog_call", {arg(longmenu ? 4 : 0), arg(item - 4)});
      }
      break;
    case 3:
      if (item == 11) cmd(v, "msgdirect");
      break;
    case 4:
      if (item == 1) cmd(v, "unversandt", {arg(true), arg(true)});
      if (item == 2) cmd(v, "unversandt", {arg(true), arg(false)});
      if (item == 3) cmd(v, "unversandt", {arg(false), arg(false)});
      if (item == 4) cmd(v, "uv_stat");
      if (item == 5) cmd(v, "zeige_unversandt");
      break;
    case 5:
      switch (item) {
        case 1: search(v, 414, ""); break;
        case 2: search(v, 415, "Betreff"); break;
        case 3: search(v, 416, "Absender"); break;
        case 4: search(v, 417, "*"); break;
        case 5: cmd(v, "suchewiedervorlage"); break;
        case 6:
          if (marked.empty())
            boxes::rfehler(415);
          else
            v.selcall(kViewMarked);
          break;
        case 7:
          marked.clear();
          aufbau = true;
          break;
        case 8: search(v, 437, "MsgID"); break;
        default: break;
      }
      break;
    case 6:
      if (item == 3) cmd(v, "path_config");
      if (item == 5) cmd(v, "modemconfig");
      if (item == 6) cmd(v, "druckconfig");
      if (item == 8) cmd(v, "editfkeys", {"0"});
      if (item == 9) cmd(v, "cfgsave");
      return item == 8;
    case 7:
      if (item == 1) cmd(v, "reorg_stat", {arg(false), arg(false)});
      if (item == 2) cmd(v, "packall", {arg(false)});
      if (item == 3) cmd(v, "breorg", {arg(false), arg(false)});
      if (item == 4) cmd(v, "breorg", {arg(true), arg(false)});
      if (item == 5) cmd(v, "breorg", {arg(true), arg(true)});
      if (item == 6) cmd(v, "dupekill", {arg(false)});
      if (item == 8) cmd(v, "changepollbox");
      break;
    case 9:
      if (item == 4) cmd(v, "uniedit", {"4"});
      else if (item == 7) cmd(v, "shell", {"zconfig.exe", "200", "1"});
      else table({"cfgcolors", "brett_config", "nachrichtenanzeigecfg", "", "menuconfiganzeigezeilen",
                  "miscanzeigecfg", "", "accessibilityoptions"});
      return item == 4 || item == 5 || item == 7;
    case 10:
      table({"readpuffer", "readfremdpuffer", "importuserliste", "importbrettliste", "", "importyuppiebase"});
      break;
    case 12: {
      static constexpr int kArt[8] = {0, 1, 0, 2, 4, 3, 0, 0};
      if (item >= 1 && item <= 5 && kArt[item]) cmd(v, "extrakt", {arg(kArt[item]), dm, rd});
      if (item == 2) cmd(v, "uudecode");
      if (item == 7) cmd(v, "mimedecode");
      break;
    }
    case 14:
      cmd(v, "msgall", {arg(item), dm, rd});
      break;
    case 15:
      switch (item) {
        case 1: cmd(v, "einzelnetcall", {""}); break;
        case 2: cmd(v, "autotiming", {"0", arg(true), arg(false), arg(false), "1"}); break;
        case 3: cmd(v, "anrufstat"); break;
        case 4: cmd(v, "netcall_at", {"", ""}); break;
        case 5: cmd(v, "netcall", {arg(true), "", arg(false), arg(true), arg(false)}); break;
        case 6: cmd(v, "netcall", {arg(false), "", arg(false), arg(false), arg(false)}); break;
        case 8: cmd(v, "autotiming", {"0", arg(true), arg(false), arg(true), "1"}); break;
        case 9: cmd(v, "editnetcalldat"); break;
        case 11: cmd(v, "autotiming", {"0", arg(false), arg(false), arg(false), "1"}); break;
        case 12: cmd(v, "uniedit", {"1"}); break;
        default: break;
      }
      break;
    case 16:
      if (item >= 2 && item <= 5) cmd(v, "unisel", {arg(item - 1), arg(true), ""});
      if (item == 6) {
        v.selcall(kViewAutoMsgs);
        showmain(0);
      }
      if (item == 7) cmd(v, "edittext");
      if (item == 8) cmd(v, "unisel", {"5", arg(true), ""});
      break;
    case 17:
      if (item == 2) cmd(v, "reorg_stat", {arg(true), arg(false)});
      else if (item == 6 || item == 7) cmd(v, "multistat", {arg(item - 6)});
      else if (item == 10) cmd(v, "fragstat");
      else table({"memstat", "", "databasestat", "", "gruppenstat"});
      break;
    case 18:
      if (item >= 1 && item <= 4) cmd(v, "modemconfig");
      break;
    case 19:
      if (item == 1) cmd(v, "mapsbrettliste", {"0"});
      if (item == 2) unsubscribe(v);
      if (item == 3) cmd(v, "mapscommands", {"1"});
      if (item == 4) cmd(v, "mapscommands", {"0"});
      if (item == 6) cmd(v, "mapsreadlist");
      if (item == 7) cmd(v, "mapsreadfile");
      break;
    case 20:
      if (item == 1) cmd(v, "fs_command", {"", "1"});
      if (item == 2) cmd(v, "fs_command", {"SENDEN", "0"});
      if (item == 4) cmd(v, "fs_command", {"HILFE", "0"});
      if (item == 5) cmd(v, "fs_command", {"", "2"});
      if (item == 6) cmd(v, "fs_command", {"SERVICE", "0"});
      break;
    case 21: {
      static constexpr int kArt[11] = {0, 1, 7, 2, 3, 0, 0, 0, 0, 4, 5};
      if (item >= 1 && item <= 10 && kArt[item]) cmd(v, "weiterleit", {arg(kArt[item]), arg(true)});
      if (item == 6) cmd(v, "empfang_bestaetigen", {""});
      if (item == 7) cmd(v, "cancelmessage");
      if (item == 8) cmd(v, "ersetzemessage");
      if (item == 11) cmd(v, "pm_archiv", {arg(false)});
      break;
    }
    case 22:
      if (aktdispmode < 10 || aktdispmode > 19)
        boxes::rfehler(442);
      else
        table({"modibetreff", "modiempfdatum", "modirot13", "moditext", "modityp", "modigelesen", "modihighlite"});
      break;
    case 23:
      if (item >= 1 && item <= 3) cmd(v, "editfkeys", {arg(item)});
      if (item == 4) cmd(v, "uniedit", {"2"});
      return true;
    case 24:
      table({"xlistoptions", "editoptions", "shelloptions", "arcoptions", "pmcoptions", "pgp_options"});
      break;
    case 26:
      cmd(v, "gebuehrenzaehler", {arg(item == 1)});
      break;
    case 27:
      if (item == 1) cmd(v, "fs_command", {"FILES", "0"});
      if (item == 2) cmd(v, "fs_readlist", {arg(true)});
      if (item == 3) cmd(v, "fs_readlist", {arg(false)});
      break;
    case 28:
      table({"options", "ui_options", "listoptions", "msgoptions", "", "netcalloptions", "", "", "editpassword",
             "_setlanguage", "terminaloptions", "adroptions", "editor_options", "vieweroptions"});
      break;
    case 29:
      table({"reorgbrettindex", "_alphabrettindex"});
      break;
    case 30:
      if (item == 1) cmd(v, "uniedit", {"5"});
      else table({"", "manualdiff", "setshrinknodelist", "nodelistindex", "", "nodestatistik", "nodelistbrowser",
                  "nodelistseek"});
      break;
    case 31:
      if (item == 1) {
        cmd(v, "fidorequest", {"", ""});
        autocrash = bs.cmdtext;
      }
      if (item == 4) {
        cmd(v, "netcall", {arg(true), "", arg(false), arg(false), arg(true)});
        if (autocrash == " alle " || autocrash == "CRASH.TMP") {
          cmd(v, "autotiming", {arg(autocrash == "CRASH.TMP" ? 1 : 0), arg(false), arg(true), arg(false), "1"});
          autocrash.clear();
        }
      }
      if (item == 6) cmd(v, "fidooptions");
      break;
    case 32:
      if (item == 1) cmd(v, "readfidolist");
      if (item == 2) cmd(v, "delfidolist");
      if (item == 3) {
        cmd(v, "fidoseekfile");
        if (!bs.cmdtext.empty()) cmd(v, "netcall", {arg(true), bs.cmdtext, arg(false), arg(false), arg(true)});
      }
      break;
    case 33:
      if (item == 1) cmd(v, "bezugneuaufbau");
      if (item == 2) cmd(v, "bezugreadmids");
      if (item == 3) cmd(v, "reorg_stat", {arg(true), arg(true)});
      if (item == 4) cmd(v, "bd_setzen", {arg(true)});
      break;
    case 36:
      if (item == 1) cmd(v, "exportub", {arg(true)});
      if (item == 2) cmd(v, "exportub", {arg(false)});
      if (item == 3) cmd(v, "msgall", {"8", dm, rd});
      if (item == 4) cmd(v, "screenshot");
      break;
    case 37:
      table({"netoptions", "sizeoptions", "netenable"});
      break;
    case 38:
      if (item == 3) cmd(v, "filescancommands", {arg(true)});
      else if (item == 6) cmd(v, "filescancommands", {arg(false)});
      else table({"addfileechos", "removefileechos", "", "filescanreadlist", "filescanreadfile"});
      break;
    case 39:
      if (item == 1) cmd(v, "uniedit", {"3"});
      if (item == 2) cmd(v, "uniedit", {"6"});
      if (item == 3) cmd(v, "editfile", {"FEIERTAG.DAT", "979"});
      if (item == 4) cmd(v, "gebuehroptions");
      return true;
    case 40:
      if (item == 1) cmd(v, "pgp_requestkey");
      if (item == 2) cmd(v, "pgp_importkey", {arg(false)});
      if (item == 3) cmd(v, "pgp_decodemsg", {arg(false)});
      if (item == 4) cmd(v, "pgp_decodemsg", {arg(true)});
      if (item == 6) cmd(v, "pgp_editkey");
      if (item == 7) cmd(v, "pgp_removeid");
      break;
    case 41:
      if (item == 1 || item == 6) {
        // The menu closes and the view's help or macro list opens.
        pushkey(keyesc);
        pushkey(item == 1 ? keyf1 : keyf6);
      }
      if (item == 2) cmd(v, "hilfealt");
      if (item >= 3 && item <= 5) cmd(v, "do_help", {arg(item == 3 ? 2 : item == 4 ? 3 : 13)});
      if (item == 8) cmd(v, "showaboutdialog");
      return true;
    case 42: {
      static constexpr int kPage[5] = {0, 1010, 12, 30100, 11};
      if (item >= 1 && item <= 4) cmd(v, "do_help", {arg(kPage[item])});
      return true;
    }
    default:
      break;
  }
  return false;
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
