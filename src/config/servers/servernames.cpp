/*
 * Runs the forms that edit a server's names, addresses and client settings, and stores what they
 * return. A topic in nametopics reads the row under the bar into a value struct, lets the matching
 * form change it, passes the name through renameserver, and then writes boxpar to the parameter
 * file and the values to the row. The topics share the global boxpar, the current row of pg.d and
 * formfields, from which field checks take their context. Searches can move the current row, so
 * gobar has to make the edited server current again before its row is read or written.
 */
#include "config/servers/servernames.h"

#include <algorithm>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/dbhandles.h"
#include "app/startchecks.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/servereditor.h"
#include "config/servers/serverfiles.h"
#include "config/servers/serverlists.h"
#include "database/dbindex.h"
#include "msgbase/handles.h"
#include "msgformat/nettype.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

bool in(std::uint8_t nt, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), nt) != set.end(); }

// The range begins with "!", which a form would take as a case rule in first place, so fieldchars
// moves it to the end of the set.
std::string domainchars() { return fieldchars(charrange(33, 126, " @<>/")); }
std::string fqdnchars() { return fieldchars(charrange(33, 126, " @<>/_")); }

// The directories a client form offers.
std::string clientpaths() { return joinsel({"CLIENT\\", "MAIL\\", "NEWS\\", "FETCH\\", "SPOOL\\", "NET\\"}); }
// The client that comes with the program; no other client program of this
// system reads a server file and keeps to the spool's rules.
std::string clientexecs() { return ownclientcommand(); }

std::string fidodomains() { return joinsel({"fidonet", "fidonet.org", "gernet", "virnet", "globalnet", "metronet"}); }

// One run of the names form of nameread.
void namereadform(std::uint8_t nt, NameValues& v, const std::string& title, bool& brk)
{
  const bool real = ntrealname(nt);
  const bool dom = in(nt, {2, 3, 4, 30, 40});
  const bool fqdom = in(nt, {2, 40, 41, 50, 51, 52});
  const bool bdom = ntisuucp(nt);
  const bool map = !in(nt, {20, 30, 31, 40, 41, 50, 51, 52});
  const bool fido = ntisfido(nt);
  // The switches above decide both this height and the fields added below, and the two must stay
  // in step. Name, user and comment need the fixed 7 rows, each optional field adds 2, and bdom
  // counts 4 because it brings two fields. With just map and dom set the height is 7 + 2 + 2 = 11.
  const std::int32_t height = 7 + 2 * map + 2 * real + 2 * dom + 2 * fqdom + 4 * bdom + 2 * fido;
  std::int32_t x = 0, y = 0, row = 2;
  dialog(static_cast<std::int32_t>(ival(getres2(912, 0))), height, title, x, y);
  // Filled before readmask, since the checks and hooks attached to the fields run inside it. The
  // two flags are cleared again after the dialog so that a later form does not inherit them;
  // domainnt keeps its value.
  formfields.domainnt = nt;
  formfields.bdomainnt = bdom;
  formfields.gf_fido = fido;
  const std::int32_t namelen = ntboxnamelen(nt);
  maddstring(3, row, getres2(912, fido ? 1 : 2), v.name, namelen, namelen, boxnamechars());
  mhnr(fido ? 197 : 190);
  msetvfunc(dw9_testbox);
  maddstring(3, row += 2, getres2(912, 3), v.user, 30, 30, usernamechars(nt, true));
  mhnr(191);
  // RFC/UUCP may leave the user empty here, because nameread then takes it from the mail address.
  if (!ntisuucp(nt)) msetvfunc(notempty2);
  if (fido) {
    maddstring(3, row += 2, getres2(912, 4), v.fidoname, 30, 40, charrange(32, 126));
    mhnr(196);
  }
  maddstring(3, row += 2, getres2(912, 6), v.komm, 30, 30, "");
  mhnr(192);
  if (map) {
    maddstring(3, row += 2, getres2(912, 7), v.maps, 20, 20, ">");
    mappsel(false, ntispronet(nt) ? joinsel({"SYSTEM", "VERWALTER"}) : joinsel({"MAPS", "AREAFIX", "REQUEST", "MAF", "SYSTEM"}));
    mhnr(193);
    msetvfunc(notempty);
  }
  if (real) {
    maddstring(3, row += 2, getres2(912, 8), v.realname, 30, 40, ntrealumlaut(nt) ? "" : charrange(32, 126, "()"));
    mhnr(194);
  }
  if (dom) {
    maddstring(3, row += 2, getres2(912, 9), v.domain, 30, 60, domainchars());
    if (fido) mappsel(false, fidodomains());
    if (ntispronet(nt)) mappsel(false, ".pro");
    mset3proc(setdomain);
    mhnr(195);
  }
  if (bdom) {
    maddstring(3, row += 2, getres2(912, 10), v.bdomain, 30, 60, domainchars());
    mset3proc(setdomain2);
    mhnr(8034);
    maddstring(3, row += 2, getres2(912, 12), v.email, 30, 80, "");
    mhnr(30001);
  }
  if (fqdom) {
    maddstring(3, row += 2, getres2(912, 11), v.fqdn, 30, 60, fqdnchars());
    msetvfunc(dw9_fqdntest);
    mhnr(40001);
  }
  readmask(brk);
  enddialog();
  formfields.gf_fido = false;
  formfields.bdomainnt = false;
}

// The topics' common end: the new name's rename of the server's files
// and the default-server marks. False (error 921) when another server has
// the name already. d stands on the server's row afterwards, its
// "dateiname" being fn.
bool renameserver(UniselPage& pg, std::uint8_t nt, const std::string& oldname, const std::string& newname,
                  const std::string& oldfn, std::string& fn, bool fidomark)
{
  // The caller gets a usable file name even if nothing is renamed. With an unchanged name neither
  // the row nor the files are touched.
  fn = oldfn;
  if (newname == oldname) return true;
  // A change of case alone, such as "Alpha" to "ALPHA", skips the search: the key is in capitals,
  // so the search would find this very server and report its name as taken. The search moves the
  // handle, hence the gobar after it on both outcomes.
  if (!stricmp(newname, oldname)) {
    dbseek(pg.d, 1, upper437(newname));
    const bool taken = dbfound();
    pg.gobar();
    if (taken) {
      rfehler(921);
      return false;
    }
  }
  // A server that is both the default and the default Fido server keeps
  // both marks.
  bool save = false;
  // This stricmp is true for equal names, unlike the C function, which returns 0 for them.
  if (stricmp(defaultbox, oldname)) {
    defaultbox = newname;
    save = true;
  }
  if (fidomark && deffidobox == oldname) {
    deffidobox = newname;
    save = true;
  }
  if (save) saveconfig2();
  // The row gives up its old file name, and the change is flushed, before a new name is made on
  // the same handle. gobar then makes the row current again, so the new name lands on the right
  // server.
  dbwritestr(pg.d, "dateiname", "");
  dbflush(pg.d);
  fn = createserverfilename(pg.d, nt, newname);
  pg.gobar();
  dbwritestr(pg.d, "dateiname", fn);
  // The new server name can lead to the same file name again; then there is nothing to move.
  if (fn != oldfn) rename_box(oldfn, fn);
  return true;
}

// Common end of a stored topic. The handle is closed here, so no row access through it may follow.
// brk becomes true although the edit succeeded, because the topic has already written the
// parameter file itself.
void finishtopic(UniselPage& pg, bool& brk)
{
  dbflushclose(pg.d);
  pg.gofirstline();
  pg.rebuild = true;
  brk = true;
}

}  // namespace

// Both ends belong to the range, and from greater than to gives an empty string. The counter is an
// int, so codes above 127 are counted correctly even where char is signed.
std::string charrange(int from, int to, const std::string& except)
{
  std::string s;
  for (int c = from; c <= to; ++c)
    if (except.find(static_cast<char>(c)) == std::string::npos) s += static_cast<char>(c);
  return s;
}

// Turns "!AB" into "AB!", so the character stays allowed but loses its special meaning. Just one
// character is moved: a second rule character right behind it would come to the front.
std::string fieldchars(std::string s)
{
  if (!s.empty() && std::string("<>!").find(s.front()) != std::string::npos) std::rotate(s.begin(), s.begin() + 1, s.end());
  return s;
}

// except applies to the ASCII part alone; the two upper ranges are added in full. fieldchars has
// to run on the joined set, because except decides what comes first: a blank, or "!" once the
// blank is left out.
std::string printablechars(const std::string& except)
{
  return fieldchars(charrange(32, 126, except) + charrange(128, 175) + charrange(224, 254));
}

// The entries are separated by the byte F9, with none before the first or after the last. No
// entries give an empty string.
std::string joinsel(std::initializer_list<const char*> items)
{
  std::string s;
  for (const char* i : items) s += (s.empty() ? "" : "\xF9") + std::string(i);
  return s;
}

// The ">" is put in front after fieldchars has run inside printablechars, so here it stays first
// and acts as the case rule.
std::string usernamechars(std::uint8_t nt, bool blank)
{
  const std::string chars = printablechars(blank && ntnamespace(nt) ? "()" : "() ");
  return ntgrossuser(nt) ? ">" + chars : chars;
}

std::string mailpointname(const std::string& email)
{
  const std::size_t at = email.find('@');
  if (at == std::string::npos) return "";
  const std::string host = email.substr(at + 1);
  return host.substr(0, std::min<std::size_t>(host.find('.'), 25));
}

std::string maildomain(const std::string& email)
{
  const std::size_t at = email.find('@');
  if (at == std::string::npos) return "";
  const std::size_t dot = email.find('.', at);
  return dot == std::string::npos ? "" : email.substr(dot);
}

// v is edited in place, so a repeated form shows what was typed before. Net types other than
// RFC/UUCP leave after one accepted round; Esc ends the loop in any round.
void nameread(std::uint8_t nt, NameValues& v, const std::string& title, bool& brk)
{
  for (;;) {
    namereadform(nt, v, title, brk);
    if (brk) return;
    if (v.name == deffidobox) highlightname = upper437(v.user);
    if (!ntisuucp(nt)) return;
    if (!v.email.empty() && !ismailaddress(v.email)) {
      rfehler(908);
      continue;
    }
    if (v.user.empty()) {
      if (v.email.empty()) {
        rfehler(940);
        continue;
      }
      v.user = v.email.substr(0, v.email.find('@'));
    }
    // A domain that was typed in wins over the one derived from the address.
    if (v.domain.empty() && !v.email.empty()) v.domain = maildomain(v.email);
    return;
  }
}

// Writes to whatever row is current, so the caller must have positioned d. The file name is not
// among these fields; editname writes it separately.
void storenames(DB d, const NameValues& v)
{
  dbwritestr(d, "boxname", v.name);
  dbwritestr(d, "username", v.user);
  dbwritestr(d, "kommentar", v.komm);
  dbwritestr(d, "NameOMaps", v.maps);
  dbwritestr(d, "realname", v.realname);
  dbwritestr(d, "domain", v.domain);
  dbwritestr(d, "FQDN", v.fqdn);
  dbwritestr(d, "EMail", v.email);
  dbwritestr(d, "boxdomain", v.bdomain);
  dbwritestr(d, "fidoname", v.fidoname);
}

// Copies the same ten fields as putclient. A field added to one of the two must be added to the
// other, or an edit of it is lost or an empty value is stored. The names and addresses in v come
// from the row instead.
void getclient(const BoxRec& b, ClientValues& v)
{
  v.clientpath = b.clientpath;
  v.clientexec = b.clientexec;
  v.clientaddservers = b.clientaddservers;
  v.clientdialup = b.clientdialup;
  v.clientphone = b.clientphone;
  v.clientlogin = b.clientlogin;
  v.clientpass = b.clientpass;
  v.clientaskifconnect = b.clientaskifconnect;
  v.clientaskifdisconnect = b.clientaskifdisconnect;
  v.clientkeepconnectstatus = b.clientkeepconnectstatus;
}

// Must run before writebox, which stores the record that receives these values.
void putclient(const ClientValues& v, BoxRec& b)
{
  b.clientpath = v.clientpath;
  b.clientexec = v.clientexec;
  b.clientaddservers = v.clientaddservers;
  b.clientdialup = v.clientdialup;
  b.clientphone = v.clientphone;
  b.clientlogin = v.clientlogin;
  b.clientpass = v.clientpass;
  b.clientaskifconnect = v.clientaskifconnect;
  b.clientaskifdisconnect = v.clientaskifdisconnect;
  b.clientkeepconnectstatus = v.clientkeepconnectstatus;
}

void inetnameread(std::uint8_t nt, InetNameValues& v, const std::string& title, bool& brk)
{
  std::int32_t x = 0, y = 0;
  dialog(static_cast<std::int32_t>(ival(getres2(912, 0))), 13, title, x, y);
  formfields.domainnt = nt;
  const std::int32_t namelen = ntboxnamelen(nt);
  maddstring(3, 2, getres2(912, 2), v.boxname, namelen, namelen, boxnamechars());
  mhnr(190);
  msetvfunc(dw9_testbox);
  maddstring(3, 4, getres2(912, 6), v.komm, 30, 30, "");
  mhnr(192);
  maddstring(3, 6, getres2(912, 8), v.realname, 30, 40, "");
  mhnr(194);
  // This address is the sole source of the user name that editinetname stores, so the field may
  // not be left empty.
  maddstring(3, 8, getres2(912, 12), v.email, 30, 79, usernamechars(nt, false));
  mhnr(40002);
  msetvfunc(notempty);
  maddstring(3, 10, getres2(925, 8), v.replyto, 30, 79, "");
  mhnr(30105);
  msetvfunc(testreplyto);
  maddstring(3, 12, getres2(912, 11), v.fqdn, 30, 60, domainchars());
  mhnr(40001);
  readmask(brk);
  enddialog();
}

void _editclient(bool& brk, ClientValues& v, const std::string& titel)
{
  constexpr std::int32_t kWidth = 66;
  std::int32_t x = 0, y = 0;
  dialog(kWidth, 20, titel, x, y);
  // The separators join the frame: column 0 is its left edge.
  for (std::int32_t r : {4, 10, 15}) maddtext(0, r, "\xC3" + dup(kWidth, '\xC4') + "\xB4", col.coldiarahmen);
  for (auto [line, r] : {std::pair{81, 2}, {84, 5}, {89, 11}, {93, 16}}) maddtext(3, r, getres2(920, line), col.coldiahigh);
  maddstring(3, 3, getres2(920, 82), v.name, 20, 20, boxnamechars());
  mhnr(30101);
  msetvfunc(dw9_testbox);
  maddstring(34, 3, getres2(920, 83), v.komm, 19, 30, "");
  maddstring(3, 6, getres2(920, 85), v.email, 46, 79, "");
  msetvfunc(dw9_setclientfqdn);
  maddstring(3, 7, getres2(920, 86), v.realname, 46, 40, "");
  maddstring(3, 8, getres2(920, 87), v.replyto, 46, 79, "");
  msetvfunc(testreplyto);
  maddstring(3, 9, getres2(920, 88), v.fqdn, 46, 60, fqdnchars());
  msetvfunc(dw9_fqdntest);
  // The leading ">" is the case rule, and letters are listed as capitals only. The "!" further
  // back is an ordinary character, as a rule counts just in first place.
  maddstring(3, 12, getres2(920, 90), v.clientpath, 41, 255, ">" + charrange('A', 'Z') + charrange('0', '9') + "\\/()[]{}\"!$%&_-.:,;#~=");
  mappsel(false, clientpaths());
  msetvfunc(pppclientpathtest);
  maddstring(3, 13, getres2(920, 91), v.clientexec, 41, 255, "");
  mappsel(false, clientexecs());
  msetvfunc(pppclienttest);
  // The form works on this local list of server names, while v keeps the file names until the form
  // is accepted. The list's check and selection read formfields.own_name and own_nt, which are not
  // set here and must be right beforehand; with own_name empty the list would be treated as a
  // netcall group.
  std::string servers = bfgtobox(v.clientaddservers);
  maddstring(3, 14, getres2(920, 92), servers, 41, 255, boxnamechars() + " ");
  mappcustomsel(editaddserverslist, false);
  mselhnr(31109);
  mset0proc(set_addservers_allowances);
  msetvfunc(addserverstest);
  mset3proc(reset_allowances);
  maddstring(3, 17, getres2(920, 94), v.clientdialup, 18, 60, "");
  maddstring(3, 18, getres2(920, 95), v.clientphone, 18, 60, "");
  maddstring(3, 19, getres2(920, 96), v.clientlogin, 18, 60, "");
  maddstring(3, 20, getres2(920, 97), v.clientpass, 18, 20, "");
  msecret();
  maddbool(35, 17, "", v.clientaskifconnect);
  maddbool(35, 18, "", v.clientaskifdisconnect);
  maddbool(35, 19, "", v.clientkeepconnectstatus);
  // The three switches were added with empty labels, so their texts are drawn separately on the
  // same rows.
  for (auto [line, r] : {std::pair{98, 17}, {99, 18}, {100, 19}}) maddtext(41, r, getres2(920, line), col.coldialog);
  readmask(brk);
  enddialog();
  // After Esc the stored file names stay as they were. Names that boxtobfg does not know drop out
  // of the list here.
  if (!brk) v.clientaddservers = boxtobfg(servers);
}

namespace nametopics {

// brk is true from the start and stays so on each way out. A cancelled form or a name already
// taken leaves before boxpar, the parameter file or the names in the row are changed.
void editname(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk)
{
  brk = true;
  pg.gobar();
  const std::string oldname = dbreadstr(pg.d, "boxname");
  // The values are matched to the struct by position, so this order must follow the declaration of
  // NameValues.
  NameValues v{oldname,
               dbreadstr(pg.d, "username"),
               dbreadstr(pg.d, "kommentar"),
               dbreadstr(pg.d, "NameOMaps"),
               dbreadstr(pg.d, "realname"),
               dbreadstr(pg.d, "domain"),
               dbreadstr(pg.d, "FQDN"),
               dbreadstr(pg.d, "EMail"),
               dbreadstr(pg.d, "boxdomain"),
               dbreadstr(pg.d, "fidoname")};
  bool cancel = false;
  nameread(nt, v, kompname(pg.d), cancel);
  if (cancel) return;
  pg.gobar();
  std::string newfn;
  if (!renameserver(pg, nt, oldname, v.name, fn, newfn, true)) return;
  boxpar->boxname = v.name;
  boxpar->username = v.user;
  // For this net type the point name follows the server name at each edit. Elsewhere a point name
  // already set is kept, and just an empty one is filled from the mail address.
  if (ntismaus(nt))
    boxpar->pointname = v.name;
  else if (boxpar->pointname.empty() && !v.email.empty())
    boxpar->pointname = mailpointname(v.email);
  boxpar->_domain = v.domain;
  boxpar->_fqdn = v.fqdn;
  // Comes after renameserver, which has moved the files, so the parameters are written under the
  // name that the row now holds.
  writebox(newfn, boxpar);
  dbwritestr(pg.d, "dateiname", newfn);
  storenames(pg.d, v);
  finishtopic(pg, brk);
}

void editinetname(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk)
{
  brk = true;
  pg.gobar();
  const std::string oldname = dbreadstr(pg.d, "boxname");
  // The address shown is the computed one and not the row's EMail field; on acceptance it is
  // written back to EMail.
  InetNameValues v{oldname,          computeuseraddress(pg.d),      dbreadstr(pg.d, "kommentar"),
                   dbreadstr(pg.d, "realname"), dbreadstr(pg.d, "ReplyTo"), dbreadstr(pg.d, "FQDN")};
  bool cancel = false;
  inetnameread(nt, v, kompname(pg.d), cancel);
  if (cancel) return;
  pg.gobar();
  const std::size_t at = v.email.find('@');
  // An address without "@" gives an empty user here, whereas editclient would take the whole text
  // as the user.
  const std::string user = at == std::string::npos ? "" : v.email.substr(0, at);
  std::string newfn;
  // The last argument is false, so the default Fido mark is left alone for this kind of server.
  if (!renameserver(pg, nt, oldname, v.boxname, fn, newfn, false)) return;
  boxpar->boxname = v.boxname;
  boxpar->username = user;
  boxpar->_fqdn = v.fqdn;
  writebox(newfn, boxpar);
  dbwritestr(pg.d, "boxname", v.boxname);
  dbwritestr(pg.d, "username", user);
  dbwritestr(pg.d, "EMail", v.email);
  dbwritestr(pg.d, "ReplyTo", v.replyto);
  dbwritestr(pg.d, "dateiname", newfn);
  dbwritestr(pg.d, "kommentar", v.komm);
  dbwritestr(pg.d, "realname", v.realname);
  dbwritestr(pg.d, "FQDN", v.fqdn);
  finishtopic(pg, brk);
}

void editclient(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk)
{
  brk = true;
  pg.gobar();
  const std::string oldname = dbreadstr(pg.d, "boxname");
  // b refers to the shared record itself, so changes made through it are what writebox stores
  // below.
  BoxRec& b = *boxpar;
  ClientValues v;
  v.name = oldname;
  v.komm = dbreadstr(pg.d, "kommentar");
  v.email = dbreadstr(pg.d, "EMail");
  v.realname = dbreadstr(pg.d, "realname");
  v.replyto = dbreadstr(pg.d, "ReplyTo");
  v.fqdn = dbreadstr(pg.d, "FQDN");
  getclient(b, v);
  bool cancel = false;
  _editclient(cancel, v, getres2(920, 80));
  if (cancel) return;
  pg.gobar();
  const std::string user = v.email.substr(0, v.email.find('@'));
  const std::string domain = maildomain(v.email);
  const std::string point = mailpointname(v.email);
  putclient(v, b);
  b.pointname = point;
  b.sysopinp.clear();
  std::string newfn;
  if (!renameserver(pg, nt, oldname, v.name, fn, newfn, false)) return;
  b._fqdn = v.fqdn;
  b.username = user;
  b._domain = domain;
  b.boxname = v.name;
  writebox(newfn, boxpar);
  dbwritestr(pg.d, "dateiname", newfn);
  dbwritestr(pg.d, "Pointname", point);
  dbwritestr(pg.d, "EMail", v.email);
  dbwritestr(pg.d, "boxname", v.name);
  dbwritestr(pg.d, "kommentar", v.komm);
  dbwritestr(pg.d, "realname", v.realname);
  dbwritestr(pg.d, "ReplyTo", v.replyto);
  dbwritestr(pg.d, "FQDN", v.fqdn);
  dbwritestr(pg.d, "username", user);
  dbwritestr(pg.d, "domain", domain);
  finishtopic(pg, brk);
}

}  // namespace nametopics

}  // namespace dunrik
