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
//   ETimeOutError     no complete line (or block) before the deadline, or
//                     the answer to one command outlasting the setting
//                     netcmdtimeout (ECommandTimeOut)
//   EConnectionClosed the peer closed the connection before the line ended
//   EUserBreakError   Esc was pressed while waiting
//   ELineTooLong      the peer sent more than maxlinelength bytes without LF
//   EAnswerTooLong    the answer to one command went on past its bound of
//                     lines or bytes (see allowanswer)
//   EOutOfStep        a command after an answer that was cut off
//   ESizeLimit        a mail or article larger than the size limit
//   ESpoolError       its spool file could not be written
// The front ends catch them as a group.
//
// Fetched mails and articles go line by line into a TLineSink as they
// arrive: a TSpoolFile writes them to their spool file at once, so what
// the client holds stays small whatever the server sends; a TListSink
// collects them in a string list.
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
#include <string_view>
#include <utility>
#include <vector>

#include "transport/ipaddr.h"
#include "transport/netcall.h"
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

 protected:
  explicit ETimeOutError(const std::string& text) : ESocketNetcall(text) {}
};
// The answer to one command took longer than the setting netcmdtimeout.
class ECommandTimeOut : public ETimeOutError {
 public:
  explicit ECommandTimeOut(int32_t secs)
      : ETimeOutError("Command Timeout (" + std::to_string(secs) + " s)")
  {
  }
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
// The answer to one command went on past what it may hold; command() is
// the command's name ("FETCH"), empty for the greeting.
class EAnswerTooLong : public ESocketNetcall {
 public:
  explicit EAnswerTooLong(const std::string& command)
      : ESocketNetcall("Answer too long" + (command.empty() ? std::string() : " (" + command + ")")), command_(command)
  {
  }
  const std::string& command() const { return command_; }

 private:
  std::string command_;
};
// A command after an answer that was cut off (a failure while reading it):
// the client does not talk on such a connection any more.
class EOutOfStep : public ESocketNetcall {
 public:
  EOutOfStep() : ESocketNetcall("Connection out of step") {}
};
// A mail or article larger than limit bytes; the fetch ends.
class ESizeLimit : public ESocketNetcall {
 public:
  explicit ESizeLimit(int64_t limit)
      : ESocketNetcall("Message larger than " + std::to_string(limit) + " bytes"), limit_(limit)
  {
  }
  int64_t limit() const { return limit_; }

 private:
  int64_t limit_;
};
class ESpoolError : public ESocketNetcall {
 public:
  // The file path (a name in the program's spelling) could not be
  // written: errno err; code() is its DOS code (101: the disk is full).
  ESpoolError(const std::string& path, int err);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Takes the lines of fetched mails or articles, as they arrive.
class TLineSink {
 public:
  virtual ~TLineSink() = default;
  virtual void addline(std::string_view line) = 0;
  // A line of width blanks, to be filled in later (a count that is known
  // only once the lines behind it have come); its number.
  virtual std::size_t placeholder(std::size_t width) = 0;
  // Puts text (at most width bytes) into the placeholder line.
  virtual void fill(std::size_t line, std::string_view text) = 0;
};

// Appends the lines to a string list; a placeholder is an entry of its
// own, filled with the text alone.
class TListSink final : public TLineSink {
 public:
  explicit TListSink(std::vector<std::string>& list) : list_(list) {}
  void addline(std::string_view line) override { list_.emplace_back(line); }
  std::size_t placeholder(std::size_t width) override;
  void fill(std::size_t line, std::string_view text) override;

 private:
  std::vector<std::string>& list_;
};

// Writes the lines to a spool file as they arrive, each followed by eol,
// through a small buffer. The file (a name in the program's spelling) is
// created anew. A placeholder is filled in place, padded with blanks.
// ESpoolError when the file cannot be written. Not copyable.
class TSpoolFile final : public TLineSink {
 public:
  explicit TSpoolFile(const std::string& path, std::string eol = "\r\n");
  ~TSpoolFile() override;
  TSpoolFile(const TSpoolFile&) = delete;
  TSpoolFile& operator=(const TSpoolFile&) = delete;

  void addline(std::string_view line) override;
  std::size_t placeholder(std::size_t width) override;
  void fill(std::size_t line, std::string_view text) override;
  // Writes what is buffered and closes; ESpoolError when that fails.
  void close();
  // The bytes written so far.
  int64_t size() const { return written_ + static_cast<int64_t>(buf_.size()); }

 private:
  void flush();
  [[noreturn]] void fail(int code);

  std::string path_;
  std::string eol_;
  int fd_ = -1;
  std::string buf_;
  int64_t written_ = 0;
  std::vector<std::pair<int64_t, std::size_t>> placeholders_;  // offset, width
};

// The texts the mail and news clients share, from the language resource.
namespace sockettext {
inline constexpr NetcallText res_connect1{1};
inline constexpr NetcallText res_connect2{2};
inline constexpr NetcallText res_connect3{3};
inline constexpr NetcallText res_connect4{4};
inline constexpr NetcallText res_disconnect{5};
}  // namespace sockettext

class TSocketNetcall : public TNetcall {
 public:
  static constexpr int32_t buffersize = 32768;
  // A longer line from the peer ends the session (ELineTooLong).
  static constexpr std::size_t maxlinelength = 4 * 1024 * 1024;
  // What the answer to one command may hold unless the client allows more
  // (allowanswer): a reply of a few lines, a greeting, a capability list.
  static constexpr int64_t replylines = 1000;
  static constexpr int64_t replybytes = 2 * static_cast<int64_t>(maxlinelength);
  // The most mails a list of a mailbox is allowed for, whatever count the
  // server claims.
  static constexpr int64_t maxlistedmails = 2000000;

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
  // Starts the deadline of one command's answer (the setting
  // netcmdtimeout): every line read until the next command must come
  // before it, however busily the server sends. Sending a command starts
  // it; a client reading several pipelined answers starts it per answer.
  void startcommand();
  // The bound of the answer under way, in lines and bytes, for a command
  // whose answer is larger by nature (a mail, a list); set after sending
  // it. Past the bound the session ends with EAnswerTooLong: a server that
  // keeps talking holds the call no longer than it takes to read that much.
  // Sending a command (and startcommand) sets replylines and replybytes.
  void allowanswer(int64_t lines, int64_t bytes);
  // The bound of the answer that carries one mail or article of at most
  // limit bytes: room for the limit twice over (the lines cut at
  // cutlength() count less than they bring) and a reply.
  void allowmessage(int64_t limit) { allowanswer(2 * limit + replylines, 2 * limit + replybytes); }
  // False once an answer was cut off (too large, a line too long, past a
  // deadline, the line lost, a protocol error): the server is still in the
  // middle of it, so nothing more is sent (EOutOfStep), not even a polite
  // QUIT or LOGOUT; the client just closes.
  bool insync() const { return finsync_; }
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
  // The same, but a line longer than cutlength() is cut to that length
  // (cut is true then) and the rest of it up to its LF is dropped.
  std::string sreadlncut(bool& cut);
  // The length fetched mails and articles keep of a longer line: what the
  // program's own line limit (the setting maxlinelength) lets the
  // conversion and the import take, at most maxlinelength.
  static std::size_t cutlength();
  void sreadln(std::string& s) { s = sreadln(); }
  // Exactly n raw bytes, within one deadline.
  std::string readbytes(std::size_t n);
  // The same, handed to take piece by piece as they arrive (nothing is
  // held).
  void readbytes(std::size_t n, const std::function<void(std::string_view)>& take);

  // Lines of fetched mails or articles cut at cutlength() so far (the
  // rest of such a line is dropped, the text kept).
  int32_t fcutlines = 0;
  // The reply text of the last failure or numeric reply.
  std::string errormsg;
  // The command (without secrets) the server refused last, its answer in
  // errormsg; set where a refusal is a false result, not an exception, so
  // that the caller can tell it.
  std::string frefused;
  // The system's error number of the last socket failure.
  int32_t errorcode = 0;
  int64_t inbytescount() const { return finbytescount_; }
  int64_t outbytescount() const { return foutbytescount_; }

  // Polled while waiting: true when the user asked to break (Esc). The
  // front end installs the console keyboard's test (escapefromkeyboard of
  // netcall/consolekeys.h); without one nothing is polled.
  std::function<bool()> escapepressed;

 protected:
  // Takes what the line has into the receive buffer, waiting (until the
  // current deadline) for at least one byte.
  void readbuffer();
  // One write of count bytes; ESocketError when the line fails.
  void writebuffer(const void* buf, int32_t count);
  [[noreturn]] void raisesocketerror(int code, const std::string& detail = {});
  // ECommandTimeOut past the command's deadline, else ETimeOutError.
  [[noreturn]] void timedout();
  // ESizeLimit for limit; the answer is cut off.
  [[noreturn]] void toolarge(int64_t limit);
  // Marks the connection out of step (an answer that cannot be read to its
  // end): no command goes out any more, the goodbye neither.
  void outofstep();
  // Names the command whose answer is read next (for EAnswerTooLong) where
  // its line does not: pipelined commands, a literal's continuation.
  void setcommandname(const std::string& name) { fcommandname_ = name; }

  // The start of a mail or news session, the same for every client:
  // announces the call (res_connect1, mcVerbose), connects, lets greeting
  // read and judge the server's greeting (false: refused, errormsg says
  // why), announces the connection (res_connect4, mcInfo) and logs in
  // (login; false: failed). A refusal goes to failed with res_connect2, a
  // failed login with res_connect3; failed reports it, by a progress line
  // or an exception of the client's kind, and gives the result.
  bool startsession(const std::function<bool()>& greeting, const std::function<bool()>& login,
                    const std::function<bool(const std::string& format)>& failed);
  // The end of a session: when connected and in step with the server,
  // sends the goodbye (send) and, when reply is given, lets it wait for the
  // server's answer, at most 10 seconds; a failure there is logged under
  // what ("QUIT") and ends the goodbye. Then the connection is shut down.
  void endsession(const char* what, const std::function<void()>& send, const std::function<void()>& reply);
  // For a client's destructor: its disconnect() when still connected; a
  // failure is only logged (name: "POP3" and the like).
  void closeonexit(const char* name);

 private:
  void initvars();
  // Sends line; logged goes to the debug log, and shown (the line without
  // any secret) may name the command.
  void sendline(const std::string& line, const std::string& logged, std::string_view shown);
  void checkbreak(bool force);
  std::string readline(bool cutlong, bool& cut);

  std::unique_ptr<TCommStream> line_;
  bool fconnected_ = false;
  int32_t fport_ = 0;
  int32_t ftimeout_ = 59;
  std::array<char, buffersize> finbuf_{};
  int32_t finpos_ = 0;
  int32_t fincount_ = 0;
  int64_t finbytescount_ = 0;
  int64_t foutbytescount_ = 0;
  // The deadline of the wait under way: the line's or the command's.
  MonoTime linedeadline();
  MonoTime deadline_{};
  MonoTime cmddeadline_{};
  bool finsync_ = true;
  MonoTime nextkeypoll_{};
  // What the answer under way may still bring, and whose answer it is.
  int64_t flinesleft_ = replylines;
  int64_t fbytesleft_ = replybytes;
  std::string fcommandname_;
  // Counts bytes (and a line) taken from the answer against its bound.
  void consume(int64_t bytes, int64_t lines);
};

}  // namespace dunrik
