/*
 * Creates the first server record and maintains the user names stored with servers. The
 * first-server form collects three texts, and get_first_box derives user, domain and point name
 * from them before it writes the table row, the parameter file and the configuration. The form
 * relies on the shared formfields record, through which the field callbacks learn the net type and
 * the number of the user field. The remaining functions look servers up by upper-cased name or
 * check lists of mail addresses.
 */
#include "config/lists/firstbox.h"

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/startchecks.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

// The form edits these strings in place, so they hold the result once readmask returns.
struct FirstBoxInput {
  std::string nettype, name, user;
};

// Net type must be field 1 and the server name must follow it, because dw9_testbox reads field 1
// and gf_getntyp relabels the next field.
FirstBoxInput firstboxform()
{
  FirstBoxInput in{ntname(41), "", ""};
  std::int32_t x = 0, y = 0;
  dialog(static_cast<std::int32_t>(ival(getres2(911, 0))), 13, "", x, y);
  for (auto [line, row] : {std::pair{1, 2}, {2, 3}, {3, 5}, {4, 6}}) maddtext(3, row, getres2(911, line), col.coldiahigh);
  std::string types;
  for (std::uint8_t nt : supportednettypes) types += (types.empty() ? "" : "\xF9") + ntname(nt);
  maddstring(3, 8, getres2(911, 5), in.nettype, 20, 20, "");
  mappsel(true, types);
  mhnr(681);
  mset3proc(gf_getntyp);
  maddstring(3, 10, getres2(912, 13), in.name, 20, 20, boxnamechars());
  mhnr(680);
  msetvfunc(dw9_testbox);
  maddstring(3, 12, getres2(912, 12), in.user, 30, 80, ">");
  mhnr(682);
  msetvfunc(notempty2);
  // Taken right after the user field is added, while the count of fields equals its number.
  formfields.userfield = amaskp->felder;
  // This value makes dw9_testbox derive the net type from the name shown in field 1.
  formfields.domainnt = 255;
  formfields.gf_fido = false;
  // Esc ends the form like Enter: the first server cannot be skipped.
  masksetstat(true, false, taste("\0\x3c", 2));
  bool brk = false;
  readmask(brk);
  enddialog();
  // The number is meaningless once the form is closed; 0 makes gf_getntyp leave other fields
  // alone.
  formfields.userfield = 0;
  return in;
}

}  // namespace

void get_first_box(DB d)
{
  FirstBoxInput in;
  std::uint8_t nt = 41;
  std::string domain, mail, user;
  // Repeats only for a client type whose user entry is no valid mail address; other types leave
  // the loop on the first pass.
  for (;;) {
    in = firstboxform();
    for (std::uint8_t t : supportednettypes)
      if (stricmp(in.nettype, ntname(t))) nt = t;
    domain = ntdefaultdomain(nt);
    mail.clear();
    user = in.user;
    if (!ntisclient(nt)) break;
    mail = trim(in.user);
    if (!ismailaddress(mail)) {
      rfehler(908);
      continue;
    }
    const std::size_t at = mail.find('@');
    user = mail.substr(0, at);
    const std::size_t dot = mail.find('.', at);
    domain = dot == std::string::npos ? "" : mail.substr(dot);
    break;
  }
  user = user.substr(0, 30);
  if (!ntnamespace(nt))
    for (char& c : user)
      if (c == ' ') c = '_';
  std::string point;
  if (ntisclient(nt)) {
    const std::string host = mail.substr(mail.find('@') + 1);
    // If the host has no dot, find returns the largest possible value and the limit of 25
    // characters applies.
    point = host.substr(0, std::min<std::size_t>(host.find('.'), 25));
  }
  // Fills boxpar with defaults, so it must come before the single values are assigned below and
  // before writebox saves them.
  defaultboxpar(nt, boxpar);
  // No table is passed because the first server cannot collide with another file name.
  const std::string fn = createserverfilename(nullptr, nt, in.name);
  dbappend(d);
  dbwriteint(d, "netztyp", nt);
  dbwritestr(d, "boxname", in.name);
  dbwritestr(d, "username", user);
  dbwritestr(d, "dateiname", fn);
  dbwritestr(d, "NameOMaps", defaultmaps(nt));
  dbwritestr(d, "Domain", domain);
  dbwritestr(d, "FQDN", "");
  dbwritestr(d, "EMail", mail);
  dbwritestr(d, "Pointname", point);
  dbflushclose(d);
  boxpar->boxname = in.name;
  boxpar->username = user;
  boxpar->_domain = domain;
  boxpar->pointname = point;
  if (ntisuucp(nt) && existf("uucp.scr")) boxpar->script = "UUCP.SCR";
  writebox(fn, boxpar);
  defaultbox = in.name;
  if (ntisfido(nt)) {
    deffidobox = in.name;
    setdefzonenet();
  }
  saveconfig2();
  if (ntisuucp(nt)) saveconfig();
}

// Splits the text at the first blank into server and user, then takes a personal name from the
// parentheses. With the server alone, the stored names are offered in a form.
void setusername(const std::string& text)
{
  const std::string s = trim(text);
  if (s.empty()) {
    rfehler(916);
    return;
  }
  const std::size_t b = s.find(' ');
  const std::string box = upper437(s.substr(0, b));
  std::string user = b == std::string::npos ? "" : trim(s.substr(b));
  std::string real;
  const std::size_t par = user.find(" (");
  if (par != std::string::npos) {
    // "anna (Anna Example)" has 19 characters with " (" at 4, so 12 characters from position 6 are
    // taken, without the closing parenthesis.
    real = user.substr(par + 2, user.size() - par - 3);
    user = trim(user.substr(0, par));
  }
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, box);
    if (!dbfound()) {
      rfehler1(918, box);
      return;
    }
    const auto nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
    const bool hasreal = ntrealname(nt);
    if (user.empty()) {
      user = dbreadstr(d, "username");
      real = dbreadstr(d, "realname");
      const std::string label1 = getreps(930, box);
      std::string label2 = getreps(931, box);
      // Pads the second label to the length of the first so that both input fields start in the
      // same column.
      if (label2.size() < label1.size()) label2 += sp(static_cast<int>(label1.size() - label2.size()));
      std::int32_t x = 0, y = 0;
      dialog(static_cast<std::int32_t>(getres(930).size() + box.size()) + 35, hasreal ? 5 : 3, "", x, y);
      maddstring(3, 2, label1, user, 30, 30, ntgrossuser(nt) ? ">" : "");
      mhnr(1502);
      if (hasreal) maddstring(3, 4, label2, real, 30, 40, "");
      bool brk = false;
      readmask(brk);
      enddialog();
      // Leaves only the table callback, so nothing is written but showusername still runs.
      if (brk) return;
    }
    dbwritestr(d, "username", user);
    if (hasreal) dbwritestr(d, "realname", real);
    // The user of the default Fido server is also the highlighted name, so that name is updated
    // and a redraw requested.
    if (box == upper437(deffidobox)) {
      highlightname = upper437(user);
      aufbau = true;
    }
    // The short confirmation is needed only when the user name is not displayed permanently.
    if (!dispusername) {
      message(getres(910) + user + " @ " + box + (!real.empty() && hasreal ? " (" + real + ")" : ""));
      mdelay(1000);
      closebox();
    }
  });
  showusername();
}

// Both output texts are left untouched when the server is not found.
bool defaultboxaddress(std::string& address, std::string& realname)
{
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(defaultbox));
    if (!dbfound()) return;
    found = true;
    address = computeuseraddress(d);
    realname = ntrealname(static_cast<std::uint8_t>(dbreadint(d, "netztyp"))) ? dbreadstr(d, "realname") : "";
  });
  return found;
}

// Stops at the first bad address, unlike testakaservers, which reports each bad name.
bool multi_mailstring(std::string& s)
{
  std::string rest = trim(s);
  while (!rest.empty()) {
    const std::size_t b = rest.find(' ');
    const std::string piece = rest.substr(0, b);
    if (!ismailaddress(piece)) {
      fehler(getres2(10900, 8) + ": " + piece);
      return false;
    }
    rest = b == std::string::npos ? "" : trim(rest.substr(b));
  }
  return true;
}

bool check_envelope(std::string& s)
{
  if (!s.empty()) return multi_mailstring(s);
  // A field number of 0 means the form has no mail-in server field, and an empty envelope address
  // is then accepted.
  if (formfields.mailinserverfld != 0 && !trim(getfield(formfields.mailinserverfld)).empty()) {
    rfehler(970);
    return false;
  }
  return true;
}

}  // namespace dunrik
