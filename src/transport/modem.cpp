/*
 * Dials through a modem on a TCommStream and hangs it up again. connect() steps dialstate() from
 * initialising over dialling and waiting to a connection or to giving up; without phone numbers it
 * takes the open channel as connected. The waiting loops poll processincoming(), which gathers
 * reply lines, and processkeypresses(), which lets the user shorten, lengthen or break off a wait.
 * They share modemanswerstate_, modemanswer_ and receiveduptonow_, and what one step leaves there
 * is read by the next.
 */
#include "transport/modem.h"

#include <chrono>

#include "base/debug.h"
#include "base/strings.h"
#include "objcom/connstring.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncmodem";
// A modem reply line longer than this is cut (modems send short lines).
constexpr std::size_t maxanswerline = 255;


}  // namespace

// Takes the first run of digits in s and accepts it only if it is at least 300 and divides 115200
// evenly, else 0. "CONNECT 9600" gives 9600 (115200 / 9600 = 12), while "CONNECT 33600" gives 0,
// as 14400 is left over.
int32_t bauddetect(std::string_view s)
{
  std::size_t i = 0;
  while (i < s.size() && (s[i] < '0' || s[i] > '9')) ++i;
  int64_t n = 0;
  bool any = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    any = true;
    // Digits past the ninth significant one are ignored, so n stays below 1000000000 and fits the
    // int32_t result.
    if (n < 100000000) n = n * 10 + (s[i] - '0');
  }
  if (!any || n < 300 || 115200 % n != 0) return 0;
  return static_cast<int32_t>(n);
}

// Counts the numbers separated by blanks; trimming after each one makes a run of blanks a single
// separator. An empty list counts as 1.
int32_t countphonenumbers(std::string_view phonenumbers)
{
  std::string s = trim(phonenumbers);
  int32_t count = 1;
  for (std::size_t p; (p = s.find(' ')) != std::string::npos;) {
    s = trim(std::string_view(s).substr(p + 1));
    ++count;
  }
  return count;
}

// Returns the first number and moves it to the end of the list, so that repeated calls go round:
// "111 222 333" returns "111" and leaves "222 333 111". A single number stays where it is.
std::string getnextphonenumber(std::string& phonenumbers)
{
  phonenumbers = trim(phonenumbers);
  std::size_t p = phonenumbers.find(' ');
  if (p == std::string::npos) return phonenumbers;
  std::string number = phonenumbers.substr(0, p);
  phonenumbers = trim(std::string_view(phonenumbers).substr(p + 1)) + " " + number;
  return number;
}

TModemNetcall::TModemNetcall(std::string acomminit, std::unique_ptr<TProgressOutput> aprogressoutput)
    : TNetcall(std::move(aprogressoutput)),
      ftimerobj(std::make_unique<TTimer>()),
      fcomminit(std::move(acomminit))
{
}

// Takes over a stream that is already open: the object counts as active and connected from the
// start, unless p is null.
TModemNetcall::TModemNetcall(std::unique_ptr<TCommStream> p,
                             std::unique_ptr<TProgressOutput> aprogressoutput)
    : TModemNetcall(std::string(), std::move(aprogressoutput))
{
  fcommobj = std::move(p);
  factive = fcommobj != nullptr;
  fconnected = factive;
}

TModemNetcall::~TModemNetcall()
{
  // No exception may leave a destructor, so a failing hang-up is only logged. It comes before the
  // close because it still needs the stream.
  try {
    if (fconnected) disconnect();
  } catch (const std::exception& e) {
    debuglogexception(e);
  }
  if (factive && fcommobj) {
    fcommobj->close();
    fcommobj.reset();
    factive = false;
  }
  ftimerobj.reset();
  log_.log('-', "exiting");
  log_.close();
}

// Null when the progress output is of another kind, so callers check before showing a countdown.
TDialupDisplay* TModemNetcall::display()
{
  return dynamic_cast<TDialupDisplay*>(progressoutput.get());
}

void TModemNetcall::delay(int ms) { sleepfor(std::chrono::milliseconds(ms)); }

bool TModemNetcall::activate()
{
  if (!factive) {
    fcommobj = comminit(fcomminit);
    factive = fcommobj != nullptr;
  }
  if (!factive) {
    ferrormsg = objcom::errorstr;
    output(mcError, "%s", {ferrormsg});
    log('%', ferrormsg);
  }
  return factive;
}

// Handles at most one character per call. After "ATZ" the modem may send "ATZ", CR, CR, LF, "OK",
// CR: the first CR ends the echo, the next CR and LF are empty lines and are skipped, and the last
// CR makes "OK" the answer and the state SMDone.
void TModemNetcall::processincoming()
{
  if (!fcommobj || !fcommobj->charavail()) {
    // Keeps the loops that call this from spinning while nothing arrives.
    delay(2);
    return;
  }
  char c = fcommobj->getchar();
  if (c == '\r' || c == '\n') {
    switch (modemanswerstate_) {
      // The first line end closes the echo, whatever the line held; its text is dropped below.
      case SMExpectingEcho:
        modemanswerstate_ = SMExpectingAnswer;
        break;
      case SMExpectingAnswer:
        if (receiveduptonow_.empty()) return;
        modemanswer_ = receiveduptonow_;
        modemanswerstate_ = SMDone;
        debuglog(badge, "Modem answer: " + inquotes(modemanswer_), 4);
        break;
      case SMDone:
        break;
    }
    // The line is used up (in SMDone too, so nothing piles up unread).
    receiveduptonow_.clear();
  } else if (c != 0 && receiveduptonow_.size() < maxanswerline) {
    receiveduptonow_ += c;
  }
}

// Esc ends the current wait, "+" and "-" move its end by a second, and Space ends it early where
// acceptspace allows. A zero byte announces a second one with the key's code.
void TModemNetcall::processkeypresses(bool acceptspace)
{
  if (!keysource.keypressed || !keysource.readkey || !keysource.keypressed()) return;
  char c = keysource.readkey();
  if (c == 0) {
    // Pseudo keys of the mouse handler stand for Space, Esc, "+" and "-".
    switch (static_cast<unsigned char>(keysource.readkey())) {
      case 241: c = ' '; break;
      case 243: c = '\x1b'; break;
      case 248: c = '+'; break;
      case 249: c = '-'; break;
      default: return;
    }
  }
  TTimer& t = *ftimerobj;
  switch (c) {
    case '\x1b':
      t.settimeout(0);
      // sendcommand() waits on a timer of its own, so setting ftimerobj to 0 would not end its
      // loop; the state does.
      modemanswerstate_ = SMDone;
      receiveduptonow_.clear();
      debuglog(badge, "User break", 2);
      fgotuserbreak = true;
      break;
    case ' ':
      if (acceptspace) t.settimeout(0);
      break;
    case '+':
      t.settimeout(t.secstotimeout() + 1);
      break;
    case '-':
      // The wait is shortened only while more than a second is left.
      if (t.secstotimeout() > 1) t.settimeout(t.secstotimeout() - 1);
      break;
    default:
      break;
  }
}

// Raises ENetcallHangup once the carrier is gone, and ENetcallBreak after Esc. fgotuserbreak stays
// set, so later calls raise again until connect() starts a new dialling.
void TModemNetcall::testbreak()
{
  if (fcommobj && !fcommobj->carrier()) throw ENetcallHangup();
  if (!fgotuserbreak && keysource.keypressed && keysource.readkey && keysource.keypressed()) {
    char c = keysource.readkey();
    if (c == 0) {
      keysource.readkey();  // the code of an extended key: dropped
    } else if (c == '\x1b') {
      fgotuserbreak = true;
      log('-', "User break.");
      output(mcInfo, "User break - aborting...");
    }
  }
  if (fgotuserbreak) throw ENetcallBreak();
}

void TModemNetcall::testtimeout()
{
  if (ftimerobj->timeout()) throw ENetcallTimeout();
  testbreak();
}

// Sends s with a CR and returns the modem's reply line, or an empty string when none came in time
// or the user pressed Esc. Each "~" is a pause of one second: "ATZ~ATM0" sends "ATZ", waits, then
// sends "ATM0" and the CR.
std::string TModemNetcall::sendcommand(std::string s, double timeoutmodemanswer)
{
  debuglog(badge, "SendCommand: " + inquotes(s), 4);
  if (!fcommobj) return {};
  fcommobj->purgeinbuffer();
  s = trim(s);
  if (s.empty()) return {};
  // A stale reply never stands in for this command's.
  modemanswer_.clear();
  for (std::size_t p; (p = s.find('~')) != std::string::npos;) {
    fcommobj->sendstring(s.substr(0, p), false);
    s.erase(0, p + 1);
    delay(1000);
  }
  fcommobj->sendstring(s + "\r", false);
  // A timer apart from ftimerobj, whose time the caller may still be measuring across several
  // commands.
  TTimer echo;
  echo.settimeout(timeoutmodemanswer);
  receiveduptonow_.clear();
  modemanswerstate_ = SMExpectingEcho;
  while (!echo.timeout() && modemanswerstate_ != SMDone) {
    processincoming();
    processkeypresses(false);
  }
  if (modemanswerstate_ != SMDone) modemanswer_.clear();
  delay(200);
  debuglog(badge, "SendCommand: Got modem answer " + inquotes(modemanswer_), 4);
  return modemanswer_;
}

// Splits s at each pair of backslashes, sends the parts one after the other and returns the last
// reply. Every part gets the full time-out. A remainder of a single character is not sent.
std::string TModemNetcall::sendmultcommand(std::string_view s, double timeoutmodemanswer)
{
  debuglog(badge, "SendMultCommand: " + inquotes(s), 4);
  std::string rest = trim(s);
  std::string reply;
  while (rest.size() > 1) {
    std::size_t p = rest.find("\\\\");
    std::string command = trim(p == std::string::npos ? std::string_view(rest)
                                                      : std::string_view(rest).substr(0, p));
    reply = sendcommand(command, timeoutmodemanswer);
    rest = p == std::string::npos ? std::string() : trim(std::string_view(rest).substr(p + 2));
    processkeypresses(false);
  }
  return reply;
}

bool TModemNetcall::connect()
{
  if (!factive) {
    output(mcVerbose, "Opening comm channel");
    if (!activate()) return false;
  }
  // With nothing to dial, fphonenumber is not set here, and disconnect() skips the hang-up while
  // it is empty.
  if (trim(phonenumbers).empty()) {
    log('=', "CONNECT");
    fconnected = true;
    return true;
  }
  fgotuserbreak = false;
  debuglog(badge,
           "Dialup: Numbers " + inquotes(phonenumbers) + ", Init " + inquotes(commandinit) +
               ", Dial " + inquotes(commanddial) + ", MaxDialAttempts " +
               std::to_string(maxdialattempts) + ", ConnectionTimeout " +
               std::to_string(timeoutconnectionestablish) + ", RedialWait " +
               std::to_string(redialwaittime),
           3);
  TStateDialup state = SDInitialize;
  int32_t attempts = 0;
  bool result = false;
  do {
    state = dialstate(state, attempts, result);
    processkeypresses(true);
    // Esc ends the dialling whatever state comes next.
    if (fgotuserbreak) {
      output(mcInfo, "Got user break");
      break;
    }
  } while (state != SDConnect && state != SDNoConnect);
  return result;
}

// Carries out one state and returns the next. Each retry goes back to SDInitialize, so the modem
// is set up anew before every dial. With maxdialattempts at 3, attempts is 1, 2 and 3 after the
// dials, and the third failure gives SDNoConnect.
TStateDialup TModemNetcall::dialstate(TStateDialup state, int32_t& attempts, bool& result)
{
  TTimer& t = *ftimerobj;
  switch (state) {
    case SDInitialize:
      output(mcInfo, "Init modem");
      t.settimeout(timeoutmodeminit);
      if (commandinit.empty()) {
        fcommobj->sendstring("\r", false);
        delay(150);
        fcommobj->sendstring("\r", false);
        delay(300);
        sendcommand("AT", 1);
      } else {
        sendmultcommand(commandinit, timeoutmodeminit);
      }
      // The timer spans the whole initialisation and Esc sets it to 0, so an overrun and a user
      // break both end here.
      return t.timeout() ? SDNoConnect : SDSendDial;
    case SDSendDial: {
      ++attempts;
      fphonenumber = getnextphonenumber(phonenumbers);
      output(mcInfo, "Dial %s try %d", {fphonenumber, attempts});
      // Hyphens are shown to the user but not sent: "555-1234" is dialled as "5551234".
      std::erase(fphonenumber, '-');
      // A dial prefix may carry further commands before two backslashes.
      sendmultcommand(commanddial + fphonenumber, 1);
      return SDWaitForConnect;
    }
    case SDWaitForConnect:
      waitforconnect(result);
      return result ? SDConnect : SDWaitForNextCall;
    case SDWaitForNextCall:
      waitfornextcall(attempts);
      return attempts < maxdialattempts ? SDInitialize : SDNoConnect;
    default:
      return SDNoConnect;
  }
}

void TModemNetcall::waitforconnect(bool& result)
{
  TTimer& t = *ftimerobj;
  t.settimeout(timeoutconnectionestablish);
  TDialupDisplay* disp = display();
  if (disp) disp->showcountdown(&t);
  while (!t.timeout() && modemanswerstate_ != SMDone) {
    processincoming();
    processkeypresses(false);
    output(mcVerbose, "");
  }
  if (disp) disp->showcountdown(nullptr);
  // A completed reply line, not the Esc that also ends the reading.
  if (modemanswerstate_ == SMDone && !fgotuserbreak) {
    output(mcInfo, "%s", {modemanswer_});
    delay(200);
    std::string reply = modemanswer_;
    // Both words have seven letters, so "CARRIER 9600" becomes "CONNECT 9600" and is treated alike
    // from here on.
    if (reply.starts_with("CARRIER")) reply = "CONNECT" + reply.substr(7);
    if (reply.starts_with("CONNECT")) {
      if (disp) disp->restarttimer();
      result = true;
      fconnectstring = reply;
      fconnected = true;
      flinespeed = bauddetect(reply);
      log('=', reply);
      // Gives the carrier signal up to 1.5 seconds to rise, since testbreak() takes a missing
      // carrier for a hang-up.
      if (!fcommobj->carrier()) {
        delay(500);
        if (!fcommobj->carrier()) delay(1000);
      }
      return;
    }
  }
  output(mcInfo, "No connect");
  // An empty number tells disconnect() that there is no dialled line to hang up.
  fphonenumber.clear();
  fcommobj->sendstring("\r", false);  // breaks off the modem's dialling
  delay(1000);
}

void TModemNetcall::waitfornextcall(int32_t attempts)
{
  TTimer& t = *ftimerobj;
  t.settimeout(redialwaittime);
  output(mcInfo, "Wait for next dial attempt");
  // After the last attempt no further dial follows, so there is nothing to wait for.
  if (attempts >= maxdialattempts) return;
  TDialupDisplay* disp = display();
  if (disp) disp->showcountdown(&t);
  // Each complete reply line is looked at once; a RING (an incoming call)
  // restarts the wait. Lines go on being read throughout, so a RING after
  // the modem's BUSY or NO CARRIER is seen too.
  auto lookatreply = [&] {
    // Esc sets SMDone as well, but without a reply line behind it.
    if (modemanswerstate_ != SMDone || fgotuserbreak) return;
    bool ring = modemanswer_.find("RING") != std::string::npos;
    modemanswer_.clear();
    modemanswerstate_ = SMExpectingAnswer;
    if (ring) {
      output(mcInfo, "Ring detected");
      t.settimeout(redialwaittime);
    }
  };
  // The reply that ended waitforconnect(), such as "BUSY", is still there; it is looked at and
  // cleared so that reading can go on.
  lookatreply();
  // If the dial command's echo never came, the next line would be dropped as that echo, and a RING
  // with it.
  if (modemanswerstate_ == SMExpectingEcho) modemanswerstate_ = SMExpectingAnswer;
  while (!t.timeout()) {
    output(mcVerbose, "");
    processincoming();
    processkeypresses(true);
    lookatreply();
  }
  if (disp) disp->showcountdown(nullptr);
}

// Hangs up only a line that was dialled; otherwise just the connected mark is cleared. The stream
// itself stays open, so connect() can be called again.
void TModemNetcall::disconnect()
{
  if (fconnected) log('=', "hangup");
  if (!fphonenumber.empty() && fcommobj) {
    output(mcInfo, "Hanging up");
    debuglog(badge, "Hangup", 3);
    try {
      hangupline();
    } catch (const ENetcall& e) {
      // A line that died under us is hung up already.
      debuglog(badge, std::string("Hangup: ") + e.what(), 2);
    }
  }
  fconnected = false;
}

// Tries two ways in turn: first DTR is dropped for half a second, and up to 3 seconds more while
// the carrier holds; then the modem is called back to command mode and told to hang up.
void TModemNetcall::hangupline()
{
  TCommStream& line = *fcommobj;
  // With ignorecd the carrier signal says nothing, so it counts as down and the loops below do not
  // wait for it.
  auto carrierup = [&] { return !line.ignorecd && line.carrier(); };
  line.purgeinbuffer();
  line.setdtr(false);
  delay(500);
  for (int i = 0; i < 6 && carrierup(); ++i) delay(500);
  line.setdtr(true);
  delay(500);
  if (line.readytosend(3)) {
    // "+++" is the Hayes escape from data to command mode and is sent without a CR; in data mode,
    // "AT H0" would otherwise go out as data.
    line.sendstring("+++", false);
    for (int i = 0; i < 4 && carrierup(); ++i) delay(500);
    delay(100);
  }
  if (line.readytosend(6)) line.sendstring("AT H0\r", false);
}

}  // namespace dunrik
