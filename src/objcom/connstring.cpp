/*
 * Turns a connection string into an open stream in two steps: parseconnstring fills a ConnParams
 * without touching a device, then comminit creates and opens the matching stream. For RAWIP and
 * TELNET the address is split off first and only the text behind it goes to parseoptions; for the
 * other types everything behind the type word does. Parse failures travel as ConnParse values,
 * which comminit turns into nullptr.
 */
#include "objcom/connstring.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "base/debug.h"
#include "objcom/fossilstream.h"
#include "objcom/serialstream.h"
#include "objcom/tcpstream.h"
#include "platform/path.h"

namespace dunrik {

namespace objcom {
// A successful comminit does not clear this, so it may still hold an older text; look at it only
// after a nullptr.
std::string errorstr;
}  // namespace objcom

namespace {

constexpr const char* badge = "ObjCOM";

// A decimal number of digits only; false for an empty or overlong text.
bool decimal(std::string_view s, int32_t& v)
{
  if (s.empty()) return false;
  // from_chars alone would accept a leading minus sign, so the digits are checked first. A value
  // too large for 32 bits fails below through ec.
  for (char c : s)
    if (c < '0' || c > '9') return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// Characters from (1-based) position pos, at most n.
std::string_view at(std::string_view s, std::size_t pos, std::size_t n = std::string_view::npos)
{
  // A position behind the end gives an empty view where substr would throw, so a bare "SPEED"
  // reaches decimal as empty text and is refused.
  return pos - 1 < s.size() ? s.substr(pos - 1, n) : std::string_view();
}

// Two blanks in a row yield an empty piece, which matches no option and is skipped. The views
// point into s, which must outlive them.
std::vector<std::string_view> pieces(std::string_view s)
{
  std::vector<std::string_view> r;
  while (!s.empty()) {
    std::size_t b = s.find(' ');
    r.push_back(s.substr(0, b));
    if (b == std::string_view::npos) break;
    s.remove_prefix(b + 1);
  }
  return r;
}

ConnParse parseoptions(std::string_view rest, ConnParams& p)
{
  for (std::string_view piece : pieces(rest)) {
    int32_t v = 0;
    if (piece.starts_with("PORT")) {
      // Position 6 lies behind the four letters and one separator; at most two digits are read, so
      // "PORT:2" gives 2.
      if (!decimal(at(piece, 6, 2), v)) return ConnParse::badnumber;
      p.port = v;
    } else if (piece.starts_with("SPEED")) {
      if (!decimal(at(piece, 7), v)) return ConnParse::badnumber;
      p.speed = v;
    } else if (piece.starts_with("PARAMETERS")) {
      // One character each for data bits, parity and stop bits: "PARAMETERS:8N1" gives 8, N and 1.
      // A character that is no digit leaves its default in place instead of failing, and parity is
      // taken only when both digits are good.
      std::string_view d = at(piece, 12, 1), par = at(piece, 13, 1), st = at(piece, 14, 1);
      int32_t dv = 0, sv = 0;
      bool dok = decimal(d, dv), sok = decimal(st, sv);
      if (dok) p.databits = static_cast<uint8_t>(dv);
      if (sok) p.stopbits = static_cast<uint8_t>(sv);
      if (dok && sok && !par.empty()) p.parity = par[0];
    } else if (piece.starts_with("IGNORECD")) {
      p.ignorecd = true;
    } else if (piece.starts_with("FLOW")) {
      p.softflow = at(piece, 6) == "SOFT";
    }
  }
  return ConnParse::ok;
}

// "host:port", "[v6]:port", or a bare host (port 0).
bool splitaddress(std::string_view a, std::string& host, int32_t& port)
{
  port = 0;
  std::string_view h = a, ps;
  if (a.starts_with('[')) {
    std::size_t e = a.find(']');
    if (e == std::string_view::npos) return false;
    // The brackets stay part of the host: "[::1]:23" gives "[::1]" and port 23.
    h = a.substr(0, e + 1);
    std::string_view after = a.substr(e + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      ps = after.substr(1);
      if (!decimal(ps, port)) return false;
    }
  } else if (std::size_t c = a.rfind(':'); c != std::string_view::npos &&
                                           a.find(':') == c) {
    h = a.substr(0, c);
    if (!decimal(a.substr(c + 1), port)) return false;
  }
  host = std::string(h);
  // A host name or address: letters, digits, '.', '-', '_', ':' and brackets.
  for (char ch : host)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_' ||
          ch == ':' || ch == '[' || ch == ']'))
      return false;
  return !host.empty() && host != "[]" && port >= 0 && port <= 65535;
}

}  // namespace

ConnParse parseconnstring(std::string_view s, ConnParams& p)
{
  p = ConnParams{};
  std::string u = fnupper(s);
  // Length of the type word plus one separator: 7 for the six-letter words, 6 for RAWIP.
  std::size_t skip = 7;
  if (u.starts_with("FOSSIL")) {
    p.type = TConnType::cfossil;
  } else if (u.starts_with("SERIAL")) {
    p.type = TConnType::cserial;
  } else if (u.starts_with("RAWIP")) {
    p.type = TConnType::crawip;
    skip = 6;
  } else if (u.starts_with("TELNET")) {
    p.type = TConnType::ctelnet;
  } else {
    return ConnParse::unknowntype;
  }
  if (p.type == TConnType::crawip || p.type == TConnType::ctelnet) {
    // The address keeps its spelling; options may follow it.
    std::string_view rest = at(s, skip + 1);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    std::size_t b = rest.find(' ');
    int32_t port = 0;
    if (!splitaddress(rest.substr(0, b), p.host, port)) return ConnParse::badaddress;
    // Port 0 stands for no port given, so an explicit "host:0" is treated the same way.
    if (port == 0) {
      if (p.type == TConnType::crawip) return ConnParse::badaddress;
      port = 23;
    }
    p.tcpport = static_cast<uint16_t>(port);
    std::string opts = b == std::string_view::npos ? std::string() : fnupper(rest.substr(b + 1));
    // The options may overwrite serial fields that mean nothing here, so the state before them is
    // kept and restored. A malformed number among them still fails the whole string.
    ConnParams keep = p;
    ConnParse r = parseoptions(opts, p);
    // Only IgnoreCD means anything on a connection.
    keep.ignorecd = p.ignorecd;
    p = keep;
    return r;
  }
  return parseoptions(at(u, skip + 1), p);
}

std::unique_ptr<TCommStream> comminit(std::string_view s)
{
  ConnParams p;
  switch (parseconnstring(s, p)) {
    case ConnParse::ok: break;
    case ConnParse::unknowntype: objcom::errorstr = "Unknown connection type specified"; return nullptr;
    case ConnParse::badnumber: return nullptr;
    case ConnParse::badaddress:
      objcom::errorstr = "Invalid host or port in connection string";
      return nullptr;
  }
  if (p.type == TConnType::crawip || p.type == TConnType::ctelnet) {
    debuglog(badge, std::string(p.type == TConnType::ctelnet ? "TELNET " : "RAWIP ") + p.host +
                        ":" + std::to_string(p.tcpport), 1);
    auto t = std::make_unique<TTcpStream>();
    if (!t->connect(p.host, p.tcpport, p.type == TConnType::ctelnet)) {
      // The text is copied out because the stream is destroyed on return.
      objcom::errorstr = t->errorstr;
      return nullptr;
    }
    // Set after connecting, so the connection is made with the default carrier setting.
    t->ignorecd = p.ignorecd;
    return t;
  }
  debuglog(badge,
           "P" + (p.port > 0 ? std::to_string(p.port) : std::string("/dev/modem")) + " S" +
               std::to_string(p.speed) + " " + std::to_string(p.databits) + p.parity +
               std::to_string(p.stopbits),
           1);
  std::unique_ptr<TCommStream> c;
  if (p.type == TConnType::cfossil) {
    auto drv = makefossildriver();
    c = std::make_unique<TFossilStream>(drv);
    // open can succeed although the driver never confirmed its initialisation, hence the second
    // test below.
    bool ok = c->open(static_cast<uint8_t>(p.port), p.speed, p.databits, p.parity, p.stopbits);
    // A driver that did not answer the initialisation gives no line.
    if (ok && !c->initsucceeded()) {
      // Only this driver class offers an error text of its own; another driver, or an empty text,
      // gets the general message.
      auto* sd = dynamic_cast<SerialFossilDriver*>(drv.get());
      c->errorstr = sd && !sd->lasterror().empty() ? sd->lasterror() : "FOSSIL driver not found";
      ok = false;
    }
    if (!ok) {
      objcom::errorstr = c->errorstr;
      return nullptr;
    }
  } else {
    c = std::make_unique<tSerialStream>();
    if (!c->open(static_cast<uint8_t>(p.port), p.speed, p.databits, p.parity, p.stopbits)) {
      objcom::errorstr = c->errorstr;
      return nullptr;
    }
  }
  c->ignorecd = p.ignorecd;
  return c;
}

}  // namespace dunrik
