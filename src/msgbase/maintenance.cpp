/*
 * Picks boards and users for form fields, joins two of them by moving messages from one key to the
 * other, and brings a board's stored date and unread flag back in step with its messages. A join
 * takes the old key from the current row, seeks the target for the new key, then lets movemessages
 * rewrite the message rows. The routines talk to each other through the current rows of mbase,
 * bbase and ubase, so the order of seeks and restores matters.
 */
#include "msgbase/maintenance.h"

#include <algorithm>
#include <filesystem>

#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/addresses.h"
#include "msgbase/boarddates.h"
#include "msgbase/boards.h"
#include "msgformat/header.h"
#include "msgbase/upcalls.h"
#include "msgbase/boxnettype.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "base/resets.h"

namespace dunrik {

bool autoe_showscr = false;
bool sel_verteiler = false;
int auto_empfsel_default = 1;

namespace {

std::string up(std::string s)
{
  upstring(s);
  return s;
}

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}


// The choice itself comes back as the current row of ubase or bbase, which auto_empfsel_do reads
// next; the result only tells picked from cancelled.
bool pick(bool user)
{
  mbprogress->savescreen();
  const bool picked = mblists->select(user ? 131 : 127);
  mbprogress->restorescreen();
  return picked;
}

// Moves the messages of board key oldkey to newkey (MSGS index 1), unsent
// ones excepted; each moved row runs each(). Returns the count.
int32_t movemessages(const std::string& oldkey, const std::string& newkey, const std::string& label,
                     const std::function<void()>& each, bool breakable)
{
  KeepIndex keep(mbase);
  int x = 0, y = 0;
  msgbox(32, 3, "", x, y);
  wrt(x + 3, y + 1, label);
  int32_t n = 0;
  bool brk = false;
  dbsetindex(mbase, 1);
  dbseek(mbase, 1, oldkey);
  while (!dbeof(mbase) && dbreadstrn(mbase, mb_brett).substr(0, 5) == oldkey && !brk) {
    // Changing the key moves the row in the index: note the next one first.
    bool last = false;
    // The next row is remembered by record number. Seeking oldkey again instead would keep finding
    // the unsent messages that stay behind under it.
    int32_t next = 0;
    {
      KeepPosition row(mbase);
      dbskip(mbase, 1);
      last = dbeof(mbase) || dbreadstrn(mbase, mb_brett).substr(0, 5) != oldkey;
      next = last ? 0 : dbrecno(mbase);
    }
    if (!(dbreadintn(mbase, mb_unversandt) & 1)) {
      dbwritenstr(mbase, mb_brett, newkey);
      // Runs while the moved row is still current, as neuerempfaenger reads and rewrites the
      // message of the current row.
      if (each) each();
      ++n;
      wrt(x + 25, y + 1, strsn(n, 4));
    }
    // next is 0 here and no record to go to, so the loop must end before dbgo.
    if (last) break;
    dbgo(mbase, next);
    // A break keeps what was moved so far under newkey; the rest stays under oldkey.
    if (breakable) dw_testbrk(brk);
  }
  closebox();
  keep.restore();
  dbflushclose(mbase);
  return n;
}

}  // namespace

void resetmaintenance()
{
  autoe_showscr = false;
  sel_verteiler = false;
  auto_empfsel_default = 1;
}

// --- pickers -------------------------------------------------------------

void auto_empfsel_do(pickrec& cr, bool user)
{
  cr.brk = !pick(user);
  if (cr.brk) return;
  if (user) {
    std::string adr = dbreadxstr(ubase, "adresse");
    if (adr.size() > 80) adr.resize(80);
    if (adr.empty()) adr = dbreadstrn(ubase, ub_username);
    cr.s = vert_name(adr);
    return;
  }
  std::string s = dbreadstrn(bbase, bb_adresse);
  const uint8_t f = boardflags(bbase);
  const std::string name = dbreadstrn(bbase, bb_brettname);
  // A locked board passes only if it has an address and no origin flag. Otherwise the field is
  // emptied, but brk stays false.
  if (hasflag(f, BoardFlag::locked) && (s.empty() || hasflag(f, BoardFlag::origin))) {
    cr.s.clear();
    rfehler(450);
    return;
  }
  if (!s.empty() && !(f & 0x20)) {
    if (s.find('@') != std::string::npos) {
      // The "A" only stands in for the code letter that the last line cuts off: "x@y" becomes
      // "Ax@y" and comes out as "x@y" again.
      s = "A" + s;
    } else {
      const uint8_t nt = ntboxnetztyp(dbreadstrn(bbase, bb_pollbox));
      if (ntiszconnect(nt) || ntisfido(nt) || ntrfc(nt)) s = name;
    }
  } else {
    s = name;
  }
  cr.s = s.empty() ? s : s.substr(1);
}

// The text already in the field picks the list: an "@" anywhere or a leading "[" means users, a
// leading "/" means boards. The "@" is tested first, so "/a@b" opens the users. Other text, or
// none, asks.
void auto_empfsel(pickrec& cr)
{
  bool user = false;
  if (cr.s.find('@') != std::string::npos || (!cr.s.empty() && cr.s[0] == '[')) {
    user = true;
  } else if (!cr.s.empty() && cr.s[0] == '/') {
    user = false;
  } else {
    const int n = mbdialogs->choose(getres2(2721, 1), getres2(2721, 2), auto_empfsel_default);
    if (n == 0) {
      cr.brk = true;
      return;
    }
    user = n == 2;
  }
  auto_empfsel_do(cr, user);
}

// A refused distribution list counts as a cancel, yet cr.s already holds its name by then, so brk
// has to be tested before the text is used.
void seluser(pickrec& cr)
{
  auto_empfsel_do(cr, true);
  if (!cr.brk && !sel_verteiler && isdistlist(ubase)) {
    rfehler(313);
    cr.brk = true;
  }
}

void selbrett(pickrec& cr) { auto_empfsel_do(cr, false); }

// Also covers the board-or-user question, which lies outside the save and restore done in pick.
void scr_auto_empfsel(pickrec& cr)
{
  mbprogress->savescreen();
  auto_empfsel(cr);
  mbprogress->restorescreen();
}

// --- board dates and read state --------------------------------------------

void bd_setzen(bool sig)
{
  const std::string t = getres(320);
  int x = 0, y = 0;
  msgbox(10 + static_cast<int>(t.size()), 5, "", x, y);
  wrt(x + 3, y + 2, t);
  // Five columns before the end of the label: progress is written two columns further on, the
  // closing text from here.
  const int cx = x + 3 + static_cast<int>(t.size()) - 5;
  brettdatumsetzen(true, [cx, y](const std::string& s) { wrt(cx + 2, y + 2, s); });
  wrt(cx, y + 2, getres(321));
  if (sig) signal();
  mbprogress->delay(500);
  closebox();
}

// seekboard makes the board the current row of bbase and leaves it there; a caller that needs its
// old row must keep it.
void rereadbrettdatum(const std::string& brett)
{
  if (brett.empty() || brett[0] == 'U' || !seekboard(brett)) return;
  int32_t date = 0;
  {
    KeepIndex keep(mbase);
    dbsetindex(mbase, 1);
    date = boardnewestdate(brett.substr(0, 5));
  }
  // Compared first, so an unchanged board costs no write and no flush.
  if (dbreadintn(bbase, bb_ldatum) != date) {
    dbwritenint(bbase, bb_ldatum, date);
    dbflush(bbase);
  }
}

void rereadungelesen(const std::string& brett)
{
  if (brett.empty() || brett[0] == 'U' || !seekboard(brett)) return;
  bool unread = false;
  {
    KeepIndex keep(mbase);
    dbsetindex(mbase, 2);
    unread = boardhasunread(brett.substr(0, 5));
  }
  if (boardflag(bbase, BoardFlag::unread) != unread) {
    setboardflag(bbase, BoardFlag::unread, unread);
    dbflush(bbase);
  }
}

bool gelesen() { return dbreadintn(mbase, mb_gelesen) != 0; }

void setungelesen()
{
  // Both recomputations below look through mbase, so the message's row is put back at the end.
  KeepPosition keep(mbase);
  dbwritenint(mbase, mb_gelesen, 0);
  dbflush(mbase);
  const std::string brett = dbreadstrn(mbase, mb_brett);
  rereadbrettdatum(brett);
  rereadungelesen(brett);
}

// --- joining ------------------------------------------------------------------

bool brettverknuepfen(const std::string& target, bool rewrite)
{
  const std::string oldname = dbreadstrn(bbase, bb_brettname);
  std::string name = target;
  brettslash(name);
  std::string empf = name;
  // Under code "1" the recipient is an address: "/NAME/BOX" becomes "NAME@BOX". With no second
  // slash "/NAME" becomes "NAME@", and neuerempfaenger adds the part behind the "@" from each old
  // recipient.
  if (!oldname.empty() && oldname[0] == '1') {
    empf = empf.substr(1);
    const size_t slash = empf.find('/');
    if (slash != std::string::npos)
      empf[slash] = '@';
    else
      empf += '@';
  }
  const std::string oldkey = mbrettd(oldname.empty() ? ' ' : oldname[0], bbase);
  KeepPosition keep(bbase);  // the board's row, once more at the end
  std::string newkey;
  {
    // The new key must be read inside this block, while the target is current; leaving it returns
    // bbase to the source board.
    KeepPosition seek(bbase);
    // The first code that has a board of this name wins, in this order.
    for (char code : {'A', '1', '$'}) {
      dbseek(bbase, 1, up(std::string(1, code) + name));
      if (dbfound()) {
        newkey = mbrettd(code, bbase);
        break;
      }
    }
  }
  if (newkey.empty()) {
    keep.dismiss();
    fehler(getres2(322, 6));
    return false;
  }
  movemessages(oldkey, newkey, getres2(322, 5), rewrite ? std::function<void()>([&] { neuerempfaenger(empf); })
                                                        : std::function<void()>(), true);
  // Both boards changed: the old one may have lost its newest message, the new one may have gained
  // a newer one. These calls move bbase, hence the restore after them.
  rereadbrettdatum(oldkey);
  rereadbrettdatum(newkey);
  keep.restore();
  aufbau = true;
  return true;
}

void bverknuepfen()
{
  const std::string oldname = dbreadstrn(bbase, bb_brettname);
  std::string target;
  bool rewrite = true;
  // The min keeps substr in range for an empty name, where starting at 1 would throw. The code
  // letter is left out of the text shown.
  if (!mblists->boardjoindialog(oldname.substr(std::min<size_t>(1, oldname.size()), 41), target, rewrite) ||
      target.empty())
    return;
  brettverknuepfen(target, rewrite);
}

// Only the keys of the messages change; unlike a board join, the headers keep their recipient. The
// old key and record number are taken before the seek leaves the source row.
bool userverknuepfen(const std::string& target)
{
  const int32_t oldrec = dbrecno(ubase);
  const std::string oldkey = mbrettd('U', ubase);
  KeepPosition keep(ubase);
  dbseek(ubase, 1, up(target));
  const bool found = dbfound();
  if (!found) {
    keep.restore();
    fehler(getres2(323, 4));
    return false;
  }
  if (isdistlist(ubase)) {
    keep.restore();
    rfehler(301);
    return false;
  }
  const int32_t newrec = dbrecno(ubase);
  const std::string newkey = mbrettd('U', ubase);
  // A target in group 0 is put into the default group for new users, even when it turns out to be
  // the source itself.
  if (dbreadintn(ubase, ub_adrbuch) == 0) {
    dbwritenint(ubase, ub_adrbuch, neuusergruppe);
    dbflush(ubase);
  }
  // Joining an entry to itself moves nothing but still returns true.
  if (newrec != oldrec) movemessages(oldkey, newkey, getres2(323, 5), {}, false);
  keep.restore();
  aufbau = true;
  return true;
}

// Refuses a distribution list as the source; userverknuepfen refuses one as the target.
void uverknuepfen()
{
  if (isdistlist(ubase)) {
    rfehler(301);
    return;
  }
  std::string target;
  if (!mblists->userjoindialog(dbreadstrn(ubase, ub_username).substr(0, 41), target) || target.empty())
    return;
  userverknuepfen(target);
}

// --- rewriting the first recipient ----------------------------------------

void neuerempfaenger(const std::string& name)
{
  if (dbreadintn(mbase, mb_msgsize) <= 0) return;
  mbcomposer->pgp_beginsavekey();
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds > 1) {
    // "NAME@" with the old recipient "x@BOX" gives "NAME@BOX"; if the old one has no "@", the name
    // stays as it is.
    std::string empf = name;
    if (!empf.empty() && empf.back() == '@') {
      const std::string old = hd.GetFirstEmpfaenger();
      const size_t at = old.find('@');
      if (at != std::string::npos) empf += old.substr(at + 1);
    }
    hd.SetFistEmpfaenger(empf);
    const std::string tmp = tempfile(temppath);
    if (!tmp.empty()) {
      DosFile f(tmp);
      // The new header goes first, then the stored message from offset hds on, which is everything
      // behind the old header.
      bool ok = f.rewrite(1) && writeheader(hd, f);
      if (ok) ok = xreadf(hds, f);
      f.close();
      // Checked after the close, so that an error in closing also keeps xwrite from running.
      ok = ioresult() == 0 && ok;
      // A failed copy leaves the stored message as it was.
      if (ok) {
        closeablage();
        xwrite(tmp);
      }
      std::error_code ec;
      // Removed after success and failure alike; with ec given, a failed removal does not throw.
      std::filesystem::remove(dospath(tmp), ec);
    }
  }
  mbcomposer->pgp_endsavekey();
}

namespace {

const ResetRegistration registeredreset{"msgbase/maintenance", resetmaintenance};

}  // namespace

}  // namespace dunrik
