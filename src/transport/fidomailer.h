// TFidomailer: one FidoNet mailer exchange with the boss node of a Fido
// server, always as the calling side. A modem netcall: the Fido front end
// makes it over a connection string (or an open line), sets the dial-up
// fields of TModemNetcall and the fields below and calls performnetcall(),
// which connects (the modem dial-up),
// runs binkp (usebinkp) or, on a modem line, the wake-up synchronisation
// followed by a YooHoo hello exchange or an EMSI handshake and a WaZOO batch
// exchange with ZModem, hangs up and returns a result code (fidoresult).
//
// Units: fidomailer.cpp (session, synchronisation, the small helpers),
// yoohoo.cpp (hello packet, yoohoo.h), emsi.cpp (EMSI data, emsi.h),
// wazoo.cpp (the batch exchange).
//
// Safety: the peer's addresses (EMSI address list, the hello's zone, net,
// node and point) must name the node called (destaddr) before any mail is
// moved; checkremoteaddr = false turns that off for one server. The
// password never reaches the debug log: the EMSI data of both sides and the
// hello are logged with their password fields left empty. A peer's clock is
// logged as a difference only; the system clock is never changed.
// Synchronisation restarts after a hello time-out are bounded (maxsyncs).
//
// Netcall-log lines go into the modem netcall's log; netlog, when set,
// sees each of them too (a display, the tests). Esc on the keyboard
// (keysource) breaks every wait. Not copyable; one session at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/binkp.h"
#include "transport/modem.h"
#include "transport/netcall.h"
#include "transport/timer.h"
#include "transport/yoohoo.h"
#include "objcom/commstream.h"

namespace dunrik {

// Results of performnetcall (the front end reads them).
enum : int32_t {
  fidook = 0,              // connected, the exchange completed
  fidorecvfailed = 1,      // WaZOO: sending completed, receiving failed
  fidosendfailed = 2,      // WaZOO: sending failed or was aborted
  fidonoconnect = 3,       // no connection; also every failed binkp session
  fidohandshakefailed = 4  // handshake failed, or no common transfer protocol
};

// Wire characters of the handshakes.
constexpr uint8_t fido_enq = 0x05;
constexpr uint8_t fido_ack = 0x06;
constexpr uint8_t fido_nak = 0x15;
constexpr uint8_t fido_yoohoo = 0xF1;
constexpr uint8_t fido_tsync = 0xAE;
constexpr uint8_t fido_hellostart = 0x1F;

// The first len bytes of a buffer as a text; debug line "GetString: ".
std::string getstring(const void* buf, std::size_t len);
// s and one NUL into a fixed field of ml bytes; a text of ml characters or
// more fills the field without terminator. The rest of the field is left.
void setzero(char* buf, std::string_view s, std::size_t ml);
// Month lengths; setfeb(y) sets February for year y (Gregorian rule).
extern std::array<int, 12> tage;
void setfeb(uint16_t y);
// The local wall-clock time as seconds since 1970 without time-zone
// adjustment (the local date and time counted as if they were UTC).
int32_t secsfrom70();

// The synchronisation's recognition of an EMSI request: collects the
// characters of the peer (upper-cased) and decides at 14 characters or at a
// control character.
class TEmsiReqCollector {
 public:
  // Feeds one character; true when it completed "**EMSI_REQA77E".
  bool feed(uint8_t c);
  const std::string& collected() const { return s_; }

 private:
  bool te();
  std::string s_;
};

// Whether the blank-separated address list names the called address
// (zone taken from the called address where the list leaves it out).
bool emsiakamatches(std::string_view akas, std::string_view called);
// Whether a hello's zone, net, node and point name the called address; a
// zone of 0 (hellos of old mailers) matches any zone.
bool hellomatches(const hellor& h, std::string_view called);

class TFidomailer : public TModemNetcall {
 public:
  using TModemNetcall::TModemNetcall;

  // --- Filled by the front end.
  std::vector<std::string> outgoingfiles;  // full names, sent in order
  std::vector<std::string> incomingfiles;  // full names received, in arrival order
  std::string incomingdir;                 // received files go here
  // The record of ZModem uploads begun and not confirmed, for resuming
  // them (TZModemObj::sentrecord; empty: none).
  std::string zmodemrecord;
  std::string akas;       // own addresses, sent verbatim (EMSI, binkp M_ADR)
  std::string username;   // the point's sysop name
  std::string ownaddr;    // "zone:net/node.point"
  std::string destaddr;   // the node called; the peer must list it
  std::string password;   // session password; binkp leaves what it sent
  std::string sysname;    // the system's name
  std::string sernr, txt, addtxt;  // kept for the front end
  // binkp: why the node refused the login, as the session told it; empty
  // when it did not.
  std::string refusal;
  bool extfnames = false, sendempty = false;
  int32_t mincps = 0;
  bool useemsi = true;    // offer EMSI and accept an EMSI request
  bool usebinkp = false;  // binkp instead of the modem handshakes
  bool settime = false;   // report the peer's clock difference to the user
  bool sendtrx = false;   // send our time in the EMSI data
  // The peer's addresses must name destaddr (a per-server switch).
  bool checkremoteaddr = true;
  uint8_t prodcode = 0xFE;  // FTN product code (the front end sets the converter's)
  uint16_t version = 0x0001;  // program version, major high, minor low
  std::string verstr = "0.1";  // program version text
  std::string productlist = "fido.pc";  // product names for the hello log
  int maxsyncs = 4;            // synchronisations per call at most
  TBinkpLog netlog;            // sees every netcall-log line too (may be empty)

  // --- Session state.
  THelloRec hello{};
  hellor ownhello{};  // our hello as inithellopacket built it; fmsh sends it
  int32_t aresult = fidonoconnect;
  BinkpAddr fa;  // our own address, for the hello
  bool multiplebatchcapability = false;  // the binkp peer speaks binkp/1.1
  TTimer t0, t1, t2;

  // Runs the whole session; returns aresult.
  int32_t performnetcall();
  // The wake-up synchronisation from state 0: 0 failed (aresult 4),
  // 1 plain FTS-0001 peer, 2 YooHoo peer, 3 EMSI peer.
  uint8_t fmss(uint8_t state);

  // YooHoo (yoohoo.cpp).
  void inithellopacket();
  uint8_t fmsh();
  bool fmrh(uint8_t state);
  uint8_t fmys(uint8_t state);
  void loghellodata();
  std::string productname(uint16_t pc);
  void fms();

  // EMSI (emsi.cpp).
  uint8_t emsihandshake();
  std::string reademsistring(int32_t secs);
  // Our EMSI data; with maskpassword the password field stays empty.
  std::string emsidata(bool maskpassword);

  // WaZOO (wazoo.cpp).
  void wazoosession();

  // Netcall-log lines (the modem netcall's log, and netlog).
  void log(char cls, const std::string& text);
  void logtxfile(const std::string& fn);
  void logrxfile(const std::string& fn);

  // The line's connect speed: the modem's, else the line's rate.
  int32_t connectspeed();
  // Esc on the keyboard (for ZModem): reads the keys waiting.
  bool escapepressed();

  // Line helpers: a waiting byte or -1; sending; the carrier.
  int readbyte();
  void sendbyte(uint8_t b);
  void sendtext(const std::string& s);
  bool carrier();
  // Waits until the line may have something for us, at most max; Esc
  // raises ENetcallBreak.
  void linewait(MonoDuration max);
  // Waits ms milliseconds (Esc is looked at before).
  void delayms(int ms);

 private:
  // ENetcallBreak after Esc (the carrier is the callers' to test).
  void checkbreak();
  std::string pendingline_;  // EMSI: what followed the peer's ACK on its line
};

}  // namespace dunrik
