// TIP: an IPv4 address with an optional host name, resolved through the
// system's resolver when AutoResolve is on. The address is kept in network
// byte order as it lies in memory: octet 1 of the dotted form is the least
// significant byte of raw().
#pragma once

#include <cstdint>
#include <string>

#include "objcom/netcallerror.h"

namespace dunrik {

// Failures of the address object.
class EIP : public ENetcall {
 public:
  using ENetcall::ENetcall;
};
// An octet index outside 1..4.
class EIPRangeError : public EIP {
 public:
  explicit EIPRangeError(int index);
};
// The resolver returned another address family than IPv4.
class EIPAddrTyp : public EIP {
 public:
  explicit EIPAddrTyp(int family);
};
// The resolved address is not 4 bytes long.
class EIPNoIPv4 : public EIP {
 public:
  EIPNoIPv4();
};

class TIP {
 public:
  TIP() { clear(); }
  virtual ~TIP() = default;

  // Empty name, address 0, unresolved; AutoResolve keeps its value.
  virtual void clear();

  // Octet i (1..4) of the dotted form; EIPRangeError otherwise.
  uint8_t atom(int i) const;
  const std::string& name() const { return fname_; }
  // Takes a host name (or a dotted address written as a name); with
  // AutoResolve looks it up: no entry leaves the object unresolved.
  void setname(const std::string& s);
  uint32_t raw() const { return fip_; }
  // Takes an address; with AutoResolve checks that the resolver knows it.
  void setraw(uint32_t ip);
  bool autoresolve() const { return fautoresolve_; }
  // Switching it on resolves what is set (the address first, else the name).
  void setautoresolve(bool b);
  // Looks the name or address up now, whatever AutoResolve says.
  void resolve();
  bool resolved() const { return fresolved_; }
  // "a.b.c.d".
  std::string asstring() const;

 private:
  std::string fname_;
  uint32_t fip_ = 0;
  bool fresolved_ = false;
  bool fautoresolve_ = false;
};

}  // namespace dunrik
