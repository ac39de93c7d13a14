// The user form and what is built on it: a new user, editing a user (from
// the user lists or from a message), and the field procedures the user,
// board and recipient forms share: the server field with its net type,
// the case rules of the net type, completing and testing addresses.
#include <algorithm>

#include "app/boxes.h"
#include "base/uihooks.h"
#include "app/colours.h"
#include "app/filehelpers.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/forms.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "base/resets.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "msgformat/addresstext.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "send/sendforms.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

// Runs the mask in which users are created and edited, and supplies the callbacks its fields call.
// newuser and modiuser load the values, edituser shows the mask and changes them in place, and
// writeuser stores them into the current USER row, so that row must be set first. The callbacks
// share formstate: the server field's test puts server and net type there, and the address fields
// complete and check their input by them. edituser therefore has to fill formstate before readmask
// runs.
BrowserFormState formstate;

namespace {
// A reset replaces the whole state, so no field number or net type of an earlier form survives.
const ResetRegistration registeredreset{"browser/forms", [] { formstate = BrowserFormState{}; }};

constexpr int kUserForm = 2701;
constexpr int kNewUser = 2702;
constexpr int kCreateUser = 2709;
constexpr int kEditUser = 2710;
constexpr int kLeaveBook = 2738;
constexpr int kSeparatorTexts = 2708;

// A recipient naming a user after this prefix.
const std::string kToId("/\0\0\x08\x08TO:", 8);

// The name starts with a zero byte, hence the explicit length; a plain literal would give an empty
// prefix. Such rows get the short form in edituser.
bool separatorname(const std::string& s) { return s.size() >= 4 && s.compare(0, 4, std::string("\0$/T", 4)) == 0; }

// The stored form of Adresse: empty when it equals the name.
void writeadresse(const std::string& user, const std::string& adresse)
{
  // modiuser does the reverse and offers the user name when the stored address is empty.
  const std::string a = stricmp(adresse, user) ? std::string() : adresse;
  // The size passed is one more than the text length, "a@b" giving 4, and 0 for an empty address.
  dbwritexstr(ubase, "adresse", a.empty() ? 0 : static_cast<uint32_t>(a.size() + 1), a);
}

// The fields of the user form into the current USER row.
void writeuser(const std::string& user, const std::string& adresse, const std::string& komm,
               const std::string& box, int16_t halten, uint8_t flags, uint8_t adr)
{
  writeadresse(user, adresse);
  dbwritenstr(ubase, ub_kommentar, komm);
  dbwritenstr(ubase, ub_pollbox, box);
  dbwritenint(ubase, ub_haltezeit, halten);
  setuserflags(ubase, flags);
  dbwritenint(ubase, ub_adrbuch, adr);
}

}  // namespace

// --- the server field ------------------------------------------------------------

void pb_wrntyp(std::string&)
{
  // Without a row for the net type nothing is drawn.
  if (formstate.ntyp_y <= 0) return;
  std::string name = ntname(formstate.pb_netztyp);
  // The fixed width of 12 lets a short name wipe out a longer one drawn before.
  name.resize(12, ' ');
  attrtxt(col.coldiahigh);
  wrt(formstate.ntyp_x + 35 + static_cast<int32_t>(getres2(kUserForm, 2).size()), formstate.ntyp_y, name);
}

void set_ubrett()
{
  // A field number of 0 or less means the form lacks that field; edituser sets -1 for this. An
  // empty rule lifts the restriction left by the previous server's net type.
  if (formstate.brettfld > 0)
    set_chml(formstate.brettfld, ntgrossbrett(formstate.pb_netztyp) ? ">" : ntkleinbrett(formstate.pb_netztyp) ? "<" : "");
  const std::string u = ntgrossuser(formstate.pb_netztyp) ? ">" : "";
  if (formstate.userfld > 0) set_chml(formstate.userfld, u);
  if (formstate.adrfieldpos > 0) set_chml(formstate.adrfieldpos, u);
}

bool seekformbox(std::string& s)
{
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    std::string box = trim(s);
    seekleftbox(d, box);
    // The seek can stop on a row that merely follows the text, so the name found must begin with
    // what was typed. A beginning is enough: s is then completed to the full server name. The
    // return leaves the lambda only, with found still false and formstate untouched.
    if (box.empty() || dbeof(d) || !startswithnocase(dbreadstr(d, "boxname"), trim(s))) return;
    found = true;
    formstate.pb_netztyp = static_cast<uint8_t>(dbreadint(d, "netztyp"));
    s = dbreadstr(d, "boxname");
    formstate.pbox = s;
  });
  return found;
}

bool testpollbox(std::string& s)
{
  formstate.pbox = s;
  // The board view accepts an empty server; the net type chosen before then stays in force.
  if (aktdispmode == kViewBoards && trim(s).empty()) return true;
  if (!seekformbox(s)) {
    rfehler(2702);
    return false;
  }
  pb_wrntyp(s);
  // Must follow seekformbox, which sets the net type these case rules are taken from.
  set_ubrett();
  return true;
}

// --- addresses -----------------------------------------------------------------

void addbox(std::string& s)
{
  // The form's server field wins over pbox when there is one, as its current text may be newer.
  const std::string box = formstate.pb_field > 0 ? trim(getfield(formstate.pb_field)) : formstate.pbox;
  // Name and server together are held to 75 characters, before "@" and domain: a 5-character
  // server leaves 70 for the name. The max stops a negative difference from turning into a huge
  // size_t.
  s = s.substr(0, static_cast<std::size_t>(std::max<int>(0, 75 - static_cast<int>(box.size())))) + "@" + box +
      ntautodomain(box, true);
}

void formfido(std::string& s)
{
  FidoAdr fa;
  // Default zone 0 keeps an address without a zone recognisable, so none is added below: zone 2,
  // net 240, node 5, point 3 gives "Name@2:240/5.3", with zone 0 "Name@240/5.3".
  splitfido(s, fa, 0);
  std::string name = fa.username;
  // A name with "#" is taken unchanged from the input instead of from splitfido's result.
  if (name.find('#') != std::string::npos) name = s.substr(0, s.find('@'));
  std::string a = name + "@";
  if (fa.zone != 0) a += strs(fa.zone) + ":";
  a += strs(fa.net) + "/" + strs(fa.node);
  if (fa.ispoint || fa.point != 0) a += "." + strs(fa.point);
  s = a;
}

bool testfido(std::string& s)
{
  nodeinfo ni;
  FidoAdr fa;
  // A node address is looked up directly, anything else is searched as a user name. In both cases
  // a hit replaces s by the name and full address from the nodelist, and a miss leaves s as typed.
  if (isnodeaddress(s)) {
    splitfido(s, fa, defaultzone);
    getnodeinfo(makefidoadr(fa, true), ni, 2);
  } else {
    fa.username = s;
    getnodeuserinfo(fa, ni);
  }
  if (ni.found) s = ni.sysop + "@" + makefidoadr(fa, true);
  return ni.found;
}

bool usertest(std::string& s)
{
  if (trim(s).empty()) {
    // An empty address field is allowed because get_address fills it from the user name; an empty
    // user name is refused with a sound.
    if (fieldpos() == formstate.adrfieldpos) return true;
    errsound();
    return false;
  }
  const std::size_t p = s.find('@');
  if (p != std::string::npos) {
    std::string after = s.substr(p + 1);
    if (after.find('.') == std::string::npos) after += ntautodomain(formstate.pbox, false);
    s = trim(s.substr(0, p)) + "@" + trim(after);
    return true;
  }
  // Reached only without "@"; the pointer is tested before fopen is read, since no nodelist may be
  // loaded.
  if (ntisfido(formstate.pb_netztyp) && nodelist && nodelist->fopen) return testfido(s);
  return true;
}

void copy_address(std::string& s)
{
  if (s.find('@') == std::string::npos)
    addbox(s);
  else if (ntisfido(formstate.pb_netztyp))
    formfido(s);
  // Remembers the completed user name as the default that get_address puts into an empty address
  // field.
  formstate.adp = s;
}

void get_address(std::string& s)
{
  if (trim(s).empty()) s = formstate.adp;
  // With neither input nor remembered name the field stays empty; addbox would otherwise produce
  // an address without a name.
  if (s.empty()) return;
  if (s.find('@') == std::string::npos)
    addbox(s);
  else if (ntisfido(formstate.pb_netztyp))
    formfido(s);
}

bool testmailstring(std::string& s)
{
  // The replacements are made in a copy just for the test; the caller's s is not changed.
  std::string c = s;
  const uint8_t nt = formstate.testmailstring_nt;
  if (ntismaus(nt) || ntisfido(nt) || ntisany(nt)) {
    for (std::size_t i = 0; i + 1 < c.size(); ++i)
      if (c[i] == ' ' && c[i + 1] != ' ') c[i] = '_';
    for (char& ch : c) {
      const bool colon = ch == ':';
      const auto u = static_cast<unsigned char>(asciiupper(ch));
      const bool umlaut = u == 142 || u == 153 || u == 154 || u == 225;
      if ((ntisany(nt) && (colon || umlaut)) || (ntisfido(nt) && colon) || (ntismaus(nt) && umlaut)) ch = '-';
    }
  }
  // The address passes when mailstring finds nothing to alter in it.
  if (mailstring(c, false) == c) return true;
  rfehler(2251);
  return false;
}

void select_gruppen()
{
  // The scan moves the USER table, whose current row callers may still need, so record and index
  // are saved. At the end the index is restored before the record is selected.
  const int32_t rec = dbrecno(ubase);
  const uint16_t ix = dbgetindex(ubase);
  for (int g = 1; g <= 99; ++g) {
    dbseek(ubase, 2, std::string(1, static_cast<char>(g)));
    if (dbeof(ubase)) break;
    // Jumps to the group actually found instead of trying each number: with groups 1 and 5, the
    // seek for 2 lands on 5, and the next one looks for 6.
    g = dbreadintn(ubase, ub_adrbuch);
    if (g < 1 || g > 99) break;
    mappsel(false, strs(g));
  }
  dbsetindex(ubase, ix);
  if (rec > 0) dbgo(ubase, rec);
}

// --- the user form ----------------------------------------------------------------

void edituser(const std::string& txt, std::string& user, std::string& adresse, std::string& komm,
              std::string& pollbox, int16_t& halten, uint8_t& adr, uint8_t& flags, bool edit, bool& brk)
{
  const uint8_t adr0 = adr;
  const bool trenn = separatorname(user);
  bool ibm = !hasflag(flags, UserFlag::noibm), filter = !hasflag(flags, UserFlag::nofilter),
       receipt = hasflag(flags, UserFlag::receipt);
  auto prio = static_cast<int8_t>(userprio(flags));
  // The mask uses 3 for the stored priority 0, so stored values above 2 move up by one. After
  // input this is undone: stored 4 shows as 5 and returns as 4, an entered 3 is stored as 0, and 1
  // and 2 stay as they are.
  if (prio > 2) ++prio;
  int32_t x = 0, y = 0;
  if (!trenn) {
    boxes::dialog(57, 13, txt, x, y);
    // The server field is the first input field added, hence number 1.
    formstate.pb_field = 1;
    formstate.pb_netztyp = ntboxnetztyp(pollbox);
    formstate.pbox = pollbox;
    formstate.ntyp_x = x;
    formstate.ntyp_y = y + 1;
    formstate.brettfld = -1;
    maddstring(3, 2, getres2(kUserForm, 1), pollbox, 15, 20, "");
    mhnr(423);
    mappcustomsel(boxselproc, false);
    mset0proc(pb_wrntyp);
    msetvfunc(testpollbox);
    maddtext(36, 2, getres2(kUserForm, 2), 0);
    // Counts input fields only, not texts. The address is field 3 for a new user but 2 when
    // editing, where the name is plain text.
    int32_t fields = 1;
    if (!edit) {
      maddstring(3, 4, getres2(kUserForm, 3), user, 40, 79, "");
      mhnr(420);
      msetvfunc(usertest);
      mset3proc(copy_address);
      formstate.userfld = ++fields;
    } else {
      maddtext(3, 4, getres2(kUserForm, 3), col.coldialog);
      maddtext(13, 4, " " + user.substr(0, 41), col.coldiahigh);
      formstate.userfld = -1;
      // No name field runs copy_address here, so the default for an empty address is set by hand.
      formstate.adp = user;
    }
    maddstring(3, 6, getres2(kUserForm, 4), adresse, 40, 79, "");
    mhnr(421);
    mappcustomsel(send::picker(seluser), false);
    msetvfunc(usertest);
    msetprocs(get_address, get_address);
    formstate.adrfieldpos = ++fields;
    // Needs the field numbers assigned just above, so it cannot move further up.
    set_ubrett();
    maddstring(3, 8, getres2(kUserForm, 5), komm, 30, 30, "");
    mhnr(422);
    maddbool(3, 10, getres2(kUserForm, 8), ibm);
    mhnr(424);
    maddbool(3, 11, getres2(kUserForm, 9), filter);
    maddbool(3, 12, getres2(kUserForm, 10), receipt);
    maddint(35, 10, getres2(kUserForm, 6), halten, 4, 4, 0, 9999);
    maddtext(52, 10, getres2(kUserForm, 7), col.coldialog);
    maddint(35, 11, getres2(272, 8), prio, 2, 2, 0, 5);
    mhnr(8075);
    maddint(35, 12, getres2(kUserForm, 11), adr, 3, 2, 0, 99);
    mhnr(8069);
    select_gruppen();
  } else {
    boxes::dialog(57, 7, txt, x, y);
    maddtext(3, 2, getres2(kUserForm, 3), 0);
    maddtext(14, 2, getres2(kSeparatorTexts, 8), col.coldiahigh);
    maddstring(3, 4, getres2(kSeparatorTexts, 9), komm, 30, 30, "");
    mhnr(401);
    // A separator must keep a group, so 0 is excluded here, unlike for a user.
    maddint(3, 6, getres2(kUserForm, 11), adr, 3, 2, 1, 99);
    mhnr(8069);
  }
  readmask(brk);
  if (!brk) {
    // Group 0 takes the user out of the address book; answering no restores the former group.
    if (adr0 != 0 && adr == 0 && !readjn(getres(kLeaveBook), false)) adr = adr0;
    if (!trenn) {
      if (prio == 3)
        prio = 0;
      else if (prio > 3)
        --prio;
      setuserprio(flags, prio);
      setflag(flags, UserFlag::nofilter, !filter);
      setflag(flags, UserFlag::noibm, !ibm);
      setflag(flags, UserFlag::receipt, receipt);
    }
  }
  enddialog();
  freeres();
}

bool newuser()
{
  std::string user, adresse, komm, box = defaultbox;
  int16_t halten = stduhaltezeit;
  uint8_t flags = 1, adr = 1;
  bool brk = false;
  edituser(getres(kNewUser), user, adresse, komm, box, halten, adr, flags, false, brk);
  if (brk) return false;
  // The name is tested before dbappend, so a duplicate leaves no empty row behind.
  if (seekuser(user)) {
    rfehler(2703);
    return false;
  }
  // The new row becomes the current one, which writeuser then fills.
  dbappend(ubase);
  dbwritenstr(ubase, ub_username, user);
  writeuser(user, adresse, komm, box, halten, flags, adr);
  dbwritenint(ubase, ub_codierer, 1);
  dbflushclose(ubase);
  return true;
}

// Finds or creates the user belonging to the current message. modiuser reads the current USER row
// straight afterwards, so a true result has to mean that this row is the right user.
bool getmsgbrettuser()
{
  std::string name = dbreadnstr(mbase, mb_absender);
  const std::string brett = dbreadnstr(mbase, mb_brett);
  if (bs.markunversandt && !brett.empty() && brett[0] == 'U') {
    // An unsent message filed under a user belongs to its recipient.
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    name = hd.GetFirstEmpfaenger();
    if (name.compare(0, kToId.size(), kToId) == 0) name.erase(0, kToId.size());
  }
  if (seekuser(name)) return true;
  if (!readjn(getres(kCreateUser), true)) return false;
  std::string box = defaultbox;
  if (brett.size() >= 5) {
    // The new user takes over the server of the message's board; an unknown board or an empty
    // entry leads to the default server.
    if (seekboard(brett)) box = dbreadnstr(bbase, bb_pollbox);
    if (box.empty()) box = defaultbox;
  }
  replacevertreterbox(box, true);
  addnewuser(name, box);
  return true;
}

bool modiuser(bool msgbrett)
{
  if (msgbrett && !getmsgbrettuser()) return false;
  std::string user = dbreadnstr(ubase, ub_username);
  std::string adresse = dbreadxstr(ubase, "adresse");
  if (trim(adresse).empty()) adresse = user;
  std::string komm = dbreadnstr(ubase, ub_kommentar);
  std::string box = dbreadnstr(ubase, ub_pollbox);
  auto halten = static_cast<int16_t>(dbreadintn(ubase, ub_haltezeit));
  uint8_t flags = userflags(ubase);
  // A user without a server is offered the group for new users instead of the stored one.
  auto adr = static_cast<uint8_t>(box.empty() ? neuusergruppe : dbreadintn(ubase, ub_adrbuch));
  const int32_t rec = dbrecno(ubase);
  bool brk = false;
  edituser(getres(kEditUser), user, adresse, komm, box, halten, adr, flags, true, brk);
  // Form callbacks such as select_gruppen move the USER table, so the row is selected again before
  // writing.
  dbgo(ubase, rec);
  bool saved = false;
  if (!brk) {
    writeuser(user, adresse, komm, box, halten, flags, adr);
    dbflushclose(ubase);
    dbgo(ubase, rec);
    // The result is false when called from a message, even though the changes were written.
    saved = !msgbrett;
  }
  aufbau = true;
  return saved;
}

}  // namespace dunrik
