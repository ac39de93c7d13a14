/*
 * Runs a UUCP call from the calling side: it exchanges handshake strings over the line, settles
 * features and protocol letter, then hands control to the protocol object. All waiting is done by
 * polling, with one netcall timer that must be set before a wait begins. Failures travel as
 * exceptions up to performnetcall(), which turns those derived from ENetcall into a text and
 * result 4.
 */
#include "transport/uucp_netcall.h"

#include <chrono>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "transport/uucp_protocol.h"
#include "transport/uucp_protocols.h"

namespace dunrik {

namespace {

constexpr char DLE = 0x10;
// A handshake string longer than this is no handshake.
constexpr std::size_t kMaxHandshake = 1024;

bool isterminator(char c) { return c == 0 || c == 4 || c == '\n' || c == '\r'; }

}  // namespace

TUUCPNetcall::TUUCPNetcall(TCommStream& line, std::unique_ptr<TProgressOutput> sink)
    : TNetcall(std::move(sink)), fcommobj(line)
{
}

TUUCPNetcall::~TUUCPNetcall() = default;

void TUUCPNetcall::log(char cls, const std::string& text)
{
  debuglog("netcall", std::string("Log ") + cls + " " + text, 4);
  if (logsink) logsink(cls, text);
}

void TUUCPNetcall::testbreak()
{
  if (!fcommobj.carrier()) throw ENetcallHangup();
  if (breakpressed && breakpressed()) throw ENetcallBreak();
}

void TUUCPNetcall::testtimeout()
{
  // The timer is tested first, so an expired wait is reported as a time-out even if the carrier is
  // gone too.
  if (ftimerobj.timeout()) throw ENetcallTimeout();
  testbreak();
}

void TUUCPNetcall::multi2()
{
  if (idle) idle();
}

void TUUCPNetcall::mdelay(int ms)
{
  // Sleeps are at most 10 ms, so the idle hook keeps running. Neither carrier nor Esc is tested
  // here, which lets the delay run on a dead line.
  const MonoTime until = monotonicnow() + std::chrono::milliseconds(ms);
  do {
    multi2();
    MonoTime now = monotonicnow();
    if (now >= until) break;
    sleepfor(std::min<MonoDuration>(until - now, std::chrono::milliseconds(10)));
  } while (monotonicnow() < until);
}

void TUUCPNetcall::waitbytes(int32_t n)
{
  // Bytes already waiting satisfy the call at once, even when the timer has expired.
  while (fcommobj.charcount() < n) {
    testtimeout();
    multi2();
    sleepfor(std::chrono::milliseconds(1));
  }
}

// One handshake string: up to NUL, EOT, LF or CR, without a leading DLE
// and the terminator. Bounded in time and length.
std::string TUUCPNetcall::getuustr()
{
  // One deadline covers the whole string and is not extended by arriving bytes. It is tested only
  // when the line is empty; a steady stream is stopped by the length limit instead.
  ftimerobj.settimeout(handshaketimeout);
  std::string s;
  while (s.empty() || !isterminator(s.back())) {
    if (fcommobj.charavail()) {
      s += fcommobj.getchar();
      if (s.size() > kMaxHandshake) throw EUUCProtocol("handshake string too long");
      testbreak();
    } else {
      testtimeout();
      multi2();
      sleepfor(std::chrono::milliseconds(1));
    }
  }
  // The loop leaves at least the terminator in s, so s[0] and pop_back() are valid. A lone
  // terminator yields an empty string, which callers must allow for.
  if (s[0] == DLE) s.erase(0, 1);
  s.pop_back();
  debuglog("uucp", "Handshake: " + s, 4);
  if (s.rfind("Shere", 0) == 0) notegreeting(s);
  return s;
}

// The remote's greeting "Shere=name" (older systems: "Shere" alone).
void TUUCPNetcall::notegreeting(const std::string& s)
{
  // "Shere=alpha" gives "alpha". A bare "Shere" is stored as "?", so remotegreeting is non-empty
  // once any greeting was seen; performnetcall() relies on that.
  std::string name = s.substr(5);
  if (!name.empty() && (name[0] == '=' || name[0] == ' ')) name.erase(0, 1);
  if (std::size_t b = name.find_first_of(" \t"); b != std::string::npos) name.resize(b);
  remotegreeting = name.empty() ? "?" : name;
  log(' ', "remote system: " + remotegreeting);
  // The comparison uses the name as sent, so a greeting without a name fails when a certain system
  // is expected.
  if (!expectedremote.empty() && !stricmp(name, expectedremote))
    throw EUUCProtocol("wrong remote system '" + name + "', expected '" + expectedremote + "'");
}

char TUUCPNetcall::inithandshake()
{
  mdelay(500);
  output(mcVerbose, "UUCP Initial Handshake");
  // What waited on the line goes; a greeting in it is noted first.
  {
    std::string waiting;
    while (fcommobj.charavail() && waiting.size() < 65536) waiting += fcommobj.getchar();
    fcommobj.purgeinbuffer();
    for (std::size_t p = waiting.find("\x10Shere"); p != std::string::npos;
         p = waiting.find("\x10Shere", p + 1)) {
      std::size_t e = p + 1;
      while (e < waiting.size() && !isterminator(waiting[e])) ++e;
      // A greeting cut off before its terminator is ignored. For DLE "Shere=a" NUL at p = 0, e is
      // 8 and the 7 characters between them are passed on.
      if (e < waiting.size()) notegreeting(waiting.substr(p + 1, e - p - 1));
    }
  }
  std::string opts;
  if (ecommand && sizenego)
    opts = " -N05";
  else if (ecommand)
    opts = " -N04";
  else if (sizenego)
    opts = " -N";
  // The NUL is appended as a separate string because one inside a literal would end the text
  // early.
  fcommobj.sendstring(std::string(1, DLE) + "S" + uuname + opts + std::string(1, '\0'), false);

  std::string s;
  // Greetings and other strings before the R reply are skipped, up to five in all, each with its
  // own time limit.
  for (int i = 0; i < 5; ++i) {
    s = getuustr();
    if (!s.empty() && s[0] == 'R') break;
  }
  if (s.rfind("ROK", 0) != 0) {
    if (s == "RLOGIN") throw EUUCProtocol("wrong login name");
    throw EUUCProtocol("got '" + s + "' - aborting");
  }
  log(' ', "UUCP connection established: " + s);
  if (s.size() >= 4 && s[3] == 'N') {
    // "ROKN05" gives 5: bit 1 turns on size negotiation and bit 4 the E command. A value of 0
    // means size negotiation alone.
    const int32_t v = cval(s.substr(4));
    if (v == 0) {
      sizenego = true;
      ecommand = false;
    } else {
      sizenego = (v & 1) != 0;
      ecommand = (v & 4) != 0;
    }
  } else {
    // A plain "ROK" accepts neither feature, so both offers are withdrawn.
    sizenego = false;
    ecommand = false;
  }
  if (sizenego) log(' ', "using size negotiation");
  if (ecommand) log(' ', "using UUCP E command");
  output(mcInfo, std::string("UUCP connection established") +
                     (sizenego && ecommand ? " w/ size neg. and E command"
                      : ecommand           ? " w/ E command"
                      : sizenego           ? " w/ size negotiation"
                                           : ""));

  for (int i = 0; i < 5; ++i) {
    s = getuustr();
    if (!s.empty() && s[0] == 'P') break;
  }
  if (s.empty() || s[0] != 'P') throw EUUCProtocol("got '" + s + "' - aborting");
  const std::string list = s.substr(1);
  log('~', "remote protocols: " + list);
  char chosen = 0;
  // Our own order decides, not the remote's: with "te" here and "Pet" from the remote, t is
  // chosen.
  for (char c : uuprotos)
    if (list.find(c) != std::string::npos) {
      chosen = c;
      break;
    }
  if (!chosen) {
    // The remote is told that no protocol matches before the call is given up.
    fcommobj.sendstring(std::string(1, DLE) + "UN" + std::string(1, '\0'), false);
    throw EUUCProtocol("no common protocol - remote supports: " + list);
  }
  uuprotocol = chosen;
  fcommobj.sendstring(std::string(1, DLE) + "U" + chosen + std::string(1, '\0'), false);
  // The spaces put the caret under the chosen letter in the "remote protocols: " line logged
  // above; for index 2, both stand at column 20, counted from 0.
  log(' ', "selected protocol" + std::string(list.find(chosen) + 1, ' ') + "^");
  output(mcError, "selected protocol: %s", {std::string(1, chosen)});
  return chosen;
}

int32_t TUUCPNetcall::performnetcall()
{
  if (display && !fphonenumber.empty()) {
    log('=', "Connected with: " + fphonenumber);
    display->setheadline(uuname + " (" + fphonenumber + ")");
  }
  // Stays 4 unless runprotocol() returns, so a failure at any earlier step reports 4.
  int32_t result = 4;
  std::unique_ptr<TUUCProtocolSimple> protocol;
  try {
    const char letter = inithandshake();
    protocol = createuucprotocol(letter, *this);
    if (!protocol) throw EUUCProtocol("Protocol unimplemented");
    result = protocol->runprotocol();
  } catch (const ENetcallHangup& e) {
    // A remote that hangs up before it even greeted us did not take the
    // login (Taylor uucico, say, after a wrong password).
    failure = remotegreeting.empty() ? loginrefused(uuremote) : std::string(e.what());
    output(mcError, "%s", {failure});
    result = 4;
  } catch (const ENetcall& e) {
    failure = e.what();
    output(mcError, "%s", {failure});
    result = 4;
  }
  // mdelay() does not test the carrier, so this pause also works after a hang-up.
  if (result != 0) mdelay(750);
  return result;
}

void TUUCPNetcall::finalhandshake()
{
  output(mcVerbose, "UUCP Final Handshake");
  // Nothing is sent or purged once the carrier is gone.
  if (fcommobj.carrier()) {
    fcommobj.sendstring(std::string(1, DLE) + "OOOOOO", false);
    fcommobj.purgeinbuffer();
  }
}

}  // namespace dunrik
