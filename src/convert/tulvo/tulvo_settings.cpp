// The converter's settings and the small services all its parts share:
// address parsing and the progress hook.
#include <algorithm>
#include <cstdio>

#include "base/numfmt.h"
#include "base/strings.h"
#include "convert/tulvo/tulvo.h"

namespace dunrik::tulvo {

bool commandline = false;
std::string infile;
std::string outfile;
std::string fromadr;
std::string toadr;
uint8_t direction = 0;
std::string bretter;
uint16_t fakenet = 0;
bool adr3d = false;
std::string ppassword;
bool localintl = true;
int32_t _result = 0;
bool dorequest = false;
bool delempty = false;
bool baddir = false;
bool keepvia = false;

uint8_t prodcode = kDefaultProdCode;
const uint16_t version = 0x0001;  // 0.1
const char* const kPidProgram = "Tamrix 0.1.0 (Linux) beta";

FidoAdr _from, _to;
std::vector<BrettH> bretths;
std::vector<std::string> avia;

TulvoDisplay display;

void initvariables()
{
  commandline = false;
  infile.clear();
  outfile.clear();
  fromadr.clear();
  toadr.clear();
  direction = 0;
  bretter.clear();
  fakenet = 0;
  adr3d = false;
  ppassword.clear();
  localintl = true;
  _result = 0;
  dorequest = false;
  delempty = false;
  baddir = false;
  keepvia = false;
}

void resettulvo()
{
  initvariables();
  prodcode = kDefaultProdCode;
  _from = FidoAdr();
  _to = FidoAdr();
  bretths.clear();
  avia.clear();
  display = TulvoDisplay();
}

void mwrt(int x, int y, const std::string& text)
{
  if (display.mwrt) display.mwrt(x, y, text);
}

namespace {

uint16_t adrnumber(std::string_view s)
{
  int64_t v = ival(s);
  if (v < 0) v = -v;
  return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

}  // namespace

void splitfido(std::string_view adr, FidoAdr& frec)
{
  frec = FidoAdr();
  std::string s(adr);
  const size_t at = s.find('@');
  if (at != std::string::npos) {
    frec.username = trim(copystr(s, 1, static_cast<int>(std::min<size_t>(at, 35))));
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

std::string requestfilename(const FidoAdr& link) { return hex(link.net, 4) + hex(link.node, 4) + ".REQ"; }

}  // namespace dunrik::tulvo
