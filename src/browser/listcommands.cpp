// The commands of the board list and the user lists that create, change
// and delete boards, users and distribution lists, change a user's
// address-book group and jump between the groups: which record each works
// on, what it refuses, and how the list is redrawn afterwards.
#include "app/boxes.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/forms.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "send/copylist.h"
#include "send/forward.h"
#include "ui/buttons.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

constexpr int kDeleteList = 418;
constexpr int kJumpGroup = 480;

void deleted(View& v)
{
  if (v.p() == 1) bs.disprec[1] = 0;
  aufbau = true;
  bs.xaufbau = true;
}

void loeschbrett(View& v)
{
  v.gop();
  const std::string name = dbreadnstr(bbase, bb_brettname);
  // A board that still has messages is refused. An empty name has no first character to read, so
  // 'A' stands in for the type letter.
  if (hasmessages(mbrettd(name.empty() ? 'A' : name[0], bbase))) {
    rfehler(419);
    return;
  }
  dbdelete(bbase);
  dbflush(bbase);
  deleted(v);
}

// Deletes whatever record ubase stands on. Callers must have positioned the table and made their
// checks first.
void udelete(View& v)
{
  dbdelete(ubase);
  dbflush(ubase);
  deleted(v);
}

void loeschuser(View& v)
{
  v.gop();
  if (hasmessages(mbrettd('U', ubase))) {
    rfehler(416);
    return;
  }
  udelete(v);
}

void verteiler_loeschen(View& v)
{
  v.gop();
  // The name is needed both for the question and for del_verteiler, so it is read while the record
  // still exists. Answering no leaves list and record unchanged.
  const std::string n = vert_name(dbreadnstr(ubase, ub_username));
  if (!readjn(getreps(kDeleteList, n), true)) return;
  send::del_verteiler(n);
  udelete(v);
}

void edverteiler(View& v)
{
  v.gop();
  // Remembered because editing may move ubase; without the dbgo below the count could land in
  // another user's record. For a distribution list the hold-time field carries this count.
  const int32_t rec = dbrecno(ubase);
  const std::string n = vert_name(dbreadnstr(ubase, ub_username));
  bool brk = false;
  const int16_t count = send::edit_verteiler(n, brk);
  if (!brk) {
    dbgo(ubase, rec);
    dbwritenint(ubase, ub_haltezeit, count);
    dbflush(ubase);
  }
  // Also runs after a cancelled edit, where only the write to the record is skipped.
  v.setall();
  aufbau = true;
  bs.xaufbau = true;
}

void change_adressbuch(View& v)
{
  v.gop();
  int a = dbreadintn(ubase, ub_adrbuch);
  // Only leaving the address book is refused while messages exist; entering it is possible at any
  // time.
  if (a != 0 && hasmessages(mbrettd('U', ubase))) {
    rfehler(416);
    return;
  }
  a = a != 0 ? 0 : neuusergruppe;
  dbwritenint(ubase, ub_adrbuch, a);
  dbflush(ubase);
  if ((a == 0 && v.p() == 1) || v.p() == v.gl()) {
    // A user taken out of the book at the top may drop out of the list, so the redraw starts from
    // the record of the second line.
    if (v.p() == 1) bs.disprec[1] = bs.disprec[2];
    aufbau = true;
  }
  v.redispline();
}

// Puts the user list on the first user of group g or later; false when
// there is none.
bool seekgroup(View& v, int g)
{
  dbseek(ubase, usersortbox ? 4 : 2, std::string(1, static_cast<char>(g)));
  const bool found = !dbeof(ubase) && !dbbof(ubase);
  // The record number is taken before setall and restored after it, so the position found does not
  // depend on what setall does to the table.
  const int32_t rec = found ? dbrecno(ubase) : 0;
  v.setall();
  if (found) dbgo(ubase, rec);
  return found;
}

void next_adrbuch(View& v)
{
  v.gop();
  // With groups 1, 3 and 7 and the cursor in group 3, the search for 4 ends in group 7. After the
  // last group the list goes back to its start.
  const int g = dbreadintn(ubase, ub_adrbuch) + 1;
  if (!seekgroup(v, g)) v.gostart();
  bs.disprec[1] = dbeof(bs.dispdat) ? 0 : dbrecno(bs.dispdat);
  v.setp(1);
  aufbau = true;
}

void jump_adressbuch(View& v)
{
  uint8_t g = bs.adrbtop;
  int32_t x = 0, y = 0;
  const std::string label = getres2(kJumpGroup, 1);
  boxes::dialog(static_cast<int32_t>(label.size()) + 9, 1, "", x, y);
  maddint(3, 1, label, g, 3, 2, bs.adrbtop, 99);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  // Unlike next_adrbuch, a number above the last group does not wrap: it beeps and leaves first
  // line and cursor as they were.
  if (!seekgroup(v, g)) {
    errsound();
    return;
  }
  bs.disprec[1] = dbrecno(ubase);
  v.setp(1);
  aufbau = true;
}

}  // namespace

// Brings the list onto a newly created record with some context above it. The record number is
// kept across closing and setall, and d is fetched again because the old handle may no longer be
// the right one.
void gochange(View& v)
{
  DB d = bs.dispdat;
  const int32_t rec = dbrecno(d);
  bs.disprec[1] = rec;
  v.setp(1);
  dbflushclose(d);
  v.setall();
  d = bs.dispdat;
  dbgo(d, rec);
  for (int i = 0; i < 9; ++i) {
    dbskip(d, -1);
    if (dbbof(d) || dbeof(d) || v.wrongline()) break;
    bs.disprec[1] = dbrecno(d);
    v.setp(v.p() + 1);
  }
  aufbau = true;
}

void installlistcommands()
{
  installbrowsercommand("neues_brett", [](View& v, const CmdArgs&) {
    if (newbrett())
      gochange(v);
    else
      v.setall();
  });
  // An edited board stays where it is in the list, so only its own line is redrawn.
  installbrowsercommand("brett_aendern", [](View& v, const CmdArgs&) {
    v.gop();
    if (modibrett()) v.redispline();
  });
  installbrowsercommand("brett_aendern2", [](View& v, const CmdArgs&) {
    v.gop();
    if (modibrett2()) v.redispline();
  });
  installbrowsercommand("loeschbrett", [](View& v, const CmdArgs&) { loeschbrett(v); });
  installbrowsercommand("_verknuepfen", [](View& v, const CmdArgs& a) {
    v.gop();
    // The first argument selects the table: "true" joins boards, anything else, or none, joins
    // users.
    if (!a.empty() && a[0] == "true")
      bverknuepfen();
    else
      uverknuepfen();
    v.setall();
    aufbau = true;
  });
  installbrowsercommand("neuer_user", [](View& v, const CmdArgs&) {
    if (newuser())
      gochange(v);
    else
      v.setall();
  });
  installbrowsercommand("user_aendern", [](View& v, const CmdArgs& a) {
    const bool msgbrett = !a.empty() && a[0] == "true";
    v.gop();
    if (modiuser(msgbrett)) v.redispline();
    // Runs whether or not the form was confirmed, so the list is rebuilt after a cancelled edit
    // too.
    v.setall();
    aufbau = true;
  });
  installbrowsercommand("loeschuser", [](View& v, const CmdArgs&) { loeschuser(v); });
  installbrowsercommand("verteiler_loeschen", [](View& v, const CmdArgs&) { verteiler_loeschen(v); });
  installbrowsercommand("edverteiler", [](View& v, const CmdArgs&) { edverteiler(v); });
  installbrowsercommand("change_adressbuch", [](View& v, const CmdArgs&) { change_adressbuch(v); });
  installbrowsercommand("next_adrbuch", [](View& v, const CmdArgs&) { next_adrbuch(v); });
  installbrowsercommand("jump_adressbuch", [](View& v, const CmdArgs&) { jump_adressbuch(v); });
}

}  // namespace dunrik
