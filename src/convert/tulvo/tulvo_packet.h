// The 58-byte header of a type 2+ packet, field by field, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik::tulvo {

inline constexpr size_t kPacketHeaderSize = 58;
inline constexpr size_t kMessageHeaderSize = 34;

struct PacketHeader {
  uint16_t orgnode = 0, destnode = 0;
  uint16_t year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
  uint16_t baud = 0, pktver = 0;
  uint16_t orgnet = 0, destnet = 0;
  uint8_t prdcodl = 0, hiversion = 0;
  std::string password;  // at most 8 bytes; NUL-padded in the packet
  uint16_t qorgzone = 0, qdestzone = 0;
  uint16_t fill = 0, capvalid = 0;
  uint8_t prdcodh = 0, loversion = 0;
  uint16_t capword = 0;
  uint16_t orgzone = 0, destzone = 0, orgpoint = 0, destpoint = 0;
  uint32_t fill2 = 0;
};

// The 58 bytes of h (a longer password is cut to 8 bytes).
std::string packheader(const PacketHeader& h);
// The fields of the first 58 bytes of b (b must hold them); the password
// runs to its first NUL.
PacketHeader unpackheader(std::string_view b);

}  // namespace dunrik::tulvo
