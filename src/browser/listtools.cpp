// The commands of the board and user list tools and of the automatic-
// message view in the browser's command table.
#include "browser/listtools.h"

#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/forms.h"
#include "browser/view.h"
#include "base/settings.h"
#include "msgbase/viewstate.h"

namespace dunrik {

namespace {

// A missing argument, or one other than exactly "true", counts as false.
bool flag(const CmdArgs& a) { return !a.empty() && a[0] == "true"; }

// Records left the list: it starts again from the top.
void fromtop(View& v)
{
  // Zero leaves the top line without a record, so no deleted record is kept as the starting point.
  bs.disprec[1] = 0;
  v.setp(1);
  v.setall();
  aufbau = true;
}

using AutoCommand = void (*)(DB);

// Wraps an automatic-message command for the command table. With current set, the table is first
// moved to the cursor's row, which run then works on.
void installauto(const char* name, AutoCommand run, bool current)
{
  installbrowsercommand(name, [run, current](View& v, const CmdArgs&) {
    if (current) v.gop();
    // The table is looked up when the command runs, not when it is installed.
    run(bs.dispdat);
    // A requested rebuild with an empty list restarts from the top; without a rebuild, redrawing
    // the cursor line is enough.
    if (aufbau && bs.empty) fromtop(v);
    if (!aufbau) v.redispline();
  });
}

}  // namespace

// Fills the command table. Commands that work on the cursor's record call gop() first, and most
// call setall() afterwards, since the work may have changed the table's settings.
void installlisttools()
{
  installbrowsercommand("multiedit", [](View& v, const CmdArgs& a) {
    multiedit(flag(a));
    v.setall();
  });
  installbrowsercommand("multiloesch", [](View& v, const CmdArgs& a) {
    multiloesch(flag(a));
    // Deleting can remove the record on the top line, hence the restart instead of a plain
    // setall().
    fromtop(v);
  });
  installbrowsercommand("neuer_verteiler", [](View& v, const CmdArgs&) {
    if (newverteiler())
      gochange(v);
    else
      v.setall();
  });
  installbrowsercommand("verteiler_aendern", [](View& v, const CmdArgs&) {
    v.gop();
    modiverteiler();
    v.setall();
    aufbau = true;
  });
  installbrowsercommand("edit_password", [](View& v, const CmdArgs& a) {
    v.gop();
    editpass(flag(a));
    v.setall();
  });
  installbrowsercommand("msgdirect", [](View& v, const CmdArgs&) {
    msgdirect();
    v.setall();
    aufbau = true;
  });
  installbrowsercommand("_alphabrettindex", [](View& v, const CmdArgs&) {
    _alphabrettindex();
    v.setall();
  });
  installbrowsercommand("bretttrennung", [](View& v, const CmdArgs&) {
    bretttrennung();
    v.setall();
  });
  installbrowsercommand("usertrennung", [](View& v, const CmdArgs&) {
    usertrennung();
    v.setall();
  });
  installbrowsercommand("movebretter", [](View&, const CmdArgs&) { movebretter(); });
  installbrowsercommand("moveuser", [](View&, const CmdArgs&) { moveuser(); });
  installbrowsercommand("changepollbox", [](View& v, const CmdArgs&) {
    changepollbox();
    v.setall();
  });
  installauto("_auto_new", auto_new, false);
  installauto("_auto_edit", auto_edit, true);
  installauto("_auto_copy", auto_copy, true);
  installauto("auto_del", auto_del, true);
  installauto("_auto_active", auto_active, true);
  installauto("auto_fileinfo", auto_fileinfo, true);
  // Installed by hand because auto_post returns a bool, which does not fit AutoCommand; the result
  // is dropped.
  installbrowsercommand("_auto_post", [](View& v, const CmdArgs&) {
    v.gop();
    auto_post(bs.dispdat);
    if (!aufbau) v.redispline();
  });
}

// Reads the row the table stands on, so the caller must have positioned bs.dispdat.
std::string autoshowline()
{
  AutoRec ar;
  autoread(bs.dispdat, ar);
  return autoshow(ar, screenwidth);
}

}  // namespace dunrik
