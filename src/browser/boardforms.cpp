// The board form: a new board, editing a board (renaming it rewrites the
// first recipient of its messages), and the small form of a board's
// substitute address and lock, with the procedures of their fields.
#include <algorithm>

#include "app/boxes.h"
#include "base/uihooks.h"
#include "app/boxpar.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/language.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/forms.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgformat/nettype.h"
#include "send/sendforms.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Creates and edits boards through masks and stores the result in bbase. editbrett builds and
// reads the form for both cases but writes no board: newbrett and modibrett pass in the values,
// then check and store what comes back. The field procedures learn the board's box from formstate,
// which editbrett fills before the mask runs. modibrett2 has a smaller form of its own. Its
// substitute address shares the field bb_adresse with the origin of the big form, and
// BoardFlag::origin tells which of the two is stored there.
constexpr int kBoardForm = 2708;
constexpr int kAtWarning = 2707;
constexpr int kNoServer = 2711;
constexpr int kUnknownServer = 2712;
constexpr int kRewrite = 2713;
constexpr int kRewriting = 2714;
constexpr int kLockForm = 2735;
constexpr uint8_t kFido = 30;

// The explanation area of one run of the lock form.
struct LockFormText {
  int32_t x = 0, y = 0;
  int shown = -1;           // the explanation on the screen (-1: none yet)
  int32_t lockfield = 2;    // the lock switch
};

bool rfcnet(uint8_t nt) { return newbrettflags(nt) != 0; }

}  // namespace

// --- field procedures ------------------------------------------------------------

bool brettaffe(std::string& s)
{
  if (s.find('@') == std::string::npos) return true;
  int32_t x = 0, y = 0;
  msgbox(53, 8, _fehler_, x, y);
  for (int i = 1; i <= 4; ++i) wrt(x + 3, y + 1 + i, getres2(kAtWarning, i));
  errsound();
  wkey(60, false);
  closebox();
  return false;
}

// Completes a name that lacks its leading slash. For a box of type kFido and a name with no slash
// at all, the box's magicbrett goes in front; otherwise a single slash does, so "de/test" becomes
// "/de/test". An empty name stays empty.
void setbrett(std::string& s)
{
  if (!s.empty() && s[0] != '/') {
    if (formstate.pb_netztyp == kFido && s.find('/') == std::string::npos) {
      readboxpar(0, formstate.pbox);
      s = boxpar->magicbrett + s;
    } else {
      s = "/" + s;
    }
  }
  // The cut follows the prefix, which can push a name that filled the field past its 79
  // characters.
  if (s.size() > 79) s.resize(79);
}

bool testhaltetyp(std::string& s)
{
  // One typed letter grows into the whole unit word. After a backspace it does not, or deleting
  // down to one letter would fill the field again at once.
  if (s.size() == 1 && lastkey != keybs) {
    const std::string days = getres2(kBoardForm, 1), msgs = getres2(kBoardForm, 2);
    const char c = upcase437(s[0]);
    if (!days.empty() && c == upcase437(days[0]))
      s = days;
    else if (!msgs.empty() && c == upcase437(msgs[0]))
      s = msgs;
    // Only an expanded word is longer than one character here; the queued End key takes the cursor
    // behind it.
    if (s.size() > 1) _keyboard(keyend);
  }
  return true;
}

// --- the board form ---------------------------------------------------------------

void editbrett(std::string& brett, std::string& komm, std::string& box, std::string& origin, int32_t& gruppe,
               int16_t& halten, uint8_t& flags, bool edit, bool& brk)
{
  std::string grname;
  // The board stores the group's number, the form shows its name. An unknown number falls back to
  // the first row of the table, and an empty table leaves the name empty.
  withtable("GRUPPEN", [&](DB d) {
    dbseek(d, 2, dblongstr(gruppe));
    if (!dbfound()) dbgotop(d);
    if (!dbeof(d)) grname = dbreadstr(d, "name");
  });
  // Only an existing board whose name begins with '$' goes without the group field; parxx still
  // opens the box field for it.
  const bool askloc = !(edit && !brett.empty() && brett[0] == '$');
  const bool trenn = brett.compare(0, 3, "$/T") == 0;
  bool filter = !hasflag(flags, BoardFlag::nofilter);
  // setbrett reads both values while the mask runs, so they must be set before the fields are.
  formstate.pb_netztyp = ntboxnetztyp(box);
  formstate.pbox = box;
  const bool isfido = formstate.pb_netztyp == kFido && (brett.empty() || brett[0] != '$');
  const char typ = edit && !brett.empty() ? brett[0] : ' ';
  const bool loc = askloc || parxx;
  // The height follows the last row in use: with a box field the rows start at p = 2, so the
  // origin of a Fido board stands in row 12 of a form 13 high.
  const int32_t height = loc ? (isfido ? 13 : 11) : trenn ? 5 : isfido ? 9 : 7;
  int32_t x = 0, y = 0;
  boxes::dialog(57, height, getres2(kBoardForm, edit ? 3 : 4), x, y);
  formstate.userfld = -1;
  formstate.adrfieldpos = -1;
  formstate.brettfld = -1;
  formstate.pb_field = 0;
  formstate.ntyp_y = 0;
  // The first character of a stored name is its type and is not shown: "A/de/test" is edited as
  // "/de/test". A new board has no type letter yet.
  std::string name = edit && !brett.empty() ? brett.substr(1) : brett;
  std::string unit = getres2(kBoardForm, hasflag(flags, BoardFlag::holdmsgs) ? 2 : 1);
  const bool nameeditable = !edit || typ == 'A';
  if (trenn) {
    maddtext(3, 2, getres2(kBoardForm, 7), 0);
    maddtext(14, 2, getres2(kBoardForm, 8), col.coldiahigh);
    maddstring(3, 4, getres2(kBoardForm, 9), komm, 30, 30, "");
    mhnr(401);
  } else {
    // With the box field in row 2 all others move down by two. The counter gives formstate the
    // field numbers: box 1, name 2.
    const int32_t p = loc ? 2 : 0;
    int32_t fields = 0;
    if (loc) {
      maddstring(3, 2, getres2(kBoardForm, 5), box, 15, 20, "");
      mhnr(402);
      mappcustomsel(boxselproc, false);
      mset0proc(pb_wrntyp);
      msetvfunc(testpollbox);
      maddtext(36, 2, getres2(kBoardForm, 6), 0);
      formstate.pb_field = ++fields;
      formstate.ntyp_x = x;
      formstate.ntyp_y = y + 1;
    }
    if (nameeditable) {
      maddstring(3, p + 2, getres2(kBoardForm, 7) + " ", name, 40, 79, "");
      mhnr(400);
      msetvfunc([](std::string& s) {
        if (!trim(s).empty()) return true;
        errsound();
        return false;
      });
      mset1func(brettaffe);
      mset3proc(setbrett);
      formstate.brettfld = ++fields;
      set_ubrett();
    } else {
      maddtext(3, p + 2, getres2(kBoardForm, 7), 0);
      maddtext(14, p + 2, name, col.coldiahigh);
    }
    maddstring(3, p + 4, getres2(kBoardForm, 9), komm, 30, 30, "");
    mhnr(401);
    maddint(3, p + 6, getres2(kBoardForm, 10), halten, 4, 4, 0, 9999);
    mhnr(403);
    maddstring(22, p + 6, "", unit, 6, 6, "");
    mappsel(true, getres2(kBoardForm, 1) + "\xF9" + getres2(kBoardForm, 2));
    mset1func(testhaltetyp);
    // Where this switch is not offered, filter keeps the value taken from the flags, so writing it
    // back below changes nothing.
    if (edit && typ == 'A') {
      maddbool(37, p + 6, getres2(kBoardForm, 11), filter);
      mhnr(405);
    }
    if (askloc) {
      maddcustomsel(3, p + 8, getres2(kBoardForm, 12), grname, 30, gruppenselproc);
      mhnr(406);
    }
    if (isfido) {
      maddstring(3, p + 10, getres2(kBoardForm, 13), origin, 40, 54, range(32, 126));
      mhnr(407);
    }
  }
  readmask(brk);
  enddialog();
  freeres();
  // After a break, gruppe, flags and brett still have the caller's values; the mask worked on
  // grname, unit, filter and name instead.
  if (brk) return;
  withtable("GRUPPEN", [&](DB d) {
    // The way back from name to number; if the name is not found, gruppe stays as it was.
    dbseek(d, 1, upper437(grname));
    if (dbfound()) gruppe = dbreadint(d, "INT_NR");
  });
  if (!trenn) {
    setflag(flags, BoardFlag::nofilter, !filter);
    // stricmp is true for equal texts here, unlike the C function of that name that returns 0. So
    // a unit other than the first word sets holdmsgs.
    setflag(flags, BoardFlag::holdmsgs, !stricmp(unit, getres2(kBoardForm, 1)));
    setflag(flags, BoardFlag::origin, !origin.empty());
  }
  // The name goes back without its type letter; newbrett and modibrett put the "A" in front again.
  if (nameeditable && !trenn) brett = name;
}

bool newbrett()
{
  std::string brett, komm, origin, box = defaultbox;
  int32_t gruppe = netzgruppe;
  int16_t halten = stdhaltezeit;
  uint8_t flags = 0;
  bool brk = false;
  editbrett(brett, komm, box, origin, gruppe, halten, flags, false, brk);
  if (brk) return false;
  // A name already in use ends the call before anything is written.
  if (seekboardname("A" + brett)) {
    rfehler(2706);
    return false;
  }
  // An empty box and an unknown one each get their own question, and a no to either gives up the
  // new board. A known box passes unasked.
  if (trim(box).empty() ? !readjn(getres(kNoServer), true) : !isbox(box) && !readjn(getres(kUnknownServer), false))
    return false;
  setflag(flags, BoardFlag::rfc, hasflag(newbrettflags(ntboxnetztyp(box)), BoardFlag::rfc));
  addnewbrett("A" + brett, komm, box, halten, gruppe, flags);
  // Relies on addnewbrett leaving bbase on the row it has just added.
  if (!origin.empty()) dbwritenstr(bbase, bb_adresse, origin);
  dbflush(bbase);
  setbrettindex();
  return true;
}

namespace {

// Whether the newest message of board key mkey (not counting those that
// wait for resubmission) is unsent.
bool newestunsent(const std::string& mkey)
{
  const uint16_t ix = dbgetindex(mbase);
  const int32_t rec = dbrecno(mbase);
  // "\xFF" sorts behind whatever follows the board key in the index, so the seek lands just past
  // the board's last message and one step back reaches it. If nothing follows, the end of the
  // table serves instead.
  dbseek(mbase, 1, mkey + "\xFF");
  if (dbeof(mbase))
    dbgoend(mbase);
  else
    dbskip(mbase, -1);
  // Bit 8 marks messages waiting for resubmission; they are passed over backwards until another
  // message or another board turns up.
  while (!dbbof(mbase) && !dbeof(mbase) && dbreadnstr(mbase, mb_brett) == mkey &&
         (dbreadintn(mbase, mb_unversandt) & 8))
    dbskip(mbase, -1);
  const bool unsent = !dbbof(mbase) && !dbeof(mbase) && dbreadnstr(mbase, mb_brett) == mkey &&
                      (dbreadintn(mbase, mb_unversandt) & 1);
  dbsetindex(mbase, ix);
  if (rec > 0 && !dbeof(mbase)) dbgo(mbase, rec);
  return unsent;
}

// Every message of the board gets the new name as first recipient. The
// board row carries the new name already (written and flushed first), and
// messages belong to their board by its key, not by this name; each
// header is replaced as a whole by the store (the old text stays in force
// until the new one is complete), so a stop in the middle leaves every
// message whole, under the old or the new recipient.
void rewriterecipients(const std::string& mkey, const std::string& name)
{
  int32_t x = 0, y = 0;
  msgbox(32, 3, "", x, y);
  wrt(x + 2, y + 1, getres(kRewriting));
  const uint16_t ix = dbgetindex(mbase);
  dbseek(mbase, 1, mkey);
  int32_t n = 0;
  // The walk ends at the first row with another key. neuerempfaenger must leave mbase on the
  // message it rewrote, since dbnext goes on from there.
  while (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == mkey) {
    neuerempfaenger(name);
    wrt(x + 24, y + 1, strsn(++n, 4));
    dbnext(mbase);
  }
  dbsetindex(mbase, ix);
  closebox();
}

}  // namespace

// The seek may stop at the next higher key, so the key found is compared again. Takes the key made
// by mbrettd, not the board name. The index order is restored, but the position in mbase is not.
bool hasmessages(const std::string& key)
{
  const uint16_t ix = dbgetindex(mbase);
  dbseek(mbase, 1, key);
  const bool has = !dbeof(mbase) && dbreadnstr(mbase, mb_brett) == key;
  dbsetindex(mbase, ix);
  return has;
}

bool modibrett()
{
  // The form and seekboardname can move bbase, so the record number is kept to return to this row
  // before each write.
  const int32_t rec = dbrecno(bbase);
  const std::string stored = dbreadnstr(bbase, bb_brettname);
  std::string brett = stored;
  std::string komm = dbreadnstr(bbase, bb_kommentar);
  std::string box = dbreadnstr(bbase, bb_pollbox);
  auto halten = static_cast<int16_t>(dbreadintn(bbase, bb_haltezeit));
  uint8_t flags = boardflags(bbase);
  int32_t gruppe = dbreadintn(bbase, bb_gruppe);
  // Without the origin flag, bb_adresse may hold a substitute address, which must not appear as an
  // origin.
  std::string origin = hasflag(flags, BoardFlag::origin) ? dbreadnstr(bbase, bb_adresse) : std::string();
  const std::string oldorigin = origin;
  const std::string mkey = mbrettd(stored.empty() ? 'A' : stored[0], bbase);
  bool brk = false;
  editbrett(brett, komm, box, origin, gruppe, halten, flags, true, brk);
  dbgo(bbase, rec);
  if (brk) return false;
  dbwritenstr(bbase, bb_kommentar, komm);
  dbwritenstr(bbase, bb_pollbox, box);
  dbwritenint(bbase, bb_haltezeit, halten);
  setflag(flags, BoardFlag::rfc, rfcnet(ntboxnetztyp(box)));
  setboardflags(bbase, flags);
  dbwritenint(bbase, bb_gruppe, gruppe);
  // An origin that was emptied has to be cleared in the row too. If there was none before and none
  // now, the field is left alone, as it may hold the substitute address.
  if (!origin.empty() || !oldorigin.empty()) dbwritenstr(bbase, bb_adresse, origin);
  std::string name = brett;
  // Only an editable name comes back without its type letter and starts with '/'. Other boards
  // return their full stored name, so they never count as renamed.
  if (!name.empty() && name[0] == '/') name = "A" + name;
  bool renamed = false;
  // A change of case alone is not a rename: the new spelling is stored without the checks and
  // without touching the messages.
  if (!stricmp(name, stored)) {
    const uint16_t ix = dbgetindex(bbase);
    dbflush(bbase);
    // Finding the board's own row does not make the name taken. The seek changes order and
    // position, so both are put back.
    const bool taken = seekboardname(name) && dbrecno(bbase) != rec;
    dbsetindex(bbase, ix);
    dbgo(bbase, rec);
    if (taken) {
      rfehler(2714);
      // Only the name falls back to the old one; the other fields written above keep their new
      // values.
      name = stored;
    } else if (newestunsent(mkey)) {
      rfehler(2711);
      name = stored;
    } else {
      renamed = true;
    }
  }
  dbwritenstr(bbase, bb_brettname, name);
  dbflush(bbase);
  // Asked only once the new name is flushed; the recipient is the name without its type letter.
  if (renamed && hasmessages(mkey) && readjn(getres(kRewrite), true)) rewriterecipients(mkey, name.substr(1));
  dbflushclose(bbase);
  dbgo(bbase, rec);
  return true;
}

// --- substitute address and lock ----------------------------------------------------

namespace {

// Shows the explanation that fits the substitute address and the lock
// switch of the form in front (s: the text of the field being edited).
void mbshowtext(LockFormText& area, const std::string& s)
{
  // For the field being edited the current text is s; the other field is read from the mask.
  const bool infield1 = fieldpos() == 1;
  const std::string subst = trim(infield1 ? s : getfield(1));
  const std::string lock = fieldpos() == area.lockfield ? s : getfield(area.lockfield);
  const bool locked = !lock.empty() && !yesno.empty() && upcase437(lock[0]) == upcase437(yesno[0]);
  int state = 0;
  if (subst.empty())
    state = locked ? 2 : 1;
  else if (locked)
    state = 3;
  else
    state = ntfollowup(formstate.pb_netztyp) ? 5 : 4;
  // Redrawn only when the case changes. State 3, for example, uses the texts 30 to 32, and each
  // line is padded to the full width to wipe out a longer one before it.
  if (state != area.shown) {
    area.shown = state;
    const int w = ival(getres2(kLockForm, 0)) - 3;
    attrtxt(col.coldialog);
    for (int i = 0; i <= 2; ++i) {
      std::string line = getres2(kLockForm, state * 10 + i);
      line.resize(static_cast<std::size_t>(std::max(0, w)), ' ');
      wrt(area.x, area.y + i, line);
    }
  }
}

}  // namespace

void mbsetvertreter(std::string& s)
{
  // Text without '@' is taken as a board name and gets its slash; an address stays as typed.
  if (!s.empty() && s.find('@') == std::string::npos && s[0] != '/') s = "/" + s;
}

bool testnoverteiler(std::string& s)
{
  const std::string t = trim(s);
  // Refuses a name in square brackets, even the bare "[]"; a lone "[" passes.
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    rfehler(313);
    return false;
  }
  return true;
}

bool modibrett2()
{
  const std::string name = dbreadnstr(bbase, bb_brettname);
  // Characters below 'A', such as '$' and the digits, are refused as a first letter.
  if (name.empty() || name[0] < 'A') {
    rfehler(2712);
    return false;
  }
  const int32_t rec = dbrecno(bbase);
  const int32_t w = ival(getres2(kLockForm, 0));
  int32_t x = 0, y = 0;
  diabox(w + 2, 11, getres2(kLockForm, 1), x, y);
  attrtxt(col.coldiarahmen);
  // The divider in row 6 parts the mask in rows 1 to 5 from the explanation, which takes rows 7 to
  // 9.
  wrt(x, y + 6, "\xC3" + std::string(static_cast<std::size_t>(w), '\xC4') + "\xB4");
  openmask(x + 1, x + w, y + 1, y + 5, false);
  masksetfninfo(x + w - 7, y + 10, " [F2] ", '\xC4');
  LockFormText area;
  area.x = x + 3;
  area.y = y + 7;
  // Used as a check that never refuses, just to refresh the explanation. It holds area by
  // reference, so area must live until readmask returns.
  const auto showtext = [&area](std::string& s) {
    mbshowtext(area, s);
    return true;
  };
  uint8_t flags = boardflags(bbase);
  std::string subst = hasflag(flags, BoardFlag::origin) ? std::string() : dbreadnstr(bbase, bb_adresse);
  bool lock = hasflag(flags, BoardFlag::locked);
  formstate.pb_netztyp = ntboxnetztyp(dbreadnstr(bbase, bb_pollbox));
  maddstring(3, 2, getres2(kLockForm, 2), subst, 36, 79, "");
  mhnr(860);
  mappcustomsel(send::picker(auto_empfsel), false);
  msetvfunc(testnoverteiler);
  mset1func(showtext);
  msetprocs([&area](std::string& s) { mbshowtext(area, s); }, mbsetvertreter);
  maddbool(3, 4, getres2(kLockForm, 3), lock);
  mset1func(showtext);
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  dbgo(bbase, rec);
  if (brk) return false;
  subst = trim(subst);
  // On an unlocked board of a net with ntfollowup, an address with '@' is dropped; a board name is
  // kept.
  if (!lock && ntfollowup(formstate.pb_netztyp) && subst.find('@') != std::string::npos) subst.clear();
  setflag(flags, BoardFlag::locked, lock);
  // A new address replaces an origin and clears its flag. An empty one clears the field only if no
  // origin is stored there, so an existing origin survives.
  if (!subst.empty()) {
    dbwritenstr(bbase, bb_adresse, subst);
    setflag(flags, BoardFlag::origin, false);
  } else if (!hasflag(flags, BoardFlag::origin)) {
    dbwritenstr(bbase, bb_adresse, "");
  }
  setboardflags(bbase, flags);
  dbflushclose(bbase);
  dbgo(bbase, rec);
  return true;
}

}  // namespace dunrik
