// The EMSI handshake of the calling side: our EMSI_DAT until the peer
// acknowledges it, then the peer's EMSI_DAT, checked and evaluated.
#include "transport/emsi.h"

#include <algorithm>

#include "base/crc.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "transport/fidomailer.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncfido";
constexpr auto pollstep = std::chrono::milliseconds(50);

bool ishex4(std::string_view s)
{
  return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return hexdigitval(c) >= 0; });
}

// Where the field that starts at the "{" at open ends: the index of its
// closing "}" (a doubled "}" belongs to the text), or npos.
std::size_t fieldend(std::string_view s, std::size_t open)
{
  // Pairs are taken from left to right, so "}}}" is one brace of text and then the end. For
  // "{a}}b}" with open at 0 the scan skips 2 and 3 and returns 5.
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] != '}') continue;
    if (i + 1 < s.size() && s[i + 1] == '}') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string convert2sevenbit(std::string_view s)
{
  static const char* digits = "0123456789abcdef";
  std::string r;
  for (char ch : s) {
    auto c = static_cast<uint8_t>(ch);
    if (c == '\\' || c > 0x7E) {
      r += '\\';
      r += digits[c >> 4];
      r += digits[c & 15];
    } else {
      r += ch;
    }
  }
  return r;
}

namespace {

// s between open and close, each close inside doubled.
std::string enclose(std::string_view s, char open, char close)
{
  std::string r(1, open);
  for (char c : s) {
    r += c;
    if (c == close) r += c;
  }
  return r + close;
}

}  // namespace

std::string emsifield(std::string_view s) { return enclose(s, '{', '}'); }

std::string emsisubfield(std::string_view s) { return enclose(s, '[', ']'); }

std::string emsidatbody(std::string_view data)
{
  return "EMSI_DAT" + hex(static_cast<int32_t>(data.size()), 4) + std::string(data);
}

std::string emsidatpacket(std::string_view data)
{
  std::string body = emsidatbody(data);
  return "**" + body + hex(crc16block(body.data(), body.size()), 4) + "\r";
}

// On a non-empty s each of the three branches removes at least one character, which is what ends
// the tag and value loop in emsihandshake. A field without its closing "}" runs to the end of s.
std::string extractemsidata(std::string& s, bool secret)
{
  std::string result;
  std::size_t open = s.find('{');
  std::size_t close = s.find('}');
  if (open == std::string::npos) {
    s.clear();
  } else if (close < open) {
    debuglog(badge, "Strange EMSI string: \"" + (secret ? std::string() : s) + "\"", 4);
    s.erase(0, close + 1);
  } else {
    std::size_t end = fieldend(s, open);
    std::string raw = s.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      result += raw[i];
      if (raw[i] == '}' && i + 1 < raw.size() && raw[i + 1] == '}') ++i;
    }
    s.erase(0, end == std::string::npos ? s.size() : end + 1);
  }
  debuglog(badge, "Processing EMSI data: \"" + (secret ? std::string() : result) + "\"", 4);
  return result;
}

// If a field up to the password has no start or no end, the rest of the line is dropped, because
// the password's place can no longer be told. Otherwise "{EMSI}{2:5/1}{pw}{8N1}" after the tag
// becomes "{EMSI}{2:5/1}{}{8N1}".
std::string maskemsipassword(std::string_view line)
{
  std::size_t p = line.find("EMSI_DAT");
  if (p == std::string_view::npos) return std::string(line);
  std::size_t at = p;
  for (int field = 1; field <= 3; ++field) {
    std::size_t open = line.find('{', at);
    if (open == std::string_view::npos) return std::string(line.substr(0, at));
    std::size_t end = fieldend(line, open);
    if (field == 3) {
      std::string r(line.substr(0, open + 1));
      if (end == std::string_view::npos) return r;
      return r + std::string(line.substr(end));
    }
    if (end == std::string_view::npos) return std::string(line.substr(0, open));
    at = end + 1;
  }
  return std::string(line);
}

// The codes emsidata sends, "ZAP,ZMO,XMA,ARC,FNC", would give 800Ch: 0004h, 0008h and, with no
// NRQ, 8000h. An empty list gives 8000h alone.
uint16_t emsicapabilities(std::string_view codes)
{
  std::string u = fnupper(codes);
  uint16_t cap = 0;
  if (u.find("ZMO") != std::string::npos) cap |= hello_zmodem;
  if (u.find("ZAP") != std::string::npos) cap |= hello_zedzap;
  if (u.find("NRQ") == std::string::npos) cap |= hello_wazoo;
  return cap;
}

// The password must stay the third field, where maskemsipassword looks for it. The subfields of
// ident are escaped first, then emsifield doubles any "}" in the whole. Speeds from 9600 up are
// given as "9600", while 2400 stays "2400".
std::string TFidomailer::emsidata(bool maskpassword)
{
  int32_t speed = connectspeed();
  std::string ident = emsisubfield(convert2sevenbit(sysname)) + emsisubfield("") +
                      emsisubfield(convert2sevenbit(username)) + emsisubfield("-Unpublished-") +
                      emsisubfield(speed >= 9600 ? "9600" : std::to_string(speed)) + emsisubfield("");
  std::string d = emsifield("EMSI") + emsifield(akas) + emsifield(maskpassword ? "" : password) +
                  emsifield("8N1,PUA") + emsifield("ZAP,ZMO,XMA,ARC,FNC") + emsifield(hex(prodcode, 2)) +
                  emsifield("Tamrix") + emsifield(verstr) + emsifield("") + emsifield("IDENT") +
                  emsifield(ident);
  if (sendtrx) d += emsifield("TRX#") + emsifield("[" + hex(secsfrom70(), 8) + "]");
  return d;
}

// Returns a line from its first "*" on; up to 256 earlier characters go to the debug log. The time
// limit covers the whole line, and a timeout or lost carrier returns what has come so far. A bare
// CR and silence both give an empty result, so callers ask t0 afterwards which it was.
std::string TFidomailer::reademsistring(int32_t secs)
{
  t0.settimeout(secs);
  std::string result, before;
  for (;;) {
    if (t0.timeout() || !carrier()) break;
    int c = readbyte();
    if (c < 0) {
      linewait(pollstep);
      continue;
    }
    if (c == '\r' || c == '\n') break;
    if (c < 32) continue;
    if (result.empty() && c != '*') {
      if (before.size() < 256) before += static_cast<char>(c);
      continue;
    }
    result += static_cast<char>(c);
    if (result.size() >= emsi_maxline) break;
  }
  debuglog(badge, "Read EMSI string: \"" + maskemsipassword(result) + "\",\"" + before + "\"", 4);
  return result;
}

// Returns 0 on failure and 2 once the peer's data is accepted, on which performnetcall goes on to
// wazoosession.
uint8_t TFidomailer::emsihandshake()
{
  output(mcInfo, "EMSI");
  log(' ', "sType: EMSI");
  const int64_t start = secsfrom70();
  const std::string body = emsidatbody(emsidata(false));
  const std::string crc = hex(crc16block(body.data(), body.size()), 4);
  debuglog(badge, "EMSIData: \"" + maskemsipassword("**" + body + crc) + "\"", 4);

  // Our packet until the peer acknowledges it. Every line read counts
  // against the line budget, so a peer that keeps requesting cannot hold
  // the handshake.
  int silences = 5, linesleft = 200, requests = 0;
  bool pending = false, acked = false;
  pendingline_.clear();
  do {
    // Not sent again while input is still waiting after the last line: that may already be the
    // acknowledgement.
    if (!pending) {
      sendtext("**");
      sendtext(body);
      // The peer cannot check the packet before its CRC arrives, so what is waiting here answers
      // something older. Clearing after the CRC could discard the acknowledgement.
      fcommobj->purgeinbuffer();
      sendtext(crc + "\r");
    }
    std::string line;
    bool expired = false;
    // Requests and empty lines keep this loop reading; another line ends it, as does a timeout.
    // Each timeout costs one of the 5 silences, so a mute peer is given up after about 25 seconds.
    for (;;) {
      line = reademsistring(5);
      expired = t0.timeout();
      --linesleft;
      if (expired) {
        sendtext(std::string(emsi_inq) + "\r");
        break;
      }
      if (line == emsi_req) {
        // The first two requests get no answer of their own, as our packet is already out; from
        // the third on each gets an inquiry.
        if (++requests >= 3) sendtext(std::string(emsi_inq) + "\r");
      } else if (!line.empty()) {
        break;
      }
      if (linesleft <= 0 || !carrier()) break;
    }
    if (line.starts_with(emsi_ack)) {
      acked = true;
      // The peer's data may follow its acknowledgement on the same line.
      pendingline_ = line.substr(14);
    }
    pending = !expired && fcommobj->charavail();
    if (expired) --silences;
    if (line == emsi_nak) output(mcError, getres2(30004, 23));
  } while (!acked && silences > 0 && linesleft > 0 && carrier());
  if (!carrier()) log('%', "carrier lost");
  if (!acked) return 0;

  // The peer's packet.
  int tries = 10;
  bool good = false;
  std::string line;
  do {
    // Text left over from the acknowledgement's line comes before any new read. It is cleared
    // explicitly because a moved-from string has unspecified content.
    if (!pendingline_.empty()) {
      line = std::move(pendingline_);
      pendingline_.clear();
    } else {
      line = reademsistring(7);
    }
    if (line.empty()) {
      // Silence is answered with emsi_hbt; an empty line from a bare CR or LF just costs one of
      // the 10 tries.
      if (t0.timeout()) {
        sendtext(std::string(emsi_hbt) + "\r");
        delayms(200);
      }
    } else {
      while (line.starts_with(emsi_ack)) line.erase(0, 14);
      std::size_t stars = line.find("**");
      line.erase(0, stars == std::string::npos ? line.size() : stars);
      if (line.starts_with("**EMSI_DAT")) {
        debuglog(badge, "Received EMSI_DAT", 4);
        std::string lentext = line.substr(10, 4);
        // Tag and length take 14 characters, so a length of 0012 puts the CRC at 14 + 18 = 32. The
        // test against line.size() keeps substr from throwing on a packet cut short; crctext then
        // stays empty and the packet is refused.
        std::size_t at = 14 + static_cast<std::size_t>(ishex4(lentext) ? hexval(lentext) : 0);
        std::string crctext;
        if (ishex4(lentext) && at < line.size()) {
          crctext = line.substr(at, 4);
          line.erase(at, 4);
        }
        debuglog(badge, "Read CRC: \"" + crctext + "\"", 4);
        // With the CRC cut out, line is "**" plus the checked part. The asterisks are skipped
        // because the CRC of our own packet leaves them out too.
        good = ishex4(crctext) &&
               static_cast<uint16_t>(hexval(crctext)) == crc16block(line.data() + 2, line.size() - 2);
        if (!good) {
          sendtext(std::string(emsi_nak) + "\r");
          output(mcInfo, getres2(30004, 24));
        } else {
          delayms(150);
          sendtext(std::string(emsi_ack) + "\r" + emsi_ack + "\r");
        }
      }
    }
    --tries;
  } while (!good && tries > 0 && carrier());
  if (!good) {
    if (!carrier()) log('%', "carrier lost");
    return 0;
  }

  // The peer's data, field by field.
  hello = THelloRec();
  // The calls below must keep their order: each consumes one field, and leaving one out would
  // shift all later ones.
  std::string s = line;
  extractemsidata(s);  // tag
  std::string remoteakas = extractemsidata(s);
  log(' ', "AKA: " + visiblecontrols(remoteakas));
  if (checkremoteaddr && !emsiakamatches(remoteakas, destaddr)) {
    log('%', "address mismatch: called " + destaddr + ", remote " + visiblecontrols(remoteakas));
    output(mcError, "Remote address mismatch: %s", {visiblecontrols(remoteakas)});
    return 0;
  }
  std::string pw = trim(extractemsidata(s, true));
  if (!pw.empty()) {
    if (!stricmp(pw, password)) {
      debuglog(badge, "Password error", 1);
      log('%', "password error");
      return 0;
    }
    debuglog(badge, "Password ok", 3);
  }
  extractemsidata(s);  // link codes
  std::string compat = extractemsidata(s);
  log(' ', "Compatibility: " + visiblecontrols(compat));
  hello.h.capabilities = emsicapabilities(compat);
  extractemsidata(s);  // product code
  std::string name = extractemsidata(s);
  std::string ver = extractemsidata(s);
  std::string serial = extractemsidata(s);
  log(' ', "Using: " + visiblecontrols(name) + " v" + visiblecontrols(ver) +
               (serial.empty() ? std::string() : " (" + visiblecontrols(serial) + ")"));
  int64_t trx = 0;
  while (!s.empty()) {
    std::string tag = extractemsidata(s);
    std::string value = extractemsidata(s);
    // The value comes in brackets, as in "[6553F100]": the first character is skipped and eight
    // digits give 1700000000. min keeps substr from throwing on an empty value, and the unsigned
    // cast keeps values from 80000000h up positive.
    if (fnupper(tag) == "TRX#") trx = static_cast<uint32_t>(hexval(value.substr(std::min<std::size_t>(1, value.size()), 8)));
  }
  if (trx != 0) {
    // Logged only: this program never sets the system clock.
    int64_t diff = trx - start;
    log(' ', "Timediff: " + std::to_string(diff));
    if (settime) {
      log(' ', "clock left unchanged (difference " + std::string(diff >= 0 ? "+" : "") +
                   std::to_string(diff) + " seconds)");
      output(mcInfo, getres2(30004, 25));
    }
  }
  return 2;
}

}  // namespace dunrik
