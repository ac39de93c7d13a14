/*
 * Takes address texts apart at their separator characters and puts them together again, without
 * demanding a well-formed address: text that does not fit gives zeros, a default or the text
 * itself. splitfido and makefidoadr are the two directions for Fido addresses, and splitfido sends
 * every number through fidonumber, so odd digits can neither fail nor overflow there. vert_long
 * and vert_name, and compmimetyp and extmimetyp, are likewise pairs of a stored and a readable
 * form.
 */
#include "msgformat/addresstext.h"

#include <algorithm>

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
  // The size test also keeps front() and back() away from an empty string.
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') return "\x04" + s + "@V";
  return s;
}

std::string vert_name(const std::string& s)
{
  if (s.empty() || s[0] != '\x04') return s;
  // Byte 4 is skipped and the text ends before the "@": with "\x04[list]@V" the "@" is at 7, so 6
  // characters from 1 give "[list]".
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
  // "a.b!c" gives "a" here; as a Z-Netz path, "a!b!c" gives "c" below.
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

uint16_t fidonumber(std::string_view s)
{
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i == s.size()) return 0;
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    // Clamping after each digit keeps v * 10 + 9 within 32 bits however long the text is: "70000"
    // ends as 65535.
    v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(s[i] - '0'), 65535);
  }
  return neg ? 0 : static_cast<uint16_t>(v);
}

void splitfido(const std::string& adr, FidoAdr& frec, uint16_t defaultzone)
{
  frec = FidoAdr();
  std::string s = adr;
  if (const size_t at = s.find('@'); at != std::string::npos) {
    frec.username = trim(std::string_view(s).substr(0, at));
    s.erase(0, at + 1);
  }
  s = trim(s);
  const std::string_view v(s);
  const size_t np = std::string::npos;
  const size_t colon = v.find(':'), slash = v.find('/');
  size_t sep = v.find('.');
  if (sep == np) sep = v.find(',');
  auto setpoint = [&](std::string_view node, std::string_view point) {
    frec.node = fidonumber(node);
    frec.point = fidonumber(point);
    // Point 0 means the node itself, so "2:240/5.0" is not a point.
    frec.ispoint = frec.point != 0;
  };
  if (colon == np && slash == np) {
    frec.zone = defaultzone;
    frec.net = 2;
    if (sep == np) frec.node = fidonumber(v);
    else setpoint(v.substr(0, sep), v.substr(sep + 1));
  } else if (slash != np && (colon == np || colon < slash) && (sep == np || sep > slash)) {
    // Needs the order colon, slash, point. Other texts, such as "2:240" without a slash, keep the
    // zeros set at the start.
    frec.zone = colon == np ? defaultzone : fidonumber(v.substr(0, colon));
    const size_t netstart = colon == np ? 0 : colon + 1;
    frec.net = fidonumber(v.substr(netstart, slash - netstart));
    if (sep == np) frec.node = fidonumber(v.substr(slash + 1));
    else setpoint(v.substr(slash + 1, sep - slash - 1), v.substr(sep + 1));
  }
}

bool isnodeaddress(const std::string& adr)
{
  size_t p = adr.find(':');
  if (p == std::string::npos) p = adr.find('/');
  if (p == std::string::npos) p = adr.find('.');
  // Only the number before the separator counts; a leading separator, as in ".5", is left to the
  // last line.
  if (p != std::string::npos && p > 0 && positive(adr.substr(0, p))) return true;
  if (positive(adr)) return true;
  if (adr == ",") return true;
  return p == 0 && positive(adr.substr(1));
}

void brettslash(std::string& s)
{
  if (s.empty() || s[0] != '/') s = "/" + s;
}

// Clears fPGP_haskey (256 is 0x0100) and leaves the other bits alone.
void clearpgpflags(THeader& hd) { hd.pgpflags &= static_cast<uint16_t>(~256u); }

std::string extmimetyp(const std::string& typ)
{
  if (!typ.empty() && typ[0] == '/') return "application" + typ;
  return typ;
}

std::string compmimetyp(const std::string& typ)
{
  // Cutting 11 of the 12 prefix characters keeps the slash: "application/PDF" becomes "/pdf".
  if (typ.compare(0, 12, "application/") == 0) return lower437(typ.substr(11));
  return lower437(typ);
}

}  // namespace dunrik
