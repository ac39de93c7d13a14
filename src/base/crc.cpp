/*
 * Computes three unrelated kinds of checksum from tables built at compile time or bit by bit. The
 * CRC-16 routines all go through updcrc16 and differ in what they feed it. The block CRC-32 gives
 * the bulk of a large buffer to carry-less multiplication where the processor has it and the rest
 * to the table loop, passing the raw register between them. The own checksum shares only the
 * polynomial with that CRC-32, and its values are not interchangeable with it.
 */
#include "base/crc.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace dunrik {

namespace {

constexpr std::array<uint16_t, 256> makecrctab()
{
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // The byte starts in the high half, and eight shifts push it out. For i = 1 the set bit
    // reaches bit 15 after seven shifts, and the eighth gives 1021h.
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
    // The mirrored form shifts right, so the byte starts at the low end: entry 80h is EDB88320h.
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
      // The outgoing bit must be read before the shift discards it. Since data enters at the top,
      // the first 32 bits pass through without any xor: the single byte 01h gives 01000000h, and
      // empty input gives 0.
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
  // Each table extends the previous one by one zero byte, so t[k] needs t[k - 1] complete.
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
  // updcrc16 puts the data byte in at the low end, so the last two bytes have not yet passed
  // through the table; two zero bytes push them out. For the single byte 01h the register goes
  // 0001h, 0100h, 1021h.
  return updcrc16(0, updcrc16(0, _crc16(data, size)));
}

uint16_t crc16strdw(std::string_view s)
{
  // The length goes into the checksum as one byte, so the text is cut before its size is taken.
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

namespace {

uint32_t slicingby8(const unsigned char* p, std::size_t size, uint32_t crc)
{
  const auto& t = crc32slices;
  while (size >= 8) {
    // The words are assembled byte by byte, least significant first, so neither the buffer's
    // alignment nor the machine's byte order matters.
    const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    const uint32_t hi = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    // The table number is the count of bytes that still follow in the group: p[0] has seven after
    // it and uses t[7], p[7] uses t[0].
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size-- > 0) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Carry-less multiplication folds 64 bytes per step in four lanes, then
// the lanes into one, then 128 bits to 32 (Barrett reduction). The
// constants are powers of x modulo the reflected polynomial: x^(4*128+32),
// x^(4*128-32), x^(128+32), x^(128-32), x^64, and the polynomial with its
// Barrett quotient. len is at least 64 and a multiple of 16.
#define DUNRIK_CLMUL __attribute__((target("pclmul,sse4.1")))

DUNRIK_CLMUL inline __m128i load16(const unsigned char* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// acc folded over 128 bits by the constants in k, and next added.
DUNRIK_CLMUL inline __m128i fold16(__m128i acc, __m128i k, __m128i next)
{
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), next), lo);
}

DUNRIK_CLMUL uint32_t foldclmul(const unsigned char* buf, std::size_t len, uint32_t crc)
{
  alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
  __m128i x1 = load16(buf), x2 = load16(buf + 16), x3 = load16(buf + 32), x4 = load16(buf + 48);
  // The incoming register is xored into the first four data bytes, which lets a checksum continue
  // from an earlier block.
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  buf += 64;
  len -= 64;
  while (len >= 64) {
    x1 = fold16(x1, x0, load16(buf));
    x2 = fold16(x2, x0, load16(buf + 16));
    x3 = fold16(x3, x0, load16(buf + 32));
    x4 = fold16(x4, x0, load16(buf + 48));
    buf += 64;
    len -= 64;
  }
  // Four lanes into one.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  // The lanes are joined in buffer order; each fold moves the accumulator past the 16 bytes it
  // then adds.
  x1 = fold16(x1, x0, x2);
  x1 = fold16(x1, x0, x3);
  x1 = fold16(x1, x0, x4);
  while (len >= 16) {
    x1 = fold16(x1, x0, load16(buf));
    buf += 16;
    len -= 16;
  }
  // 128 bits to 64.
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  // Keeps the low 32 bits of each 64-bit half, the part the next multiplications need.
  const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x00), x2);
  // Barrett reduction to 32 bits.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x10), mask);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool hasclmul()
{
  // The folding code is compiled for instructions that not every x86-64 processor has, so it may
  // run only after this test; the answer is kept after the first call.
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

}  // namespace

uint32_t updcrc32block(const void* data, std::size_t size, uint32_t crc)
{
  const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__) && defined(__GNUC__)
  if (size >= 64 && hasclmul()) {
    // Rounds down to a multiple of 16 as foldclmul requires: of 100 bytes, 96 are folded and 4 go
    // to slicingby8.
    const std::size_t n = size & ~std::size_t{15};
    crc = foldclmul(p, n, crc);
    p += n;
    size -= n;
  }
#endif
  return slicingby8(p, size, crc);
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
