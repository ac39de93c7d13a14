#include "msgformat/addresstext.h"

#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"

namespace dunrik {

namespace {

// A text that reads as a decimal number above 0.
bool positive(const std::string& s)
{
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return ival(s) > 0;
}

}  // namespace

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
