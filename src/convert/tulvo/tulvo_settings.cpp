// The converter's constants and the small services all its parts share:
// address parsing.
#include <algorithm>
#include <cstdio>

#include "base/numfmt.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "convert/tulvo/tulvo.h"

namespace dunrik::tulvo {

// ZcToFtn::run splits this into the header's hiversion (high byte) and loversion (low byte).
const uint16_t version = 0x0001;  // 0.1
const char* const kPidProgram = "Tamrix 0.1.0 (Linux) beta";

namespace {

uint16_t adrnumber(std::string_view s)
{
  int64_t v = ival(s);
  // The sign is dropped and the value capped: "-5" gives 5, "70000" gives 65535.
  if (v < 0) v = -v;
  return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

}  // namespace

// Splits "name@zone:net/node.point"; name, zone and point may be missing. "2:240/5.7" gives zone
// 2, net 240, node 5, point 7. Nothing is reported on bad input: without a slash, or with the
// separators out of order, the numbers stay 0.
void splitfido(std::string_view adr, FidoAdr& frec)
{
  frec = FidoAdr();
  std::string s(adr);
  const size_t at = s.find('@');
  if (at != std::string::npos) {
    // A name keeps a section sign or pilcrow at its ends.
    frec.username = trimtext(copystr(s, 1, static_cast<int>(std::min<size_t>(at, 35))));
    s.erase(0, at + 1);
  }
  s = trim(s);
  const size_t colon = s.find(':'), slash = s.find('/'), dot = s.find('.');
  if (slash == std::string::npos) return;
  if (colon != std::string::npos && colon > slash) return;
  if (dot != std::string::npos && dot < slash) return;
  size_t netstart = 0;
  if (colon != std::string::npos) {
    frec.zone = adrnumber(std::string_view(s).substr(0, colon));
    netstart = colon + 1;
  }
  frec.net = adrnumber(std::string_view(s).substr(netstart, slash - netstart));
  if (dot != std::string::npos) {
    // Set by the dot alone, so ".0" also counts as a point.
    frec.ispoint = true;
    frec.point = adrnumber(std::string_view(s).substr(dot + 1));
    frec.node = adrnumber(std::string_view(s).substr(slash + 1, dot - slash - 1));
  } else {
    frec.node = adrnumber(std::string_view(s).substr(slash + 1));
  }
}

std::string fidoadrtext(const FidoAdr& a, bool withpoint)
{
  std::string s;
  if (a.zone != 0) s = std::to_string(a.zone) + ":";
  s += std::to_string(a.net) + "/" + std::to_string(a.node);
  if (withpoint && a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

// Four hex digits each for net and node: 240/5 gives "00F00005.REQ". Zone and point do not enter
// the name.
std::string requestfilename(const FidoAdr& link) { return hex(link.net, 4) + hex(link.node, 4) + ".REQ"; }

}  // namespace dunrik::tulvo
