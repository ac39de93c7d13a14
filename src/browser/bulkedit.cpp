// Editing or deleting every marked board or user at once: one property
// chosen from a small menu, one value asked, written into each marked
// record in mark-list order.
#include "app/boxes.h"
#include "app/startchecks.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserstate.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "send/sendforms.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

// Resource holding the menus, titles and most field labels of this unit; kUserForm supplies the
// labels for address book, receipt and address.
constexpr int kMulti = 2715;
constexpr int kUserForm = 2701;

// Shared by the board menu and the user menu, so the entry last used in one is highlighted in the
// other.
int nn = 1;  // the menu entry highlighted when the menu opens

// Width of the dialog for a menu entry. Entries 4 and 6 to 8 ask for different things for users
// and boards, hence the two widths.
int formwidth(int entry, bool user)
{
  switch (entry) {
    case 1:
    case 9: return 49;
    case 4: return user ? 40 : 46;
    case 6:
    case 7:
    case 8: return user ? 46 : 37;
    default: return 37;
  }
}

// What the form edits and the write functions read afterwards. The fields of the mask work
// directly on these members, so the object must stay in place until readmask has returned. One
// menu entry uses only a few of them.
struct Values {
  std::string text;   // comment, server, group name, address, unit
  std::string unit;
  int16_t halten = 0;
  bool yes = false;
  uint8_t adrbuch = 1;
  int8_t prio = 0;
  int32_t gruppe = 0;  // INT_NR of the group the form accepted
};

// Adds the one property that entry stands for to the open dialog. Hold time, board group and the
// board lock start with the value of the record on which d stands, the first marked one; the
// others start blank or with a fixed default.
void addfields(int entry, bool user, Values& v, DB d)
{
  switch (entry) {
    case 1:
      maddstring(3, 2, getres2(kMulti, 5), v.text, 30, 30, "");
      mhnr(user ? 422 : 401);
      break;
    case 2:
      // formstate is shared with other forms, so what an earlier one left there is replaced before
      // testpollbox runs. The server is field 1 and the only field here.
      formstate.pb_netztyp = 0;
      formstate.ntyp_y = 0;
      formstate.brettfld = formstate.userfld = formstate.adrfieldpos = -1;
      formstate.pb_field = 1;
      maddstring(3, 2, getres2(kMulti, 6), v.text, 15, 20, "");
      mhnr(user ? 423 : 410);
      mappcustomsel(boxselproc, false);
      msetvfunc(testpollbox);
      break;
    case 3:
      v.halten = static_cast<int16_t>(dbreadintn(d, user ? ub_haltezeit : bb_haltezeit));
      maddint(3, 2, getres2(kMulti, 9), v.halten, 4, 4, 0, 9999);
      mhnr(user ? 430 : 411);
      if (user) {
        maddtext(21, 2, getres2(kMulti, 8), 0);
      } else {
        // A board's hold time counts either messages or the other unit, and the flag decides which
        // word is shown. writeboard turns the word back into the flag. Users have no such choice,
        // so their unit is plain text.
        v.unit = getres2(kMulti, boardflag(d, BoardFlag::holdmsgs) ? 7 : 8);
        maddstring(23, 2, "", v.unit, 6, 6, "");
        mhnr(411);
        mappsel(true, getres2(kMulti, 7) + "\xF9" + getres2(kMulti, 8));
        mset1func(testhaltetyp);
      }
      break;
    case 4:
      if (user) {
        v.yes = true;
        maddbool(3, 2, getres2(kMulti, 10), v.yes);
      } else {
        const int32_t g = dbreadintn(d, bb_gruppe);
        // The record stores the group's number but the form shows its name. If the number is not
        // found, the field starts empty.
        withtable("GRUPPEN", [&](DB gd) {
          dbseek(gd, 2, dblongstr(g));
          if (dbfound()) v.text = dbreadstr(gd, "name");
        });
        maddstring(3, 2, getres2(kMulti, 11), v.text, 30, 30, "");
        mappcustomsel(gruppenselproc, false);
        mhnr(406);
        // Checking the name also stores the number in v.gruppe, which is what writeboard writes.
        msetvfunc([&v](std::string& s) { return testgruppe(s, v.gruppe); });
      }
      break;
    case 5:
      v.yes = !user;
      maddbool(3, 2, getres2(kMulti, 12), v.yes);
      mhnr(431);
      break;
    case 6:
      if (user) {
        // Starts with the group set for new users, not with that of the marked record.
        v.adrbuch = static_cast<uint8_t>(neuusergruppe);
        maddint(3, 2, getres2(kUserForm, 11), v.adrbuch, 3, 2, 1, 99);
        mhnr(8069);
        select_gruppen();
      } else {
        v.yes = boardflag(d, BoardFlag::locked);
        maddbool(3, 2, getres2(kMulti, 13), v.yes);
        mhnr(432);
      }
      break;
    case 7:
      // The scale of the form is 0..5; multiedit converts it to the stored one before writing.
      maddint(3, 2, getres2(272, 8), v.prio, 2, 2, 0, 5);
      mhnr(8075);
      break;
    case 8:
      maddbool(3, 2, getres2(kUserForm, 10), v.yes);
      mhnr(426);
      break;
    case 9:
      maddstring(3, 2, getres2(kUserForm, 4), v.text, 30, 79, "");
      mhnr(421);
      mappcustomsel(send::picker(seluser), false);
      break;
  }
}

// Writes into the current record of ubase. Distribution lists take the comment, server, group and
// the two yes/no flags of entries 4 and 5, but hold time, priority, receipt and address are
// skipped for them without a message.
void writeuser(int entry, const Values& v)
{
  const bool liste = isdistlist(ubase);
  switch (entry) {
    case 1: dbwritenstr(ubase, ub_kommentar, v.text); break;
    case 2: dbwritenstr(ubase, ub_pollbox, v.text); break;
    case 3:
      if (!liste) dbwritenint(ubase, ub_haltezeit, v.halten);
      break;
    // The form asks the positive question while the record stores the opposite, so "yes" clears
    // the flag. The filter entries for users and boards work the same way.
    case 4: setuserflag(ubase, UserFlag::noibm, !v.yes); break;
    case 5: setuserflag(ubase, UserFlag::nofilter, !v.yes); break;
    case 6: dbwritenint(ubase, ub_adrbuch, v.adrbuch); break;
    case 7:
      if (!liste) {
        // The priority shares the flag byte with other settings, so the byte is read, changed and
        // written back whole.
        uint8_t flags = userflags(ubase);
        setuserprio(flags, v.prio);
        setuserflags(ubase, flags);
      }
      break;
    case 8:
      if (!liste) setuserflag(ubase, UserFlag::receipt, v.yes);
      break;
    case 9:
      // The stored length counts one byte beyond the text: a text of 3 characters is written with
      // 4, an empty one with 0.
      if (!liste)
        dbwritexstr(ubase, "adresse", v.text.empty() ? 0 : static_cast<uint32_t>(v.text.size() + 1), v.text);
      break;
  }
}

// Writes into the current record of bbase. rfc belongs to entry 2 alone and follows from the
// server, so the caller works it out once for all boards.
void writeboard(int entry, const Values& v, bool rfc)
{
  switch (entry) {
    case 1: dbwritenstr(bbase, bb_kommentar, v.text); break;
    case 2:
      dbwritenstr(bbase, bb_pollbox, v.text);
      setboardflag(bbase, BoardFlag::rfc, rfc);
      break;
    case 3:
      dbwritenint(bbase, bb_haltezeit, v.halten);
      setboardflag(bbase, BoardFlag::holdmsgs, stricmp(v.unit, getres2(kMulti, 7)));
      break;
    case 4: {
      const std::string name = dbreadnstr(bbase, bb_brettname);
      // Only boards whose stored name begins with 'A' take a group. Others are named in an error
      // box, without that first letter, and stay as they are while the caller goes on with the
      // next one.
      if (!name.empty() && name[0] == 'A')
        dbwritenint(bbase, bb_gruppe, v.gruppe);
      else
        rfehler1(2707, name.substr(1, 26));
      break;
    }
    case 5: setboardflag(bbase, BoardFlag::nofilter, !v.yes); break;
    case 6: setboardflag(bbase, BoardFlag::locked, v.yes); break;
    default: break;  // the user fields have no board counterpart
  }
}

}  // namespace

// Checks a group name in the form, whatever its case. gruppe changes only when the name is found;
// otherwise an error is shown and false rejects the input.
bool testgruppe(std::string& s, int32_t& gruppe)
{
  bool found = false;
  withtable("GRUPPEN", [&](DB d) {
    dbseek(d, 1, upper437(s));
    found = dbfound();
    if (found) gruppe = dbreadint(d, "INT_NR");
  });
  if (!found) rfehler(2701);
  return found;
}

// Runs menu, form and writing in that order. The form is filled from the first marked record, but
// the value entered goes to all marked ones. A cancelled form writes nothing, and the marks
// survive an edit, so another property can be changed straight after.
void multiedit(bool user)
{
  if (bmarked.empty()) return;
  pushhp(user ? 429 : 409);
  const int pos = minisel(34, (screenlines - 25) / 2 + 10, "", getres2(kMulti, user ? 2 : 1), nn);
  pophp();
  // A negative result still carries an entry number, so the highlight is kept when the menu is
  // left without a choice.
  nn = pos > 0 ? pos : -pos;
  // The board menu has no entries for the user fields: its seventh entry
  // is the deletion.
  const int n = !user && pos == 7 ? 10 : pos;
  if (n == 10) {
    multiloesch(user);
    aufbau = true;
    return;
  }
  if (n < 1 || n > 9) {
    freeres();
    return;
  }
  DB d = user ? ubase : bbase;
  dbgo(d, bmarked.front());
  Values v;
  int32_t x = 0, y = 0;
  boxes::dialog(formwidth(n, user), 3, getreps2(kMulti, user ? 4 : 3, strs(bmarked.size())), x, y);
  addfields(n, user, v, d);
  const auto count = bmarked.size();
  bool brk = false;
  readmask(brk);
  enddialog();
  if (!brk) {
    // The address field opens a user picker while bmarked is in use. Whatever was added to the
    // list meanwhile is cut off, so that only the users marked at the start are changed.
    if (n == 9) bmarked.resize(count);
    // The form's 3 is stored as 0, the value for no priority, and the numbers above it close the
    // gap: 4 becomes 3 and 5 becomes 4, while 0 to 2 stay. This is done once, before the loop, as
    // all records share v.
    if (v.prio == 3)
      v.prio = 0;
    else if (v.prio > 3)
      --v.prio;
    const bool rfc = n == 2 && !user && hasflag(newbrettflags(ntboxnetztyp(v.text)), BoardFlag::rfc);
    for (const int32_t rec : bmarked) {
      dbgo(d, rec);
      if (user)
        writeuser(n, v);
      else
        writeboard(n, v, rfc);
    }
    dbflush(d);
  }
  aufbau = true;
  freeres();
}

// Deletes the marked records after a question whose default is no; declining leaves records and
// marks alone. Distribution lists are passed over silently, and a board or user that still has
// messages is reported and kept.
void multiloesch(bool user)
{
  if (!readjn(getreps(user ? 2717 : 2716, strs(bmarked.size())), false)) return;
  rmessage(105);
  DB d = user ? ubase : bbase;
  for (const int32_t rec : bmarked) {
    dbgo(d, rec);
    if (user && isdistlist(d)) continue;
    const std::string name = dbreadnstr(d, user ? ub_username : bb_brettname);
    // The type letter is part of the key under which the messages are looked up: 'U' for users,
    // the first letter of the stored name for boards, or 'A' if that name is empty.
    const char typ = user ? 'U' : (name.empty() ? 'A' : name[0]);
    if (hasmessages(mbrettd(typ, d))) {
      rfehler1(2708, user ? name.substr(0, 50) : name.substr(1, 50));
      continue;
    }
    dbdelete(d);
  }
  dbflush(d);
  // The marks are record numbers and some of those records are now gone, so the whole list is
  // dropped, including the marks of entries that were kept.
  bmarked.clear();
  closebox();
  aufbau = true;
}

}  // namespace dunrik
