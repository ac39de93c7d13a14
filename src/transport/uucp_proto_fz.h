// The UUCP f and z protocols for lines without packet framing. A command
// ends with CR. A file is its bytes, encoded, then "~~", the checksum in
// four hexadecimal digits and CR; the receiver answers "G" (good), "R"
// (send it again) or "Q" (give up).
//
// f sends every byte as printable 7-bit characters (bytes outside 20h-79h
// as an escape character and a shifted byte); z sends bytes unchanged and
// escapes only 7Ah-7Fh. The checksum starts at FFFFh; per file byte it is
// rotated left by one bit and the byte added.
//
// A bad checksum makes the receiver ask again (twice at most, then "Q");
// the sender repeats the file from its start position while it has had
// fewer than four errors. Every wait for the peer is bounded (90 s without
// a byte ends the transfer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transport/uucp_protocol.h"

namespace dunrik {

class TUUCProtocolFZ : public TUUCProtocolSimple {
 public:
  // fprot: true for f, false for z.
  TUUCProtocolFZ(TUUCPNetcall& netcall, bool fprot);

  bool initprotocol() override;
  void exitprotocol() override;
  void sendcommand(const std::string& command) override;
  std::string getcommand() override;
  void sendfile(TUUCPFile& f, int32_t startpos) override;
  void recfile(TUUCPFile& f) override;

  // The checksum after one more byte.
  static uint16_t checksum(uint16_t sum, uint8_t c)
  {
    return static_cast<uint16_t>(((sum << 1) | (sum >> 15)) + c);
  }
  // Appends the encoding of c (one or two bytes).
  static void encode(bool fprot, uint8_t c, std::string& out);

  // Longest command taken from the peer; a longer one is a protocol error.
  static constexpr std::size_t maxcommand = 65536;

  bool fprot;

 private:
  // The next byte from the line, within the 90-s timer, which every byte
  // restarts.
  uint8_t nextbyte();

  std::vector<uint8_t> inbuf_;  // read from the line, not yet taken
  std::size_t inpos_ = 0;
};

}  // namespace dunrik
