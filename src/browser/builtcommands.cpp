// The commands of the menu and the hot keys whose routines exist in the
// units below the browser, installed in the command table by name. The
// others keep their stand-ins until their unit installs them.
#include <utility>

#include "app/config.h"
#include "app/extprog.h"
#include "app/fkeyprog.h"
#include "app/infoboxes.h"
#include "app/startpassword.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/calendar.h"
#include "browser/commands.h"
#include "browser/foreignimport.h"
#include "browser/forms.h"
#include "browser/listexport.h"
#include "browser/listtools.h"
#include "browser/msginfo.h"
#include "browser/reader.h"
#include "browser/refsearch.h"
#include "browser/reorg.h"
#include "browser/replytree.h"
#include "browser/screensaver.h"
#include "browser/search.h"
#include "browser/smallcommands.h"
#include "browser/statistics.h"
#include "browser/sysstats.h"
#include "browser/unsentlist.h"
#include "browser/view.h"
#include "msgbase/bezugrebuild.h"
#include "msgbase/boards.h"
#include "msgbase/bulk.h"
#include "msgbase/control.h"
#include "msgbase/maintenance.h"
#include "msgbase/uudecode.h"
#include "netcall/terminal.h"
#include "ui/helpkeys.h"
#include "ui/helpstack.h"

namespace dunrik {

namespace {

// Only the exact text "true" sets a flag, which is what arg(bool) writes; a missing argument
// counts as false.
bool flag(const CmdArgs& a, std::size_t i) { return i < a.size() && a[i] == "true"; }
// A missing argument gives 0. std::stoi throws on text that does not start with a number, so
// callers should build these arguments with arg(int).
int num(const CmdArgs& a, std::size_t i) { return i < a.size() ? std::stoi(a[i]) : 0; }
std::string text(const CmdArgs& a, std::size_t i) { return i < a.size() ? a[i] : std::string(); }

// A routine without arguments.
BrowserCommand plain(void (*routine)())
{
  // Wraps a routine in the signature of the table and drops the view and the arguments. Only the
  // function pointer is captured, so the command can be copied and kept for as long as the table
  // needs it.
  return [routine](View&, const CmdArgs&) { routine(); };
}

}  // namespace

// Fills the command table and runs none of the commands. The group installers come first, and
// since installing a name again replaces its entry, a line further down would win over a group
// that used the same name. Call it again after resetbrowserhooks(), which empties the table.
void installbuiltcommands()
{
  installreader();
  installsearch();
  installlistcommands();
  installsmallcommands();
  installreplytree();
  installmsginfo();
  installunsentlist();
  installstatistics();
  installreorgcommands();
  installlisttools();
  installbrowsercommand("tamrixinfo", plain(tamrixinfo));
  // The flag is optional: "terminal" without arguments calls terminal(false).
  installbrowsercommand("terminal", [](View&, const CmdArgs& a) { terminal(flag(a, 0)); });
  installbrowsercommand("dosshell", plain(dosshell));
  installbrowsercommand("telnet", plain(telnet));
  // The outside configuration program of the display menu.
  installbrowsercommand("shell", [](View&, const CmdArgs& a) { shell(text(a, 0), num(a, 1), num(a, 2)); });
  // Cancelling and superseding an own message: the one under the cursor.
  for (const auto& entry : {std::pair<const char*, void (*)()>{"cancelmessage", cancelmessage},
                             std::pair<const char*, void (*)()>{"ersetzemessage", ersetzemessage}})
    installbrowsercommand(entry.first, [routine = entry.second](View& v, const CmdArgs&) {
      // Outside a message view, or in an empty list, there is no message to act on, and the
      // command ends without a word.
      if (!v.msgview() || bs.empty) return;
      // The routine takes no arguments and can't be told which message is meant, so the view has
      // to set that up first.
      v.gop();
      routine();
    });
  installbrowsercommand("cfgsave", plain(cfgsave));
  installbrowsercommand("editpassword", plain(editpassword));
  installbrowsercommand("hilfealt", plain(hilfealt));
  // The help page arrives as text and is narrowed to 16 bits, so it must lie within 0..65535.
  installbrowsercommand("do_help", [](View&, const CmdArgs& a) { do_help(static_cast<uint16_t>(num(a, 0))); });
  installbrowsercommand("showaboutdialog", plain(showaboutdialog));
  installbrowsercommand("prog_call", [](View&, const CmdArgs& a) { prog_call(num(a, 0), num(a, 1)); });
  installbrowsercommand("extrakt", [](View&, const CmdArgs& a) {
    // The arguments are narrowed to 8 bits: the first must fit 0..255, the other two -128..127.
    // Negative values such as "-1" come through intact, and arguments left out become 0.
    extrakt(static_cast<uint8_t>(num(a, 0)), static_cast<int8_t>(num(a, 1)), static_cast<int8_t>(num(a, 2)));
  });
  installbrowsercommand("msgall", [](View&, const CmdArgs& a) {
    // The same ranges and defaults hold as for extrakt above.
    msgall(static_cast<uint8_t>(num(a, 0)), static_cast<int8_t>(num(a, 1)), static_cast<int8_t>(num(a, 2)));
  });
  installbrowsercommand("uudecode", plain(uudecode));
  // A receipt for the message under the bar: none in an empty list.
  installbrowsercommand("empfang_bestaetigen", [](View& v, const CmdArgs& a) {
    if (!v.msgview() || bs.empty) return;
    v.gop();
    // Without an argument the routine receives an empty string.
    empfang_bestaetigen(text(a, 0));
  });
  installbrowsercommand("reorgbrettindex", plain(reorgbrettindex));
  installbrowsercommand("bezugneuaufbau", plain(bezugneuaufbau));
  installbrowsercommand("bezugreadmids", plain(bezugreadmids));
  // Called without an argument, this passes false, as does exportub below.
  installbrowsercommand("bd_setzen", [](View&, const CmdArgs& a) { bd_setzen(flag(a, 0)); });
  installbrowsercommand("kalender", plain(kalender));
  installbrowsercommand("screenshot", plain(screenshot));
  installbrowsercommand("memstat", plain(memstat));
  installbrowsercommand("databasestat", plain(databasestat));
  installbrowsercommand("fragstat", plain(fragstat));
  installbrowsercommand("importbrettliste", plain(importbrettliste));
  installbrowsercommand("importuserliste", plain(importuserliste));
  installbrowsercommand("exportub", [](View&, const CmdArgs& a) { exportub(flag(a, 0)); });
  installbrowsercommand("readpuffer", plain(readpuffer));
  installbrowsercommand("readfremdpuffer", plain(readfremdpuffer));
  installbrowsercommand("importyuppiebase", plain(importyuppiebase));
  installbrowsercommand("editfile", [](View&, const CmdArgs& a) {
    // Argument 0 is the file and argument 1 the help page that applies while the editor is open.
    // The push and the pop must stay paired around the call, or the page would remain on the help
    // stack after the editor closes.
    pushhp(static_cast<uint16_t>(num(a, 1)));
    editfile(text(a, 0), false, false, false, 0, false);
    pophp();
  });
}

}  // namespace dunrik
