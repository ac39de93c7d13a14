// The failures of a netcall session: one small vocabulary shared by the
// line streams and every transport above them, raised once where the
// failure is seen and caught once by the front end that ends the netcall.
//
//   ENetcall          base of every netcall abort (protocol errors of the
//                     transports derive their own from it)
//   ENetcallHangup    "carrier lost": the line dropped its carrier, or the
//                     peer closed the connection
//   ENetcallBreak     "user break": the user pressed Esc
//   ENetcallTimeout   "timeout": the netcall's timer, or a line's wait bound,
//                     ran out
//
// They live here, below the netcall units, because a line's bounded waits
// raise them too.
#pragma once

#include <string>

#include "base/error.h"

namespace dunrik {

// The netcall kind of Error (base/error.h).
class ENetcall : public Error {
 public:
  using Error::Error;
};

class ENetcallHangup : public ENetcall {
 public:
  ENetcallHangup() : ENetcall("carrier lost") {}
  using ENetcall::ENetcall;
};

class ENetcallBreak : public ENetcall {
 public:
  ENetcallBreak() : ENetcall("user break") {}
  using ENetcall::ENetcall;
};

class ENetcallTimeout : public ENetcall {
 public:
  ENetcallTimeout() : ENetcall("timeout") {}
  using ENetcall::ENetcall;
};

}  // namespace dunrik
