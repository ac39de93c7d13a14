// TModemNetcall: the netcall over a modem line. It opens the line from a
// connection string, initialises the modem, dials the server's numbers in
// turn with redial waits until a CONNECT comes, keeps the netcall log
// (netcalllog.h), offers its descendants the carrier, break and time-out
// tests that raise the netcall aborts, and hangs up. The mailers built on
// it add the protocol that runs once connect() succeeded.
//
// The modem conversation: commands are sent with a CR; the first line the
// modem sends back is taken as the command's echo and dropped, the next
// non-empty line is the reply. Replies are returned, not judged ("OK" and
// "ERROR" are not looked at); a dial succeeds on a reply starting with
// "CONNECT" (or "CARRIER", taken as "CONNECT"). "~" in a command is a
// pause of one second, two backslashes separate commands.
//
// Every wait runs on the netcall's timer over the platform clock and polls
// the line and the keyboard: Esc breaks, Space ends a redial wait, "+"
// and "-" move the current wait by a second. The keyboard is reached
// through keysource, which the front end fills with the user interface's
// key input (netcall/consolekeys.h); left empty, no key is read.
//
// Owns the line (once active), the timer, the log and the progress sink.
// Not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "transport/netcall.h"
#include "transport/netcalllog.h"
#include "transport/timer.h"
#include "objcom/commstream.h"

namespace dunrik {

enum TStateDialup {
  SDInitialize,
  SDSendDial,
  SDWaitForConnect,
  SDWaitForNextCall,
  SDModemAnswer,  // declared, never entered
  SDConnect,
  SDNoConnect,
  SDUserBreak,  // declared, never entered
};

// How far the reading of the modem's reply to a command has come.
enum TModemAnswerState { SMExpectingEcho, SMExpectingAnswer, SMDone };

// What a progress sink may offer the dial-up besides its lines: which
// timer its time display shows. A sink that does not implement it shows
// its own elapsed time throughout.
class TDialupDisplay {
 public:
  virtual ~TDialupDisplay() = default;
  // Show the time left on t, counting down (nullptr: back to the
  // window's own elapsed time).
  virtual void showcountdown(const TTimer* t) = 0;
  // Restart the window's own timer (online time counts from now).
  virtual void restarttimer() = 0;
};

// Where the dial-up and the break test read keys: a key waiting, and the
// next key character (an extended key is NUL, then its code).
struct TKeySource {
  std::function<bool()> keypressed;
  std::function<char()> readkey;
};

// Line speed from a CONNECT line: the first run of digits when it is at
// least 300 and divides 115200, else 0.
int32_t bauddetect(std::string_view s);
// Number lists: numbers separated by blanks.
// The count of numbers (an empty list counts 1).
int32_t countphonenumbers(std::string_view phonenumbers);
// The first number; the list rotates, so calls cycle through all numbers.
std::string getnextphonenumber(std::string& phonenumbers);

class TModemNetcall : public TNetcall {
 public:
  TModemNetcall(std::string acomminit, std::unique_ptr<TProgressOutput> aprogressoutput);
  // An already open line: active and connected, no connection string.
  TModemNetcall(std::unique_ptr<TCommStream> p, std::unique_ptr<TProgressOutput> aprogressoutput);
  // Hangs up when connected, closes the line, logs "exiting" ("-").
  ~TModemNetcall() override;

  // Opens the line when not yet active; on failure ferrormsg, the
  // progress sink (mcError) and the log ("%") get the reason.
  bool activate();
  // The dial-up; true when connected. A direct line (no numbers) is
  // connected without dialling.
  virtual bool connect();
  // The hang-up (DTR drop, "+++", "AT H0" when a number was dialled).
  virtual void disconnect();

  // One modem command; returns its reply line (empty when none came within
  // timeoutmodemanswer seconds).
  std::string sendcommand(std::string s, double timeoutmodemanswer);
  // Commands separated by two backslashes; the reply to the last.
  std::string sendmultcommand(std::string_view s, double timeoutmodemanswer);
  // Reads at most one character of the modem's reply (waits 2 ms when
  // none is there).
  void processincoming();
  // Handles at most one key press.
  void processkeypresses(bool acceptspace);
  // ENetcallHangup "carrier lost" without carrier; reads a waiting key
  // (Esc notes the break); ENetcallBreak "user break" once a break is
  // noted.
  void testbreak();
  // ENetcallTimeout "timeout" when the netcall timer expired, else testbreak.
  void testtimeout();

  // The netcall log.
  void slogfilename(std::string_view s) { log_.open(s); }
  void log(char c, std::string_view s) { log_.log(c, s); }
  void logtxrxfile(std::string_view fn, bool outgoing) { log_.logtxrxfile(fn, outgoing); }
  void logrxfile(std::string_view fn) { log_.logtxrxfile(fn, false); }
  void logtxfile(std::string_view fn) { log_.logtxrxfile(fn, true); }

  // Read by the descendants and the front ends.
  TCommStream* commobj() { return fcommobj.get(); }
  TTimer& timer() { return *ftimerobj; }
  bool connected() const { return fconnected; }
  bool active() const { return factive; }
  const std::string& errormsg() const { return ferrormsg; }
  const std::string& phonenumber() const { return fphonenumber; }
  int32_t linespeed() const { return flinespeed; }
  const std::string& connectstring() const { return fconnectstring; }
  bool gotuserbreak() const { return fgotuserbreak; }
  TModemAnswerState modemanswerstate() const { return modemanswerstate_; }
  const std::string& modemanswer() const { return modemanswer_; }

  // Dial parameters, set by the front end from the server's settings.
  std::string phonenumbers;         // blank-separated; empty: a direct line
  std::string commandinit = "ATZ";  // several commands joined by "\\"
  std::string commanddial = "ATD";  // the number is appended
  int32_t maxdialattempts = 3;      // over all numbers
  int32_t redialwaittime = 40;      // seconds between attempts
  int32_t timeoutconnectionestablish = 90;  // seconds for the connect after dialling
  int32_t timeoutmodeminit = 10;    // seconds for the init and each init reply

  // The keyboard (empty: none).
  TKeySource keysource;

 protected:
  std::unique_ptr<TCommStream> fcommobj;
  std::unique_ptr<TTimer> ftimerobj;
  bool fconnected = false;
  bool factive = false;
  bool fgotuserbreak = false;
  std::string ferrormsg;
  std::string fcomminit;
  std::string fphonenumber;
  int32_t flinespeed = 0;
  std::string fconnectstring;

 private:
  TDialupDisplay* display();
  void delay(int ms);
  // One state of the dial-up; returns the next.
  TStateDialup dialstate(TStateDialup state, int32_t& attempts, bool& result);
  void waitforconnect(bool& result);
  void waitfornextcall(int32_t attempts);
  void hangupline();

  TNetcallLog log_;
  TModemAnswerState modemanswerstate_ = SMDone;
  std::string receiveduptonow_;
  std::string modemanswer_;
};

}  // namespace dunrik
