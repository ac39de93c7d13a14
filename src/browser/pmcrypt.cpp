// The private-mail encoding of a user: password, method and whether mail
// to the user is encoded by default. The coders themselves belong to the
// message base and the composer; this form only stores the choice.
#include "app/boxes.h"
#include "app/colours.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "database/database.h"
#include "msgbase/boxnettype.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/nettype.h"
#include "send/pgp.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kPassForm = 2706;
constexpr int kErrNeedPassword = 3017;
constexpr int kErrNeedKey = 3018;

}  // namespace

std::string codename(int codierer, uint8_t nt)
{
  if (codierer == 9) return "PGP";
  if (codierer == 8 && ntmime(nt)) return "PGP/MIME";
  if (!ntbinary(nt) && codierer < 3) return "pmc-1";
  if (codierer == 0 || codierer == 1) return "QPC";
  if (codierer == 2) return "DES";
  if (codierer >= 3 && codierer <= 5) return "pmc-" + std::to_string(codierer - 2);
  return "";
}

int codenumber(const std::string& name)
{
  const std::string u = upper437(trim(name));
  if (u == "QPC") return 1;
  if (u == "DES") return 2;
  if (u == "PGP/MIME") return 8;
  if (u == "PGP") return 9;
  if (u.empty() || u.back() < '1' || u.back() > '3') return 1;  // the choices allow no other
  return u.back() - '0' + 2;
}

namespace {

// The name of a pmc method s names, beside the method field of the form
// whose left column is x, the field on line y.
void writecode(const std::string& s, int32_t x, int32_t y)
{
  std::string t(30, ' ');
  if (s.size() >= 3 && upper437(s.substr(0, 3)) == "PMC" && !s.empty() && s.back() >= '1' && s.back() <= '3') {
    const std::string& name = pmcrypt[static_cast<std::size_t>(s.back() - '1')].name;
    t = name.empty() ? getres(2700) : "(" + name + ")";
    t.resize(30, ' ');
  }
  attrtxt(col.coldialog);
  wrt(x + 39, y, t);
}

}  // namespace

void editpass(bool msgbrett)
{
  if (msgbrett && !getmsgbrettuser()) return;
  const int32_t rec = dbrecno(ubase);
  const uint8_t nt = ntboxnetztyp(dbreadnstr(ubase, ub_pollbox));
  std::string pw = dbreadxstr(ubase, "passwort");
  std::string method = codename(dbreadintn(ubase, ub_codierer), nt);
  bool encode = userflag(ubase, UserFlag::encode);
  const std::string username = dbreadnstr(ubase, ub_username);
  std::string title = fuser(username);
  if (title.size() > 60) title.resize(60);
  int32_t x = 0, y = 0;
  boxes::dialog(67, 7, title, x, y);
  maddstring(3, 2, getres2(kPassForm, 1), pw, 52, 250, "");
  mhnr(480);
  mnotrim();
  msecret();
  maddstring(3, 4, getres2(kPassForm, 2), method, 8, 8, "");
  if (ntbinary(nt)) {
    mappsel(true, "QPC");
    mappsel(true, "DES");
  }
  mappsel(true, "PGP");
  if (ntmime(nt)) mappsel(true, "PGP/MIME");
  for (const char* p : {"pmc-1", "pmc-2", "pmc-3"}) mappsel(true, p);
  mset1func([x, y](std::string& s) {
    writecode(s, x, y + 3);
    return true;
  });
  writecode(method, x, y + 3);
  maddbool(3, 6, getres2(kPassForm, 3), encode);
  maskdontclear();
  // Coding by default needs something to code with: the form stays open
  // until it has it, or is left with Esc.
  masksetqfunc([&username](bool brk, bool) {
    const std::string on = getfield(3), pass = getfield(1);
    if (brk || on.empty() || upcase437(on[0]) != upcase437(yesno[0])) return true;
    const int code = codenumber(getfield(2));
    if (code >= 1 && code <= 5 && pass.empty()) {
      rfehler(kErrNeedPassword);
      return false;
    }
    const std::string keyname = pass.empty() ? username : pass;
    if ((code == 8 || code == 9) && usepgp && !send::pgpcanencryptto(keyname)) {
      rfehler1(kErrNeedKey, keyname);
      return false;
    }
    return true;
  });
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  dbgo(ubase, rec);
  dbwritexstr(ubase, "passwort", pw.empty() ? 0 : static_cast<uint32_t>(pw.size() + 1), pw);
  dbwritenint(ubase, ub_codierer, codenumber(method));
  if (!pw.empty() && dbreadintn(ubase, ub_adrbuch) == 0) dbwritenint(ubase, ub_adrbuch, neuusergruppe);
  setuserflag(ubase, UserFlag::encode, encode);
  dbflush(ubase);
  // The user table holds passwords: only its owner reads it.
  for (const char* ext : {".DB1", ".EB1"}) {
    const std::string fn = msgbasefile("USER") + ext;
    if (existf(fn)) setaccessmode(fn, cmUser);
  }
  aufbau = true;
}

}  // namespace dunrik
