#include "msgbase/addresses.h"

#include "base/appservices.h"
#include "base/settings.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "platform/path.h"

namespace dunrik {


namespace {

// The BOXEN field of the server found by key in index nr, or nothing.
bool boxenfield(DB d, uint16_t nr, const std::string& key, const char* field, std::string& out)
{
  dbseek(d, nr, fnupper(key));
  if (!dbfound()) return false;
  out = dbreadstr(d, field);
  return true;
}

// A text that reads as a decimal number above 0.
bool positive(const std::string& s)
{
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return ival(s) > 0;
}

}  // namespace

void addnewuser(const std::string& username, const std::string& pollbox)
{
  dbappend(ubase);
  dbwritenstr(ubase, ub_username, username);
  dbwritenstr(ubase, ub_pollbox, pollbox);
  dbwritenint(ubase, ub_haltezeit, stduhaltezeit);
  dbwritenint(ubase, ub_adrbuch, neuusergruppe);
  dbwritenint(ubase, ub_userflags, newuseribm ? 1 : 1 + 8);
}

bool isbox(const std::string& box)
{
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, fnupper(box));
    found = dbfound();
  });
  return found;
}

std::string file_box(DB d, const std::string& dname)
{
  std::string name;
  bool found = false;
  if (d)
    found = boxenfield(d, 2, dname, "boxname", name);
  else
    withtable("BOXEN", [&](DB b) { found = boxenfield(b, 2, dname, "boxname", name); });
  if (found) return name;
  debuglog("dw3", "file_box: assigned server name not found (" + dname + ")!", 2);
  return dname;
}

std::string box_file(const std::string& box)
{
  std::string file;
  bool found = false;
  withtable("BOXEN", [&](DB d) { found = boxenfield(d, 1, box, "dateiname", file); });
  if (found) return file;
  debuglog("dw3", "box_file: assigned file name not found (" + box + ")!", 2);
  return box;
}

void replacevertreterbox(std::string& box, bool pm)
{
  std::string rep;
  bool found = false;
  withtable("BOXEN", [&](DB d) { found = boxenfield(d, 1, box, pm ? "pvertreter" : "avertreter", rep); });
  if (found && !rep.empty() && isbox(rep)) box = rep;
}

std::string vert_long(const std::string& s)
{
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') return "\x04" + s + "@V";
  return s;
}

std::string vert_name(const std::string& s)
{
  if (s.empty() || s[0] != '\x04') return s;
  return s.substr(1, s.find('@') == std::string::npos ? std::string::npos : s.find('@') - 1);
}

std::string systemname(const std::string& adr)
{
  const size_t at = adr.find('@');
  if (at == std::string::npos) return defaultbox;
  const std::string sys = adr.substr(at + 1);
  return sys.substr(0, sys.find('.'));
}

std::string pfadbox(bool zconnect, const std::string& pfad)
{
  if (zconnect) return trim(pfad.substr(0, pfad.find_first_of("!.;@")));
  const size_t p = pfad.rfind('!');
  return trim(p == std::string::npos ? pfad : pfad.substr(p + 1));
}

std::string makefidoadr(const FidoAdr& frec, bool usepoint)
{
  std::string r = strs(frec.zone) + ":" + strs(frec.net) + "/" + strs(frec.node);
  if (usepoint && frec.ispoint) r += "." + strs(frec.point);
  return r;
}

bool isnodeaddress(const std::string& adr)
{
  size_t p = adr.find(':');
  if (p == std::string::npos) p = adr.find('/');
  if (p == std::string::npos) p = adr.find('.');
  if (p != std::string::npos && p > 0 && positive(adr.substr(0, p))) return true;
  if (positive(adr)) return true;
  if (adr == ",") return true;
  return p == 0 && positive(adr.substr(1));
}

void setdefzonenet()
{
  if (!msgbasehooks.splitfido.installed() || !msgbasehooks.setfidodefaults.installed()) {
    debuglog("dw3", "setdefzonenet: no Fido address services", 2);
    return;
  }
  FidoAdr fa;
  msgbasehooks.splitfido(deffidobox, fa, 2);
  msgbasehooks.setfidodefaults(fa.zone, fa.net, fa.node);
}

bool brettok(bool trenn)
{
  if (dbbof(bbase) || dbeof(bbase)) return false;
  if (trennall && trenn && dbreadstrn(bbase, bb_brettname).compare(0, 3, "$/T") == 0) return true;
  switch (readmode) {
    case 0: return true;
    case 1: return (dbreadintn(bbase, bb_flags) & 2) != 0;
    default: return static_cast<uint32_t>(dbreadintn(bbase, bb_ldatum)) >= static_cast<uint32_t>(readdate);
  }
}

void brettslash(std::string& s)
{
  if (s.empty() || s[0] != '/') s = "/" + s;
}

void clearpgpflags(THeader& hd) { hd.pgpflags &= static_cast<uint16_t>(~256u); }

std::string extmimetyp(const std::string& typ)
{
  if (!typ.empty() && typ[0] == '/') return "application" + typ;
  return typ;
}

std::string compmimetyp(const std::string& typ)
{
  if (typ.compare(0, 12, "application/") == 0) return lower437(typ.substr(11));
  return lower437(typ);
}

}  // namespace dunrik
