#include "base/crc.h"

namespace dunrik {

namespace {

constexpr std::array<uint16_t, 256> makecrctab()
{
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    t[i] = crc;
  }
  return t;
}

constexpr std::array<uint32_t, 256> makecrc32tab()
{
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    t[i] = crc;
  }
  return t;
}

// The own checksum: per bit, least significant first, the data bit enters
// the register at bit 31 and the bit that falls out decides the xor.
uint32_t owncrc32(const unsigned char* p, std::size_t size)
{
  uint32_t reg = 0;
  for (std::size_t i = 0; i < size; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      bool out = reg & 1;
      reg = (reg >> 1) | (static_cast<uint32_t>((p[i] >> bit) & 1) << 31);
      if (out) reg ^= 0xEDB88320u;
    }
  }
  return reg;
}

// Eight tables for slicing-by-8: slice[k][i] is the register after byte i
// followed by k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> makecrc32slices()
{
  std::array<std::array<uint32_t, 256>, 8> t{};
  t[0] = makecrc32tab();
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr auto crc32slices = makecrc32slices();

}  // namespace

const std::array<uint16_t, 256> crctab = makecrctab();
const std::array<uint32_t, 256> crc_32_tab = makecrc32tab();

uint16_t updcrc16(uint8_t cp, uint16_t crc)
{
  return static_cast<uint16_t>(crctab[crc >> 8] ^ static_cast<uint16_t>(crc << 8) ^ cp);
}

uint16_t _crc16(const void* data, std::size_t size)
{
  auto p = static_cast<const unsigned char*>(data);
  uint16_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = updcrc16(p[i], crc);
  return crc;
}

uint16_t crc16block(const void* data, std::size_t size)
{
  return updcrc16(0, updcrc16(0, _crc16(data, size)));
}

uint16_t crc16strdw(std::string_view s)
{
  if (s.size() > 255) s = s.substr(0, 255);
  uint16_t crc = updcrc16(static_cast<uint8_t>(s.size()), 0);
  for (unsigned char c : s) crc = updcrc16(c, crc);
  return crc;
}

uint16_t crc16str(std::string_view s) { return _crc16(s.data(), s.size()); }

uint32_t updcrc32(uint8_t octet, uint32_t crc)
{
  return crc_32_tab[(crc ^ octet) & 0xFF] ^ (crc >> 8);
}

uint32_t updcrc32block(const void* data, std::size_t size, uint32_t crc)
{
  const auto* p = static_cast<const unsigned char*>(data);
  const auto& t = crc32slices;
  while (size >= 8) {
    const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    const uint32_t hi = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size-- > 0) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

int32_t crc32str(std::string_view s)
{
  return static_cast<int32_t>(owncrc32(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
}

uint32_t crc32block(const void* data, std::size_t size)
{
  return owncrc32(static_cast<const unsigned char*>(data), size);
}

}  // namespace dunrik
