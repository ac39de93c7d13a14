/*
 * Runs one outgoing mailer call from connecting to hanging up. performnetcall either hands the
 * call to a TBinkpSession and copies the results back, or lets fmss find out what the peer speaks
 * and starts the handshake that fits. A handshake that succeeds leads to wazoosession, and one
 * that asks for it leads to a new synchronisation. The steps share aresult as the verdict and the
 * timers t0, t1 and t2, which are initialised before the first fmss. linewait and delayms look for
 * Esc before they wait.
 */
#include "transport/fidomailer.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

#include "base/debug.h"
#include "base/strings.h"
#include "transport/emsi.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncfido";
constexpr auto pollstep = std::chrono::milliseconds(50);

bool leapyear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::array<int, 12> tage = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string getstring(const void* buf, std::size_t len)
{
  std::string s(static_cast<const char*>(buf), len);
  debuglog(badge, "GetString: \"" + s + "\"", 4);
  return s;
}

void setzero(char* buf, std::string_view s, std::size_t ml)
{
  std::size_t n = std::min(s.size(), ml);
  std::copy_n(s.data(), n, buf);
  if (n < ml) buf[n] = '\0';
}

void setfeb(uint16_t y) { tage[1] = leapyear(y) ? 29 : 28; }

// Counts whole days from 1970 and adds the local time of day: 2 January 1970, 01:00:00 gives 86400
// + 3600 = 90000. setfeb must run before the month loop, which reads February from the shared
// table tage; 1 March 2000 counts 31 + 29 days into its year.
int32_t secsfrom70()
{
  std::time_t now = clock().wallnow().sec;
  std::tm t{};
  localtime_r(&now, &t);
  int year = t.tm_year + 1900;
  int64_t days = 0;
  for (int y = 1970; y < year; ++y) days += leapyear(y) ? 366 : 365;
  setfeb(static_cast<uint16_t>(year));
  for (int m = 0; m < t.tm_mon; ++m) days += tage[static_cast<std::size_t>(m)];
  days += t.tm_mday - 1;
  return static_cast<int32_t>(days * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec);
}

bool TEmsiReqCollector::feed(uint8_t c)
{
  if (c < 32) return te();
  s_ += upcase437(static_cast<char>(c));
  return s_.size() == 14 && te();
}

// Drops what precedes the first "*" and then decides. Fewer than 7 characters stay collected, as
// they may be the start of a request still coming in; a longer text is compared and cleared
// whether it matched or not.
bool TEmsiReqCollector::te()
{
  std::size_t star = s_.find('*');
  s_.erase(0, star == std::string::npos ? s_.size() : star);
  if (s_.size() < 7) return false;
  bool req = s_ == emsi_req;
  s_.clear();
  return req;
}

bool emsiakamatches(std::string_view akas, std::string_view called) { return listsaddress(akas, called); }

bool hellomatches(const hellor& h, std::string_view called)
{
  BinkpAddr want;
  if (!parsebinkpaddr(called, want, 2)) return false;
  return (h.zone == 0 || h.zone == want.zone) && h.net == want.net && h.node == want.node &&
         h.point == want.point;
}

void TFidomailer::log(char cls, const std::string& text)
{
  TModemNetcall::log(cls, text);
  if (netlog.log) netlog.log(cls, text);
}

// The front end records a confirmed file before the log line is written.
void TFidomailer::logtxfile(const std::string& fn)
{
  if (netlog.logtxfile) netlog.logtxfile(fn);
  TModemNetcall::logtxfile(fn);
}

void TFidomailer::logrxfile(const std::string& fn)
{
  TModemNetcall::logrxfile(fn);
  if (netlog.logrxfile) netlog.logrxfile(fn);
}

int32_t TFidomailer::connectspeed() { return linespeed() > 0 ? linespeed() : fcommobj->getbpsrate(); }

bool TFidomailer::escapepressed()
{
  bool esc = false;
  // Reads until no key is waiting, so an Esc behind other keys is still found. The second code of
  // an extended key is discarded, or it could pass for a key of its own.
  while (keysource.keypressed && keysource.readkey && keysource.keypressed()) {
    char c = keysource.readkey();
    if (c == '\0' && keysource.keypressed()) keysource.readkey();  // code of an extended key
    esc = esc || c == '\x1b';
  }
  return esc;
}

void TFidomailer::checkbreak()
{
  if (fcommobj->carrier()) testbreak();
}

int TFidomailer::readbyte()
{
  if (!fcommobj->charavail()) return -1;
  // The cast keeps bytes from 80h up positive where char is signed; FFh would otherwise look like
  // the -1 for "nothing waiting".
  return static_cast<uint8_t>(fcommobj->getchar());
}

void TFidomailer::sendbyte(uint8_t b) { fcommobj->sendchar(static_cast<char>(b)); }

void TFidomailer::sendtext(const std::string& s)
{
  int32_t written = 0;
  fcommobj->sendblock(s.data(), static_cast<int32_t>(s.size()), written);
}

bool TFidomailer::carrier() { return fcommobj->carrier(); }

void TFidomailer::linewait(MonoDuration max)
{
  checkbreak();
  int fd = fcommobj->gethandle();
  // Without a descriptor there is nothing to poll, so the full time is slept; with one, arriving
  // input ends the wait early.
  if (fd < 0) {
    sleepfor(max);
    return;
  }
  pollfd p{fd, POLLIN, 0};
  clock().pollfds(&p, 1, max);
}

void TFidomailer::delayms(int ms)
{
  checkbreak();
  sleepfor(std::chrono::milliseconds(ms));
}

// State 1 sends CRs every 2 seconds until the peer returns one, for at most 30 seconds. States 3
// and 4 then alternate for up to 60 seconds: 3 repeats our synchronisation every 3 seconds and
// waits for input, 4 judges a single byte. State 99 ends the loop.
uint8_t TFidomailer::fmss(uint8_t state)
{
  uint8_t result = 0;
  int naks = 0;  // signs of a plain FTS-0001 mailer; not acted on
  TEmsiReqCollector req;
  auto fail = [&] {
    if (carrier()) debuglog(badge, "login timeout", 1);
    else log('%', "carrier lost");
    aresult = fidohandshakefailed;
    result = 0;
    state = 99;
  };
  while (state != 99) {
    switch (state) {
      case 0:
        t0.settimeout(30);
        t1.settimeout(2);
        state = 1;
        break;
      case 1: {
        if (t0.timeout() || !carrier()) {
          fail();
          break;
        }
        int c = readbyte();
        if (c == '\r') {
          delayms(1000);
          state = 2;
          break;
        }
        if (t1.timeout()) {
          t1.settimeout(2);
          sendtext(" \r \r");
        }
        if (c < 0) linewait(pollstep);
        break;
      }
      case 2:
        naks = 0;
        t2.settimeout(60);
        // Zero seconds, so that state 3 sends its first synchronisation without waiting for the
        // 3-second interval.
        t0.settimeout(0);
        state = 3;
        break;
      case 3:
        if (t2.timeout() || !carrier()) {
          fail();
          break;
        }
        if (t0.timeout()) {
          fcommobj->purgeinbuffer();
          if (useemsi) {
            sendtext(std::string(emsi_inq) + "\r");
            delayms(60);
          }
          sendbyte(fido_yoohoo);
          delayms(60);
          sendbyte(fido_tsync);
          t0.settimeout(3);
          // The input was purged above, so a half-collected request must go too, or its start
          // would be joined to unrelated characters.
          req = TEmsiReqCollector();
        }
        if (fcommobj->charavail()) state = 4;
        else linewait(pollstep);
        break;
      case 4: {
        int c = readbyte();
        state = 3;
        if (c == fido_enq) {
          result = 2;
          state = 99;
        } else if (c == fido_nak || c == 'C') {
          ++naks;
        } else if (c >= 0 && useemsi && req.feed(static_cast<uint8_t>(c))) {
          result = 3;
          state = 99;
        }
        break;
      }
      default:
        state = 99;
        break;
    }
  }
  if (naks > 0) debuglog(badge, "NAK or C seen " + std::to_string(naks) + " times", 4);
  return result;
}

int32_t TFidomailer::performnetcall()
{
  aresult = fidonoconnect;
  if (!connect()) return aresult;
  if (usebinkp) {
    // The session works on its own fields, so whatever the caller needs afterwards has to be
    // copied back before returning. The file list is replaced by what the session left, while
    // received files are appended to those already listed.
    TBinkpSession s(*this, *fcommobj);
    s.escapepressed = [this] { return escapepressed(); };
    s.netlog.log = [this](char c, const std::string& t) { log(c, t); };
    s.netlog.logtxfile = [this](const std::string& fn) { logtxfile(fn); };
    s.netlog.logrxfile = [this](const std::string& fn) { logrxfile(fn); };
    s.sysname = sysname;
    s.username = username;
    s.verstr = verstr;
    s.akas = akas;
    s.destaddr = destaddr;
    s.password = password;
    s.outgoingfiles.assign(outgoingfiles.begin(), outgoingfiles.end());
    s.incomingdir = incomingdir;
    aresult = binkpsession(s);
    refusal = s.refusal;
    password = s.password;
    outgoingfiles.assign(s.outgoingfiles.begin(), s.outgoingfiles.end());
    incomingfiles.insert(incomingfiles.end(), s.incomingfiles.begin(), s.incomingfiles.end());
    multiplebatchcapability = s.multiplebatchcapability;
    disconnect();
    return aresult;
  }
  t0.init();
  t1.init();
  t2.init();
  BinkpAddr own;
  fa = BinkpAddr();
  if (parsebinkpaddr(ownaddr, own, 2)) fa = own;
  inithellopacket();
  try {
    bool again = true;
    // Another pass happens only when fmys returns 1, as emsihandshake returns 0 or 2. With
    // maxsyncs at 4, passes 0 to 3 synchronise and a fifth gives up.
    for (int syncs = 0; again; ++syncs) {
      again = false;
      aresult = fidook;
      if (syncs >= maxsyncs) {
        debuglog(badge, "giving up after " + std::to_string(syncs) + " synchronisations", 1);
        aresult = fidohandshakefailed;
      } else {
        uint8_t r = fmss(0);
        if (r == 1) {
          fms();
          aresult = fidohandshakefailed;  // nothing was transferred
        } else if (r == 2 || r == 3) {
          uint8_t h = r == 2 ? fmys(1) : emsihandshake();
          if (h == 0) aresult = fidohandshakefailed;
          else if (h == 1) again = true;
          else wazoosession();
        }
      }
      if (aresult == fidohandshakefailed) log('%', "login handshake failed");
    }
  } catch (const ENetcall& e) {
    debuglogexception(e);
    output(mcError, "%s", {std::string(e.what())});
    log('%', e.what());
    // aresult is fidook from the start of each pass, so an exception in a handshake would
    // otherwise be reported as success. A failure code set earlier is kept.
    if (aresult == fidook) {
      aresult = fidohandshakefailed;
      log('%', "login handshake failed");
    }
  }
  disconnect();
  return aresult;
}

}  // namespace dunrik
