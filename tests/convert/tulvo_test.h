// Helpers of the Fido converter's tests: a builder for type 2+ packets and
// a hand-written ZConnect message; buffers are read back with readzbuffer
// (the message base's reader, shared with the other converters' tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/tulvo/tulvo_packet.h"
#include "ombrel_test.h"

namespace dunrik::test {

inline void put16(std::string& s, uint16_t v)
{
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

inline uint16_t get16(const std::string& s, size_t at)
{
  return static_cast<uint16_t>(static_cast<unsigned char>(s.at(at)) | static_cast<unsigned char>(s.at(at + 1)) << 8);
}

// One packed message.
struct PktMsg {
  uint16_t orignode = 1, destnode = 5, orignet = 999, destnet = 999, attr = 0;
  std::string date = "04 Mar 01  09:07:22";
  std::string to = "Max Muster", from = "Karl Klammer", subject = "Betreff";
  std::string text;  // everything between the subject's NUL and the terminator
};

inline std::string packmsg(const PktMsg& m)
{
  std::string s;
  put16(s, 2);
  put16(s, m.orignode);
  put16(s, m.destnode);
  put16(s, m.orignet);
  put16(s, m.destnet);
  put16(s, m.attr);
  put16(s, 0);
  s += m.date + std::string(1, '\0');
  s += m.to + std::string(1, '\0');
  s += m.from + std::string(1, '\0');
  s += m.subject + std::string(1, '\0');
  s += m.text + std::string(1, '\0');
  return s;
}

// A packet from 2:999/1 (zone in both header fields unless given) with the
// messages and the end mark.
inline std::string packet(const std::vector<PktMsg>& msgs, uint16_t zone = 2, uint16_t qzone = 2,
                          const std::string& password = "")
{
  tulvo::PacketHeader h;
  h.orgnode = 1;
  h.orgnet = 999;
  h.destnode = 5;
  h.destnet = 999;
  h.pktver = 2;
  h.orgzone = zone;
  h.qorgzone = qzone;
  h.destzone = 2;
  h.qdestzone = 2;
  h.capvalid = 0x0100;
  h.capword = 1;
  h.password = password;
  std::string s = tulvo::packheader(h);
  for (const PktMsg& m : msgs) s += packmsg(m);
  s += std::string(2, '\0');
  return s;
}

// A ZConnect message: the lines (without line ends), "LEN" and the body.
inline std::string zcmsg(const std::vector<std::string>& lines, const std::string& body)
{
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  s += "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return s;
}

}  // namespace dunrik::test
