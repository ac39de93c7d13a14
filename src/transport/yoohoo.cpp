// The YooHoo hello exchange of the calling side: our hello out, the peer's
// YOOHOO, the peer's hello in, its data into the netcall log.
#include "transport/yoohoo.h"

#include <algorithm>
#include <sstream>

#include "base/crc.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "transport/fidomailer.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncfido";
// The wait handed to linewait() when no byte is there, between two checks of timer and carrier.
constexpr auto pollstep = std::chrono::milliseconds(50);

void put16(uint8_t* p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Copies the whole field, bytes after a NUL included; the caller's offset must leave room for N
// bytes.
template <std::size_t N, typename T>
void putbytes(uint8_t* p, const std::array<T, N>& a)
{
  std::copy_n(reinterpret_cast<const uint8_t*>(a.data()), N, p);
}

template <std::size_t N, typename T>
void getbytes(const uint8_t* p, std::array<T, N>& a)
{
  std::copy_n(p, N, reinterpret_cast<uint8_t*>(a.data()));
}

// A fixed text field up to its first NUL, at most max characters.
template <std::size_t N>
std::string getzstring(const std::array<char, N>& f, std::size_t max)
{
  // The search stays inside the field, so a peer's text without a NUL simply ends at the limit.
  std::size_t n = std::min<std::size_t>(max, N);
  return std::string(f.data(), std::find(f.data(), f.data() + n, '\0'));
}

}  // namespace

// Offsets are the running sum of the field sizes (10 + 60 = 70, 70 + 20 = 90) and end at 116 + 12
// = 128. Any change here needs the same change in unpackhello().
std::array<uint8_t, hellosize> packhello(const hellor& h)
{
  std::array<uint8_t, hellosize> p{};
  put16(&p[0], h.signal);
  put16(&p[2], h.hello_version);
  put16(&p[4], h.product);
  put16(&p[6], h.hiversion);
  put16(&p[8], h.loversion);
  putbytes(&p[10], h.my_name);
  putbytes(&p[70], h.sysop_name);
  put16(&p[90], h.zone);
  put16(&p[92], h.net);
  put16(&p[94], h.node);
  put16(&p[96], h.point);
  putbytes(&p[98], h.my_password);
  putbytes(&p[106], h.reserved2);
  put16(&p[114], h.capabilities);
  putbytes(&p[116], h.reserved3);
  return p;
}

// Reads hellosize bytes from p without a length check and takes the values as they come; the CRC
// is the caller's business.
hellor unpackhello(const uint8_t* p)
{
  hellor h;
  h.signal = get16(&p[0]);
  h.hello_version = get16(&p[2]);
  h.product = get16(&p[4]);
  h.hiversion = get16(&p[6]);
  h.loversion = get16(&p[8]);
  getbytes(&p[10], h.my_name);
  getbytes(&p[70], h.sysop_name);
  h.zone = get16(&p[90]);
  h.net = get16(&p[92]);
  h.node = get16(&p[94]);
  h.point = get16(&p[96]);
  getbytes(&p[98], h.my_password);
  getbytes(&p[106], h.reserved2);
  h.capabilities = get16(&p[114]);
  getbytes(&p[116], h.reserved3);
  return h;
}

void TFidomailer::inithellopacket()
{
  hello = THelloRec();
  hellor& h = hello.h;
  h.signal = 'o';
  h.hello_version = 1;
  h.product = prodcode;
  // The high byte is the major number and the low byte the minor: 0x010C goes out as 1 and 12.
  h.hiversion = static_cast<uint16_t>(version >> 8);
  h.loversion = static_cast<uint16_t>(version & 0xFF);
  setzero(h.my_name.data(), std::string_view(sysname).substr(0, 59), h.my_name.size());
  setzero(h.sysop_name.data(), std::string_view(username).substr(0, 19), h.sysop_name.size());
  h.zone = fa.zone;
  h.net = fa.net;
  h.node = fa.node;
  h.point = fa.point;
  setzero(h.my_password.data(), password, h.my_password.size());
  h.capabilities = hello_zmodem | hello_zedzap;
  if (username.find('@') != std::string::npos) h.capabilities |= hello_dowhat;
  // The copy is what fmsh() sends. hello itself is overwritten by the peer's packet in fmrh(), so
  // this must run before the exchange starts.
  ownhello = h;
}

// Sends our hello until the peer acknowledges it, at most ten times. Returns 2 when acknowledged,
// 1 when no answer came in time or the carrier dropped, 0 when the tenth sending was still
// answered by "?" or ENQ.
uint8_t TFidomailer::fmsh()
{
  const auto packet = packhello(ownhello);
  const uint16_t crc = crc16block(packet.data(), packet.size());
  for (int tries = 1;; ++tries) {
    sendbyte(fido_hellostart);
    sendtext(std::string(packet.begin(), packet.end()));
    // The peer can judge the packet only after the CRC, so whatever arrived earlier is no answer
    // to it and is dropped before the CRC goes out.
    fcommobj->purgeinbuffer();
    sendbyte(static_cast<uint8_t>(crc >> 8));
    sendbyte(static_cast<uint8_t>(crc & 0xFF));
    t0.settimeout(40);
    int c = -1;
    bool answered = false;
    for (;;) {
      // A lost carrier expires the timer, so it leaves by the same way as silence.
      if (!carrier()) t0.settimeout(0);
      if (t0.timeout()) break;
      c = readbyte();
      if (c == fido_ack || c == '?' || c == fido_enq) {
        answered = true;
        break;
      }
      if (c < 0) linewait(pollstep);
    }
    if (c == '?') {
      output(mcError, getres2(30004, 20) + " #%d", {tries});
      debuglog(badge, "yoohoo hello send error", 1);
    }
    delayms(200);
    if (!answered) return 1;
    if (c == fido_ack) return 2;
    if (tries >= 10) return 0;
  }
}

// A state machine entered at 1: states 1 and 4 ask with ENQ, 2 and 3 look for the start byte, 5
// and 6 collect the packet, 8 checks it, 9 rejects and 10 accepts. The 70 seconds of t0 are set
// only in state 1 and cover all repeats together; collecting runs on t1.
bool TFidomailer::fmrh(uint8_t state)
{
  int errors = 0;
  std::string buf;
  for (;;) {
    switch (state) {
      case 1:
        t0.settimeout(70);
        sendbyte(fido_enq);
        state = 2;
        break;
      case 2: {
        if (t0.timeout() || !carrier()) return false;
        int c = readbyte();
        if (c < 0) linewait(pollstep);
        else state = c == fido_hellostart ? 5 : 3;
        break;
      }
      // Something other than the start byte came: read on through it, and ask again only once the
      // line has been quiet for 50 ms, so that the purge in state 4 does not cut into a hello on
      // its way.
      case 3: {
        if (t0.timeout()) {
          state = 4;
          break;
        }
        int c = readbyte();
        if (c == fido_hellostart) {
          state = 5;
        } else if (c < 0) {
          delayms(50);
          if (!carrier()) return false;
          if (!fcommobj->charavail()) state = 4;
        }
        break;
      }
      case 4:
        fcommobj->purgeinbuffer();
        sendbyte(fido_enq);
        state = 2;
        break;
      case 5:
        t1.settimeout(30);
        buf.clear();
        state = 6;
        break;
      case 6: {
        if (t1.timeout() || !carrier()) return false;
        // The length alone ends the packet, since its data may hold any byte value. Reading stops
        // at 130 bytes, 128 and the CRC.
        int c;
        while (buf.size() < hellosize + 2 && (c = readbyte()) >= 0) buf += static_cast<char>(c);
        if (buf.size() == hellosize + 2) {
          // The timer starts at 30, so fewer than 20 left means that about 10 seconds have passed.
          state = 8;
        } else if (t1.secstotimeout() < 20) {
          debuglog(badge, "hello packet incomplete after 10 seconds", 1);
          return false;
        } else {
          linewait(pollstep);
        }
        break;
      }
      case 8: {
        const auto* p = reinterpret_cast<const uint8_t*>(buf.data());
        // hello is filled before the CRC is compared, so its contents count only when this method
        // returns true.
        hello.h = unpackhello(p);
        hello.crc = 0;
        // The CRC comes high byte first, unlike the packet's words: 12h 34h is 1234h.
        const uint16_t got = static_cast<uint16_t>((p[hellosize] << 8) | p[hellosize + 1]);
        state = got == crc16block(p, hellosize) ? 10 : 9;
        break;
      }
      case 9:
        // The tenth bad packet ends the exchange without another "?", so the peer is asked to
        // repeat nine times at most.
        if (++errors >= 10) return false;
        sendbyte('?');
        output(mcError, getres2(30004, 21) + " #%d", {errors});
        state = 2;
        break;
      case 10:
        // Purging comes before the ACK, so leftovers go while anything the peer sends in answer to
        // it is kept.
        fcommobj->purgeinbuffer();
        sendbyte(fido_ack);
        output(mcInfo, getres2(30004, 22));
        return true;
      default:
        return false;
    }
  }
}

// Runs the exchange in its fixed order: our hello, the peer's YOOHOO, the peer's hello. Returns 2
// when both hellos are through, 1 when ours got no answer or the peer's failed with the carrier
// still up, and 0 for the other failures, an address mismatch included.
uint8_t TFidomailer::fmys(uint8_t /*state*/)
{
  output(mcInfo, "YooHoo");
  log(' ', "sType: FTS-0006 (YooHoo)");
  uint8_t r = fmsh();
  if (r == 0) {
    debuglog(badge, "Error sending hello packet", 1);
    return 0;
  }
  if (r == 1) return 1;
  t0.settimeout(30);
  for (;;) {
    if (!carrier()) {
      log('%', "carrier lost");
      return 0;
    }
    if (t0.timeout()) {
      debuglog(badge, "yoohoo hello timeout", 1);
      return 0;
    }
    int c = readbyte();
    // Other bytes before YOOHOO are dropped, but they do not extend the 30 seconds.
    if (c == fido_yoohoo) break;
    if (c < 0) linewait(pollstep);
  }
  if (!fmrh(1)) {
    debuglog(badge, "Error receiving hello packet", 1);
    return carrier() ? 1 : 0;
  }
  // Logged before the address check, so a call that reached the wrong system still shows who
  // answered.
  loghellodata();
  if (checkremoteaddr && !hellomatches(hello.h, destaddr)) {
    const hellor& h = hello.h;
    std::string remote = std::to_string(h.zone) + ":" + std::to_string(h.net) + "/" +
                         std::to_string(h.node) + "." + std::to_string(h.point);
    log('%', "address mismatch: called " + destaddr + ", remote " + remote);
    output(mcError, "Remote address mismatch: %s", {remote});
    return 0;
  }
  return 2;
}

// Reads hello, so it must follow a successful fmrh(). The texts are the peer's and pass through
// visiblecontrols() on their way into the log.
void TFidomailer::loghellodata()
{
  const hellor& h = hello.h;
  log(' ', "Node: " + visiblecontrols(getzstring(h.my_name, 59)));
  log(' ', "Sysop: " + visiblecontrols(getzstring(h.sysop_name, 19)));
  log(' ', "Capabilities: " + hex(h.capabilities, 4));
  log(' ', "Using: " + visiblecontrols(productname(h.product)) + " v" + std::to_string(h.hiversion) + "." +
               formi(h.loversion, 2));
}

// Looks the code up in a list of lines "hex code,name,...": the line "2A,Name,x" gives "Name" for
// 42. The first match wins. An unreadable list or an unlisted code gives an empty string, code 0
// gives "unknown".
std::string TFidomailer::productname(uint16_t pc)
{
  std::string text;
  if (!readwholefile(dospath(productlist), text)) return {};
  std::istringstream f(text);
  if (pc == 0) return "unknown";
  std::string line;
  while (std::getline(f, line)) {
    // getline() removes only the LF, so the CR of a CR LF line end is taken off here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;  // code 0, never asked for here
    if (hexval(line.substr(0, comma)) != pc) continue;
    std::string rest = line.substr(comma + 1);
    std::size_t next = rest.find(',');
    // A name counts only when a second comma closes it; "2A,Name" alone gives "unknown".
    return next == std::string::npos ? "unknown" : rest.substr(0, next);
  }
  return {};
}

void TFidomailer::fms()
{
  output(mcInfo, "FTS-0001 / " + getres2(30004, 26));
  log(' ', "sType: FTS-0001");
  delayms(2000);
}

}  // namespace dunrik
