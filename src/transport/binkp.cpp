/*
 * Logs in to a binkp node as the calling side and then starts the file transfer; the helpers parse
 * node addresses and translate file names. binkpsessionsetup is a state machine: it introduces
 * itself, collects the peer's options until the address frame arrives, sends the password or a
 * CRAM-MD5 digest and waits for the answer. Address, password and names must be set in the session
 * beforehand. The password field is overwritten with what was sent, and refusal keeps the reason
 * when the node turns the login down.
 */
#include "transport/binkp.h"

#include <poll.h>

#include <algorithm>
#include <charconv>

#include "base/debug.h"
#include "base/md5.h"
#include "base/resource.h"
#include "base/strings.h"
#include "transport/binkpframe.h"
#include "transport/timer.h"

namespace dunrik {

std::string binkptext(int line) { return getres2(30004, line); }

namespace {

constexpr const char* badge = "ncfido";

// Each pair of hexadecimal digits as one byte; an invalid pair gives 0.
std::string decodehex(std::string_view s)
{
  // Two digits make one byte, so "0aff" gives two bytes; a single digit left at the end is
  // dropped.
  std::string r;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    int h = hexdigitval(s[i]), l = hexdigitval(s[i + 1]);
    r += static_cast<char>(h < 0 || l < 0 ? 0 : h * 16 + l);
  }
  return r;
}

// The whole text must be a decimal number of at most 65535: "", "+5", "12a" and "70000" fail, and
// v then keeps its value.
bool readnumber(std::string_view s, uint16_t& v)
{
  unsigned n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty() || n > 65535) return false;
  v = static_cast<uint16_t>(n);
  return true;
}

// The CRAM challenge of an "OPT" line: the text after " CRAM-" up to the
// next blank; when it names MD5, what follows its first "-". Empty when
// there is none or the hash is another.
std::string cramchallenge(const std::string& opt)
{
  std::size_t p = opt.find(" CRAM-");
  if (p == std::string::npos) return {};
  // Six is the length of " CRAM-". "OPT CRAM-MD5-1a2b" leaves "MD5-1a2b" here and "1a2b" at the
  // end; a list such as "SHA1/MD5-1a2b" works too.
  std::string t = opt.substr(p + 6);
  t = t.substr(0, t.find(' '));
  if (t.find("MD5") == std::string::npos) return {};
  std::size_t d = t.find('-');
  return d == std::string::npos ? std::string() : t.substr(d + 1);
}

}  // namespace

// The zone of the called address, 2 if it names none, is the default for the peer's entries:
// called as "2:240/1", the node is recognised by "240/1@fidonet" as well.
bool listsaddress(std::string_view list, std::string_view called)
{
  BinkpAddr want, got;
  if (!parsebinkpaddr(called, want, 2)) return false;
  for (std::size_t p = 0; p < list.size();) {
    // The last entry has no blank after it, so find's npos is capped to the end of the list. Two
    // blanks in a row give an empty entry, which fails to parse and is passed over.
    std::size_t e = std::min(list.find(' ', p), list.size());
    if (parsebinkpaddr(list.substr(p, e - p), got, want.zone) && got == want) return true;
    p = e + 1;
  }
  return false;
}

// Splits "2:240/1.5@net" into zone 2, net 240, node 1 and point 5; the domain is ignored. Net and
// node are required. The parts are collected in r, so a is unchanged when parsing fails.
bool parsebinkpaddr(std::string_view s, BinkpAddr& a, uint16_t defzone)
{
  s = s.substr(0, s.find('@'));
  BinkpAddr r;
  r.zone = defzone;
  std::size_t colon = s.find(':');
  if (colon != std::string_view::npos) {
    if (!readnumber(s.substr(0, colon), r.zone)) return false;
    s.remove_prefix(colon + 1);
  }
  std::size_t slash = s.find('/');
  if (slash == std::string_view::npos || !readnumber(s.substr(0, slash), r.net)) return false;
  s.remove_prefix(slash + 1);
  std::size_t dot = s.find('.');
  if (!readnumber(s.substr(0, dot), r.node)) return false;
  // A dot demands a number after it, so "240/1." is rejected.
  if (dot != std::string_view::npos && !readnumber(s.substr(dot + 1), r.point)) return false;
  a = r;
  return true;
}

// Makes a peer's file name usable as a local one. Escapes are decoded before the path is cut, so
// an encoded slash counts as a separator: "dir\x2fa b.zip" becomes "dir/a b.zip", then "a b.zip"
// and finally "a_b.zip".
std::string binkplocalname(std::string_view offered)
{
  std::string s;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    if (offered[i] == '\\' && i + 3 < offered.size() && offered[i + 1] == 'x' &&
        hexdigitval(offered[i + 2]) >= 0 && hexdigitval(offered[i + 3]) >= 0) {
      s += static_cast<char>(hexdigitval(offered[i + 2]) * 16 + hexdigitval(offered[i + 3]));
      i += 3;
    } else {
      s += offered[i];
    }
  }
  std::size_t cut = s.find_last_of("/\\:");
  if (cut != std::string::npos) s.erase(0, cut + 1);
  for (char& c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) c = '_';
  }
  // Keeps the result from being empty or starting with a dot: ".." becomes "_..".
  if (s.empty() || s[0] == '.') s.insert(0, "_");
  return s;
}

// Blanks would split the name into several words of a frame, so they go out as "\x20". The
// backslash is escaped too, or a name containing "\x41" would be decoded to something else.
std::string binkpescapename(std::string_view name)
{
  static const char* d = "0123456789abcdef";
  std::string r;
  // unsigned char matters here: bytes from 128 up could otherwise be negative and index outside
  // the digit table.
  for (unsigned char c : name) {
    if (c <= ' ' || c > 126 || c == '\\') {
      r += "\\x";
      r += d[c >> 4];
      r += d[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

TBinkpSession::TBinkpSession(TNetcall& nc, TCommStream& l) : netcall(nc), line(l) {}

void TBinkpSession::log(char cls, const std::string& text)
{
  if (netlog.log) netlog.log(cls, text);
}

// Returns early when input arrives or, with forwrite, when the line can take output. Without a
// handle to poll it sleeps at most a millisecond, so the caller has to keep checking.
void TBinkpSession::idlewait(MonoDuration max, bool forwrite)
{
  int fd = line.gethandle();
  if (fd < 0) {
    sleepfor(std::min<MonoDuration>(max, std::chrono::milliseconds(1)));
    return;
  }
  pollfd p{fd, static_cast<short>(POLLIN | (forwrite ? POLLOUT : 0)), 0};
  clock().pollfds(&p, 1, max);
}

// Gives 0 after a login, 1 when the node is busy and 2 for every other failure. A state that
// reaches a verdict calls finish, which sets the result and Done; timeout, user break, lost line
// and exceptions leave the loop through ending instead.
uint8_t TBinkpSession::binkpsessionsetup()
{
  enum State { WaitConn, WaitAddr, SendPasswd, AuthRemote, IfSecure, WaitOk, Done };
  tBinkpFrame f(line);
  multiplebatchcapability = false;
  cramused = false;
  TTimer timer;
  // Set once for the whole setup and not restarted by incoming frames, so a peer that keeps
  // talking cannot prolong it.
  timer.settimeout(setuptimeout);
  netcall.output(mcVerbose, binkptext(40));
  State state = WaitConn;
  int laststate = -1;
  uint8_t result = 2;
  std::string challenge;
  enum { running, timedout, userbreak, lost, failed } ending = running;
  auto finish = [&](TMsgClass cls, const std::string& format, uint8_t r, const FmtArgs& args = {}) {
    netcall.output(cls, format, args);
    result = r;
    state = Done;
  };

  try {
    while (state != Done) {
      if (timer.timeout()) {
        ending = timedout;
        break;
      }
      if (state != laststate) {
        debuglog(badge, "binkp session setup state " + std::to_string(state), 4);
        laststate = state;
      }
      switch (state) {
        case WaitConn: {
          f.sendcommandframe(M_NUL, "SYS " + (sysname.empty() ? std::string("Tamrix system") : sysname));
          f.sendcommandframe(M_NUL, "ZYZ " + username);
          std::string ver = verstr;
          std::erase(ver, 'v');
          f.sendcommandframe(M_NUL, "VER Tamrix/" + ver + "/Linux binkp/1.1");
          f.sendcommandframe(M_ADR, akas);
          f.readfromstream(false);
          state = WaitAddr;
          break;
        }
        case WaitAddr:
          if (!f.sisready()) break;
          switch (f.sframetype()) {
            case M_NUL: {
              std::string par = f.scommandpar();
              log(' ', par);
              if (par.starts_with("OPT")) {
                std::string c = cramchallenge(par);
                // A later OPT line without a usable challenge does not erase one already found.
                // Only lines before the address frame count, since that frame ends this state.
                if (!c.empty()) challenge = c;
              }
              if (par.starts_with("VER") && par.find("binkp/1.1") != std::string::npos)
                multiplebatchcapability = true;
              break;
            }
            case M_ADR: {
              // The password goes only to the node called: one of the
              // peer's addresses must be the one we dialled.
              std::string par = f.scommandpar();
              if (!listsaddress(par, destaddr)) {
                log('%', "address mismatch: called " + destaddr + ", remote " + par);
                f.sendcommandframe(M_ERR, "Remote address does not match the node called");
                finish(mcError, binkptext(41), 2, {par});
              } else {
                state = SendPasswd;
              }
              break;
            }
            case M_ERR:
              finish(mcError, binkptext(42), 2);
              break;
            case M_BSY:
              finish(mcError, binkptext(43), 1);
              break;
            default:
              break;
          }
          // Read on only while still waiting here; after the address frame, the next read comes
          // once the password is out.
          if (state == WaitAddr) f.readfromstream(false);
          break;
        case SendPasswd: {
          debuglog(badge, "Challenge: " + challenge, 3);
          // "-" is the protocol's word for no password.
          std::string sent = "-";
          if (!password.empty() && password != "-") {
            if (!challenge.empty()) {
              // The challenge travels as hexadecimal text, but the digest is computed over the
              // bytes it stands for.
              std::string answer = cram_md5(password, decodehex(challenge));
              for (char& c : answer) c = locase(c);
              sent = "CRAM-MD5-" + answer;
              cramused = true;
            } else if (requirecram) {
              log('%', "Remote offers no CRAM-MD5: password not sent");
              f.sendcommandframe(M_ERR, "CRAM-MD5 authentication required");
              finish(mcError, binkptext(44), 2);
              // Leaves the switch with the state already Done, so no password frame follows.
              break;
            } else {
              netcall.output(mcInfo, binkptext(45));
              log('%', "Warning: password sent in plain text (remote offers no CRAM-MD5)");
              sent = password;
            }
          }
          f.sendcommandframe(M_PWD, sent);
          // IfSecure decides by this field whether an answer is awaited. Since it now holds the
          // digest or "-", the real password must be set again before another setup on this
          // session.
          password = sent;
          state = AuthRemote;
          break;
        }
        case AuthRemote:
          state = IfSecure;
          break;
        case IfSecure:
          // Without a password the login counts as done at once, and the peer's M_OK is not
          // awaited.
          if (password == "-") {
            finish(mcInfo, binkptext(46), 0);
          } else {
            f.readfromstream(false);
            state = WaitOk;
          }
          break;
        case WaitOk:
          if (!f.sisready()) break;
          log(' ', f.scommandpar());
          switch (f.sframetype()) {
            case M_OK:
              finish(mcInfo,
                     binkptext(cramused ? 47 : 48),
                     0);
              break;
            case M_BSY:
              finish(mcError, binkptext(43), 1);
              break;
            case M_ERR:
              // The node does not take our password; its words say why.
              refusal = formatline(getres2(11100, 3), {destaddr, f.scommandpar()});
              log('%', refusal);
              // The peer's words are passed as an argument, so a percent sign in them is not taken
              // for a format.
              finish(mcError, "%s", 2, {refusal});
              break;
            default:
              break;
          }
          // After M_OK nothing more is read here, which leaves the following frames to the file
          // transfer.
          if (state != Done) f.readfromstream(false);
          break;
        case Done:
          break;
      }
      netcall.output(mcVerbose, "");
      if (escapepressed && escapepressed()) {
        ending = userbreak;
        break;
      }
      // Nothing waiting: a connection that is gone ends the setup, else
      // wait for the line instead of spinning.
      if (state != Done && !line.charavail()) {
        if (!line.carrier()) {
          ending = lost;
          break;
        }
        // Capped at 50 ms so that the escape key and the timer are checked regularly; the max
        // keeps an expired timer from giving a negative wait.
        idlewait(std::min<MonoDuration>(seconds(std::max(timer.secstotimeout(), 0.0)),
                                        std::chrono::milliseconds(50)),
                 false);
      }
    }
  } catch (const ENetcall& e) {
    debuglogexception(e);
    netcall.output(mcError, "%s", {std::string(e.what())});
    log('%', e.what());
    // The error is already shown and logged here, so the switch below only returns 2 for it.
    ending = failed;
  }
  switch (ending) {
    case timedout:
      netcall.output(mcError, binkptext(50));
      log('%', "timeout");
      return 2;
    case userbreak:
      netcall.output(mcError, binkptext(51));
      log('%', "user break");
      return 2;
    case lost:
      if (state == WaitOk) {
        // Gone without a word once it had our password: it refused it.
        refusal = loginrefused(destaddr);
        netcall.output(mcError, "%s", {refusal});
        log('%', refusal);
        return 2;
      }
      netcall.output(mcError, binkptext(52));
      log('%', "Connection lost");
      return 2;
    case failed:
      return 2;
    case running:
      break;
  }
  return result;
}

// Both steps report any failure as 3, so a busy node is not told apart from a refused login here.
int32_t binkpsession(TBinkpSession& s)
{
  if (s.binkpsessionsetup() != 0) return 3;
  return s.binkpfiletransfer() == 0 ? 0 : 3;
}

}  // namespace dunrik
