// TUUCPNetcall: the UUCP call as the calling system, once the line is
// connected and logged in. performnetcall() runs the initial handshake
// (identification, features, protocol choice), makes the protocol object of
// the chosen letter (uucp_protocols.h) and lets it run the file exchange
// (master and slave phase, uucp_protocol.h).
//
// Until the modem netcall exists, the few services of it that the UUCP
// code needs are here: the line, the netcall timer, the netcall log line
// (logsink), the Esc test (breakpressed), the idle step (idle), testbreak()
// and testtimeout(). The front end fills the settings and hooks, the
// transfer display (display) when its progress sink is the dialog.
//
// Every wait for the peer is bounded by the netcall timer: a peer that
// keeps the line open and says nothing ends the call with a time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/netcall.h"
#include "transport/timer.h"
#include "objcom/commstream.h"

namespace dunrik {

// A failure of the UUCP conversation; ends the phase it happens in.
class EUUCProtocol : public ENetcall {
 public:
  using ENetcall::ENetcall;
};

// The failure of one command or file; the slave phase survives it.
class EUUCProtFile : public EUUCProtocol {
 public:
  using EUUCProtocol::EUUCProtocol;
};

// The transfer display of the progress dialog: labels and fields at
// (column, row) of its data area.
class TUUCPDisplay {
 public:
  virtual ~TUUCPDisplay() = default;
  // Splits the dialog into sections of the given heights (width columns).
  virtual void resizesplit(int width, const std::vector<int>& heights) = 0;
  // Back to the plain window of width x height.
  virtual void resize(int width, int height) = 0;
  virtual void wrttext(int x, int y, const std::string& text) = 0;
  virtual void wrtdata(int x, int y, int width, bool rightalign, const std::string& text) = 0;
  virtual void setheadline(const std::string& text) = 0;
};

class TUUCPNetcall : public TNetcall {
 public:
  // The line must outlive the netcall object.
  explicit TUUCPNetcall(TCommStream& line, std::unique_ptr<TProgressOutput> sink = nullptr);
  ~TUUCPNetcall() override;

  // Settings (filled by the front end) and negotiated values.
  char uuprotocol = 0;         // the letter chosen in the handshake
  std::string uuremote;        // the server's name
  std::string uuname;          // own UUCP name, sent in the S message
  std::string uuprotos = "te"; // own protocol letters, most preferred first
  std::string commandfile;     // queued jobs; empty: nothing to send
  std::string downspool;       // received spool files
  std::string filepath;        // received files that are no spool files
  uint8_t maxwinsize = 7;
  uint16_t maxpacketsize = 64;
  bool varpacketsize = false;
  bool forcepktsize = false;
  bool sizenego = true;        // offered; after the handshake: in force
  bool ecommand = true;        // offered; after the handshake: in force
  int32_t maxfsize = 0;        // largest file accepted, in KiB; 0: no limit
  // When set, the remote's greeting must name this system (in any case of
  // its letters, as UUCP names go), or the call ends.
  std::string expectedremote;
  // The system the remote named in its greeting; empty while none was seen.
  std::string remotegreeting;
  // Why performnetcall() ended the call, as its window showed it (in the
  // user's language where the program knows the cause); empty when no
  // failure ended it. The front end writes it to the report and the error
  // log.
  std::string failure;
  std::string fphonenumber;    // the number dialled, for the log
  // Bound for each handshake string and each wait of the e protocol for
  // a command, in seconds.
  double handshaketimeout = 60;

  // Services of the connected line.
  TCommStream& fcommobj;
  TTimer ftimerobj;
  std::function<void(char, const std::string&)> logsink;  // netcall log: class character, text
  std::function<bool()> breakpressed;                      // the user pressed Esc
  std::function<void()> idle;                              // one idle step
  TUUCPDisplay* display = nullptr;                         // transfer display, or none

  // One netcall log line (class character, text).
  void log(char cls, const std::string& text);
  // Carrier lost: ENetcallHangup; Esc: ENetcallBreak.
  void testbreak();
  // Timer expired: ENetcallTimeout; then testbreak().
  void testtimeout();
  // One idle step of a polling loop.
  void multi2();
  // Waits the given milliseconds, with idle steps.
  void mdelay(int ms);
  // Waits until n bytes are waiting on the line, within the timer (which
  // the caller has set).
  void waitbytes(int32_t n);

  // Handshake and exchange: 0 both phases ended well, 1 the slave phase
  // failed, 2 the master phase failed, 4 protocol start, handshake or
  // exchange failed.
  int32_t performnetcall();
  // The initial handshake; the chosen letter, or EUUCProtocol.
  char inithandshake();
  // The closing bytes of the old handshake (DLE and six "O"); not used by
  // the call itself.
  void finalhandshake();

 private:
  std::string getuustr();
  void notegreeting(const std::string& s);
};

}  // namespace dunrik
