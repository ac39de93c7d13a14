// TSocketNetcall: the base of the TCP mail and news clients (SMTP, POP3,
// IMAP, NNTP). A TNetcall that owns one TCP connection to one host and
// gives its subclasses line I/O: swriteln() sends a line with CR LF in one
// write, sreadln() reads a line up to LF within a deadline, and the two
// reply parsers of the mail and news protocols: parseresult() for numeric
// codes (SMTP, NNTP), parseerror() for "+OK"/"-ERR" (POP3).
//
// The connection is a TCommStream line: connect() makes a TTcpStream to
// host:port (a name, a dotted address or an IPv6 address), or a test hands
// in any line with attachline(). The receive buffer (32 KiB) keeps the
// bytes after a line for the next sreadln(); readbytes() takes an exact
// number of raw bytes from the same buffer (for counted data such as IMAP
// literals).
//
// Failures are ESocketNetcall descendants, raised once where they are seen:
//   ESocketError      a socket call failed (the system's error number)
//   ETimeOutError     no complete line (or block) before the deadline
//   EConnectionClosed the peer closed the connection before the line ended
//   EUserBreakError   Esc was pressed while waiting
//   ELineTooLong      the peer sent more than maxlinelength bytes without LF
// The front ends catch them as a group.
//
// Lines that carry a password or authentication data go out through
// swritelnsecret(): the debug log (badge "ncsocket", level 5) shows the
// command part and a mask, never the secret.
//
// One object serves one netcall: connect once, talk, disconnect, free.
// Derived classes set their default port in their constructor and call
// their own disconnect() from their destructor (the base's destructor only
// shuts the connection down). Not copyable.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netcall/ipaddr.h"
#include "netcall/netcall.h"
#include "objcom/commstream.h"
#include "objcom/netcallerror.h"

namespace dunrik {

class ESocketNetcall : public ENetcall {
 public:
  using ENetcall::ENetcall;
};
// A port outside 0..65535.
class ESNInvalidPort : public ESocketNetcall {
 public:
  explicit ESNInvalidPort(int64_t port);
};
// A socket call failed; code() is the system's error number.
class ESocketError : public ESocketNetcall {
 public:
  ESocketError(int code, const std::string& detail = {});
  int code() const { return code_; }

 private:
  int code_;
};
class ETimeOutError : public ESocketNetcall {
 public:
  ETimeOutError() : ESocketNetcall("Socket Timeout Error") {}
};
class EUserBreakError : public ESocketNetcall {
 public:
  EUserBreakError() : ESocketNetcall("User break") {}
};
class EConnectionClosed : public ESocketNetcall {
 public:
  EConnectionClosed() : ESocketNetcall("Connection closed by peer") {}
};
class ELineTooLong : public ESocketNetcall {
 public:
  ELineTooLong() : ESocketNetcall("Line too long") {}
};

class TSocketNetcall : public TNetcall {
 public:
  static constexpr int32_t buffersize = 32768;
  // A longer line from the peer ends the session (ELineTooLong).
  static constexpr std::size_t maxlinelength = 4 * 1024 * 1024;

  explicit TSocketNetcall(std::unique_ptr<TProgressOutput> sink = nullptr);
  // host: a name or an address; it is not parsed here.
  TSocketNetcall(const std::string& host, std::unique_ptr<TProgressOutput> sink);
  // The name of ip when it has one, else its address.
  TSocketNetcall(const TIP& ip, std::unique_ptr<TProgressOutput> sink);
  ~TSocketNetcall() override;

  TIP host;

  int32_t port() const { return fport_; }
  // ESNInvalidPort outside 0..65535 (the port stays as it was).
  void setport(int64_t v);
  // The wait for one line (or block), in whole seconds; 59 by default.
  int32_t timeout() const { return ftimeout_; }
  void settimeout(int32_t secs) { ftimeout_ = secs; }
  bool active() const { return fconnected_; }
  void setactive(bool b);
  bool connected() const { return fconnected_; }

  // Connects to host and port (disconnecting first when connected); true,
  // or raises ESocketError.
  virtual bool connect();
  // Shuts the connection down when connected; nothing is sent.
  virtual void disconnect();

  // A test's line in place of a TCP connection; the object is connected.
  void attachline(std::unique_ptr<TCommStream> line);

  // The numeric code of a reply line: -1 for none, 0 for a line beginning
  // with "."; a line with a code becomes errormsg.
  int32_t parseresult(const std::string& s);
  // True unless the line begins with "+OK"; on failure errormsg is the text
  // after the first blank (the whole line without one).
  bool parseerror(const std::string& s);

  // Sends s and CR LF in one write.
  void swriteln(const std::string& s);
  void swritelnfmt(const std::string& fmt, const FmtArgs& args);
  // Sends lines first..last of lines, each with CR LF, gathered into few
  // writes (no reply is awaited between them, as within SMTP DATA).
  void swritelines(const std::vector<std::string>& lines, std::size_t first, std::size_t last);
  // Sends shown + secret and CR LF; only shown and a mask reach the log.
  void swritelnsecret(const std::string& shown, const std::string& secret);
  // One line without its CR and LF (every CR in it is dropped).
  std::string sreadln();
  void sreadln(std::string& s) { s = sreadln(); }
  // Exactly n raw bytes, within one deadline.
  std::string readbytes(std::size_t n);

  // The reply text of the last failure or numeric reply.
  std::string errormsg;
  // The system's error number of the last socket failure.
  int32_t errorcode = 0;
  int64_t inbytescount() const { return finbytescount_; }
  int64_t outbytescount() const { return foutbytescount_; }

  // Polled while waiting: true when the user asked to break (Esc). The
  // front end installs the console keyboard's test (escapefromkeyboard of
  // genericmailer.h); without one nothing is polled.
  std::function<bool()> escapepressed;

 protected:
  // Takes what the line has into the receive buffer, waiting (until the
  // current deadline) for at least one byte.
  void readbuffer();
  // One write of count bytes; ESocketError when the line fails.
  void writebuffer(const void* buf, int32_t count);
  [[noreturn]] void raisesocketerror(int code, const std::string& detail = {});

 private:
  void initvars();
  void sendline(const std::string& line, const std::string& logged);
  void checkbreak(bool force);

  std::unique_ptr<TCommStream> line_;
  bool fconnected_ = false;
  int32_t fport_ = 0;
  int32_t ftimeout_ = 59;
  std::array<char, buffersize> finbuf_{};
  int32_t finpos_ = 0;
  int32_t fincount_ = 0;
  int64_t finbytescount_ = 0;
  int64_t foutbytescount_ = 0;
  MonoTime deadline_{};
  MonoTime nextkeypoll_{};
};

}  // namespace dunrik
