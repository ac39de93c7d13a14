// Helpers of the Fido converter's tests and fuzz target: a builder for
// type 2+ packets, a hand-written ZConnect message, the walk of a
// ZConnect buffer through the message base's reader, and the fields of a
// written packet.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "convert/tulvo/tulvo_packet.h"
#include "dwlib/stream.h"
#include "msgbase/header.h"
#include "msgbase/zconnect_reader.h"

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

// The messages of a ZConnect buffer through the message base's reader;
// ok is false when a header does not read back or the walk does not end
// exactly at the buffer's end.
struct ZcMessage {
  THeader hd;
  std::string body;
};
inline std::vector<ZcMessage> readbuffer(const std::string& data, bool& ok)
{
  std::vector<ZcMessage> r;
  ok = true;
  TMemoryStream s(data);
  const int64_t total = s.size();
  int64_t pos = 0;
  while (pos < total) {
    s.setposition(pos);
    ZcMessage m;
    int64_t hsize = 0;
    bool hok = false;
    makeheader(true, s, 0, hsize, m.hd, hok, false, false);
    if (!hok || hsize <= 0 || m.hd.groesse < 0 || m.hd.groesse > total - pos - hsize) {
      ok = false;
      break;
    }
    m.body = data.substr(static_cast<size_t>(pos + hsize), static_cast<size_t>(m.hd.groesse));
    pos += hsize + m.hd.groesse;
    r.push_back(std::move(m));
  }
  return r;
}

// The value of the first "name: " line of a ZConnect header block, and
// whether it is there.
inline bool zcline(const std::string& block, const std::string& name, std::string& value)
{
  const std::string key = name + ": ";
  size_t p = 0;
  while (p < block.size()) {
    const size_t e = block.find("\r\n", p);
    if (e == std::string::npos || e == p) return false;
    if (block.compare(p, key.size(), key) == 0) {
      value = block.substr(p + key.size(), e - p - key.size());
      return true;
    }
    p = e + 2;
  }
  return false;
}

}  // namespace dunrik::test
