// What every netcall transport shares: the base class TNetcall, through
// which a transport reports classed progress lines, the display sink
// TProgressOutput with the message classes, and (from the line layer) the
// netcall aborts ENetcall, ENetcallHangup, ENetcallBreak, ENetcallTimeout.
//
// A netcall object lives for one netcall and owns its sink: the front end
// makes the sink, hands it to the transport, and must not touch it after
// the transport is freed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "transport/timer.h"
#include "objcom/commstream.h"
#include "objcom/netcallerror.h"

namespace dunrik {

// The importance of a progress message; the order counts (mcError or
// worse is mcError to mcPanic).
enum TMsgClass { mcDefault, mcDebug, mcVerbose, mcInfo, mcError, mcFatal, mcPanic };

// "mcInfo" and so on.
const char* msgclassname(TMsgClass c);

// One argument of a progress format: a number, a floating-point value, a
// text or a character.
class FmtArg {
 public:
  FmtArg(int v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(long long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(unsigned v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(unsigned long long v) : v_(static_cast<int64_t>(v)) {}
  FmtArg(double v) : v_(v) {}
  FmtArg(char v) : v_(std::string(1, v)) {}
  FmtArg(const char* v) : v_(std::string(v ? v : "")) {}
  FmtArg(std::string v) : v_(std::move(v)) {}
  FmtArg(std::string_view v) : v_(std::string(v)) {}

  const std::variant<int64_t, double, std::string>& value() const { return v_; }
  bool operator==(const FmtArg&) const = default;

 private:
  std::variant<int64_t, double, std::string> v_;
};
using FmtArgs = std::vector<FmtArg>;

// The format routine of the progress lines: "%s", "%d", "%u", "%x", "%f",
// "%e", "%g", "%n", "%m" with an optional "-", width and ".precision",
// an optional "index:" in front, and "%%". A directive without its
// argument, or with one of the wrong kind, is written as the argument's
// text (never a crash: formats come from the program, arguments from
// peers).
std::string formatline(std::string_view format, const FmtArgs& args);

// A progress line or error text of the netcalls: line `line` of the
// language resource's netcall page, fetched when it is used, so that it
// shows in the user's language.
struct NetcallText {
  int line;
  operator std::string() const;
};
inline std::string formatline(const NetcallText& format, const FmtArgs& args)
{
  return formatline(std::string(format), args);
}

// What a netcall says when the remote system box hung up during the login,
// before the exchange began: it refused the login.
std::string loginrefused(const std::string& box);

// The display sink of a netcall (the progress window implements it).
class TProgressOutput {
 public:
  TProgressOutput() = default;
  virtual ~TProgressOutput() = default;
  TProgressOutput(const TProgressOutput&) = delete;
  TProgressOutput& operator=(const TProgressOutput&) = delete;

  // Shows one line; an empty format only refreshes the display.
  virtual void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) = 0;
};

class TNetcall {
 public:
  TNetcall() = default;
  // Takes over the sink (may be null).
  explicit TNetcall(std::unique_ptr<TProgressOutput> sink) : progressoutput(std::move(sink)) {}
  virtual ~TNetcall() = default;
  TNetcall(const TNetcall&) = delete;
  TNetcall& operator=(const TNetcall&) = delete;

  // The one way a transport reports progress: hands the line to the sink
  // when there is one and, unless the format is empty, logs
  // "Output <class>: <line>" under "netcall" at level 3. Lines that carry
  // a secret are written by the transport with the secret left out.
  virtual void output(TMsgClass cls, const std::string& format, const FmtArgs& args = {});

  std::unique_ptr<TProgressOutput> progressoutput;
};

// Bounds every wait of the line by the timer as well: a wait ends with
// ENetcallTimeout once the timer's deadline (read anew at every look, so
// moving the timer counts) has passed. The timer must outlive the binding;
// unbindtimer() removes it.
void bindtimer(TCommStream& line, const TTimer& timer);
void unbindtimer(TCommStream& line);

}  // namespace dunrik
