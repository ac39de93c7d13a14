/*
 * Keeps an IPv4 address beside an optional host name and has getaddrinfo() look up one or the
 * other. setname() and setraw() both begin with clear(), so setting one drops the other, and they
 * look up only while fautoresolve_ is on. resolve() forces a lookup by going through
 * setautoresolve().
 */
#include "transport/ipaddr.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace dunrik {

namespace {

// The first IPv4 address the resolver gives for the name, or false.
bool lookup(const std::string& name, uint32_t& ip)
{
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  bool ok = false;
  for (addrinfo* ai = res; ai && !ok; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET) {
      // Copied out first, because ai points into the list that is freed before the throw.
      int fam = ai->ai_family;
      ::freeaddrinfo(res);
      throw EIPAddrTyp(fam);
    }
    if (ai->ai_addrlen < sizeof(sockaddr_in)) {
      ::freeaddrinfo(res);
      throw EIPNoIPv4();
    }
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    std::memcpy(&ip, &sin->sin_addr, 4);
    ok = true;
  }
  ::freeaddrinfo(res);
  return ok;
}

}  // namespace

EIPRangeError::EIPRangeError(int index)
    : EIP("Index value " + std::to_string(index) + " must be in 1-4!")
{
}

EIPAddrTyp::EIPAddrTyp(int family)
    : EIP("Unknown address typ: " + std::to_string(family) + ", expected 2!")
{
}

EIPNoIPv4::EIPNoIPv4() : EIP("This is not an IPv4 address!") {}

void TIP::clear()
{
  fname_.clear();
  fip_ = 0;
  fresolved_ = false;
}

uint8_t TIP::atom(int i) const
{
  if (i < 1 || i > 4) throw EIPRangeError(i);
  // The address lies in memory in network order: octet 1 first.
  uint8_t b[4];
  std::memcpy(b, &fip_, 4);
  return b[i - 1];
}

std::string TIP::asstring() const
{
  return std::to_string(atom(1)) + "." + std::to_string(atom(2)) + "." + std::to_string(atom(3)) +
         "." + std::to_string(atom(4));
}

void TIP::setname(const std::string& name)
{
  std::string s = name;  // name may be fname_ itself
  clear();
  fname_ = s;
  if (!fautoresolve_ || s.empty()) return;
  uint32_t ip = 0;
  if (lookup(s, ip)) {
    fip_ = ip;
    fresolved_ = true;
  }
}

void TIP::setraw(uint32_t ip)
{
  clear();
  fip_ = ip;
  if (!fautoresolve_) return;
  uint32_t dummy = 0;
  // Only the success counts here; fip_ keeps the address it was given.
  if (lookup(asstring(), dummy)) fresolved_ = true;
}

void TIP::setautoresolve(bool b)
{
  fautoresolve_ = b;
  if (!b || fresolved_) return;
  // Address 0 stands for "none set", so the name is tried instead.
  if (fip_ != 0) {
    // Checking the address must not lose the name it came from.
    std::string name = fname_;
    setraw(fip_);
    fname_ = name;
  } else if (!fname_.empty())
    setname(fname_);
}

void TIP::resolve()
{
  bool keep = fautoresolve_;
  // Without this, setautoresolve(true) would return early for an object that is already resolved.
  fresolved_ = false;
  setautoresolve(false);
  try {
    setautoresolve(true);
  } catch (...) {
    // The caller's setting is put back on the failing path too.
    fautoresolve_ = keep;
    throw;
  }
  fautoresolve_ = keep;
}

}  // namespace dunrik
