// TTcpStream: a line over a TCP connection, for the connection types RAWIP
// (bytes as they are) and TELNET (the telnet protocol: IAC bytes doubled on
// sending, commands taken out of what is received, and option negotiation
// answered minimally: binary transmission, suppress-go-ahead and the
// server's echo are accepted, everything else refused, each answer given
// once per change of state so that two refusing sides cannot loop).
//
// The carrier is the connection: it is lost when the peer closes, on a
// write error, or when the program drops DTR (which hangs up).
#pragma once

#include <array>
#include <string>

#include "objcom/fdstream.h"

namespace dunrik {

class TTcpStream : public TFdStream {
 public:
  TTcpStream() = default;

  // Connects to host (a name or an address; IPv6 in brackets or bare) and
  // port, within iotimeout(). False with errorstr set when it fails.
  bool connect(const std::string& host, uint16_t port, bool telnet);
  // The system's error number of the last failed connect (0 after success).
  int connecterror() const { return connecterror_; }
  void sendblock(const void* block, int32_t blocklen, int32_t& written) override;
  void sendwait(const void* block, int32_t blocklen, int32_t& written,
                const SliceProc& slice) override;
  bool sendchar(char c) override;
  // Dropping DTR hangs up.
  void setdtr(bool state) override;
  int32_t getbpsrate() override { return 115200; }
  std::string getdriverinfo() override { return telnet_ ? "TELNET " + peer_ : "RAWIP " + peer_; }

  bool telnet() const { return telnet_; }
  // Whether an option is in force on our side (WILL) or the peer's (DO).
  bool localoption(uint8_t option) const { return localon_[option]; }
  bool remoteoption(uint8_t option) const { return remoteon_[option]; }

  // Telnet protocol bytes and the options this side answers.
  enum : uint8_t {
    tnSE = 240, tnSB = 250, tnWILL = 251, tnWONT = 252, tnDO = 253, tnDONT = 254, tnIAC = 255,
    optBINARY = 0, optECHO = 1, optSGA = 3
  };

 protected:
  void received(const uint8_t* data, int32_t n) override;

 private:
  void answer(uint8_t verb, uint8_t option);
  void negotiate(uint8_t verb, uint8_t option);
  int32_t sendescaped(const uint8_t* data, int32_t n, const SliceProc& slice);

  bool telnet_ = false;
  int connecterror_ = 0;
  std::string peer_;
  // Receiver state of the telnet parser.
  enum class Rx { data, iac, verb, sb, sbiac } rxstate_ = Rx::data;
  uint8_t verb_ = 0;
  bool lastcr_ = false;
  // Options in force: ours (WILL) and the peer's (DO).
  std::array<bool, 256> localon_{};
  std::array<bool, 256> remoteon_{};
  // Our requests not answered yet.
  std::array<bool, 256> localpending_{};
  std::array<bool, 256> remotepending_{};
};

}  // namespace dunrik
