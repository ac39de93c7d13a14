/*
 * Converts a packet header between the PacketHeader struct and its 58 bytes. Both directions go
 * through w16 and r16, so the layout depends neither on the machine's byte order nor on struct
 * padding. packheader appends the fields in sequence and unpackheader reads them at fixed offsets,
 * so a change of order or width in one must be repeated in the other.
 */
#include "convert/tulvo/tulvo_packet.h"

namespace dunrik::tulvo {

namespace {

void w16(std::string& s, uint16_t v)
{
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

uint16_t r16(std::string_view b, size_t at)
{
  // The casts to unsigned char prevent sign extension: a byte F0h held in a signed char would
  // otherwise set all the upper bits.
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

std::string packheader(const PacketHeader& h)
{
  std::string s;
  s.reserve(kPacketHeaderSize);
  w16(s, h.orgnode);
  w16(s, h.destnode);
  w16(s, h.year);
  w16(s, h.month);
  w16(s, h.day);
  w16(s, h.hour);
  w16(s, h.min);
  w16(s, h.sec);
  w16(s, h.baud);
  w16(s, h.pktver);
  w16(s, h.orgnet);
  w16(s, h.destnet);
  s += static_cast<char>(h.prdcodl);
  s += static_cast<char>(h.hiversion);
  std::string pw = h.password.substr(0, 8);
  // Padding to exactly 8 bytes keeps the fields behind the password at their offsets.
  pw.resize(8, '\0');
  s += pw;
  w16(s, h.qorgzone);
  w16(s, h.qdestzone);
  w16(s, h.fill);
  w16(s, h.capvalid);
  s += static_cast<char>(h.prdcodh);
  s += static_cast<char>(h.loversion);
  w16(s, h.capword);
  w16(s, h.orgzone);
  w16(s, h.destzone);
  w16(s, h.orgpoint);
  w16(s, h.destpoint);
  // Low word first: 12345678h becomes 78 56 34 12.
  w16(s, static_cast<uint16_t>(h.fill2 & 0xFFFF));
  w16(s, static_cast<uint16_t>(h.fill2 >> 16));
  return s;
}

PacketHeader unpackheader(std::string_view b)
{
  PacketHeader h;
  h.orgnode = r16(b, 0);
  h.destnode = r16(b, 2);
  h.year = r16(b, 4);
  h.month = r16(b, 6);
  h.day = r16(b, 8);
  h.hour = r16(b, 10);
  h.min = r16(b, 12);
  h.sec = r16(b, 14);
  h.baud = r16(b, 16);
  h.pktver = r16(b, 18);
  h.orgnet = r16(b, 20);
  h.destnet = r16(b, 22);
  h.prdcodl = static_cast<uint8_t>(b[24]);
  h.hiversion = static_cast<uint8_t>(b[25]);
  const std::string_view pw = b.substr(26, 8);
  // With all 8 bytes in use there is no NUL; find then gives npos and substr takes the whole
  // field.
  h.password = std::string(pw.substr(0, pw.find('\0')));
  h.qorgzone = r16(b, 34);
  h.qdestzone = r16(b, 36);
  h.fill = r16(b, 38);
  h.capvalid = r16(b, 40);
  h.prdcodh = static_cast<uint8_t>(b[42]);
  h.loversion = static_cast<uint8_t>(b[43]);
  h.capword = r16(b, 44);
  h.orgzone = r16(b, 46);
  h.destzone = r16(b, 48);
  h.orgpoint = r16(b, 50);
  h.destpoint = r16(b, 52);
  h.fill2 = static_cast<uint32_t>(r16(b, 54)) | static_cast<uint32_t>(r16(b, 56)) << 16;
  return h;
}

}  // namespace dunrik::tulvo
