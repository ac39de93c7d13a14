/*
 * Computes MD5 digests over data given in pieces, and keyed HMAC-MD5 digests on top of them.
 * update() collects bytes into 64-byte blocks, block() mixes each into the four state words, and
 * final() pads the rest, gives 16 bytes and resets the state. HmacMd5 feeds the masked key first
 * and wraps the inner digest in a second hash. The free functions at the end do this for one whole
 * string.
 */
#include "base/md5.h"

#include <cstring>

#include "base/numfmt.h"

namespace dunrik {

namespace {

// Shift amounts of the four rounds.
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

constexpr uint8_t C_FIRSTPAD = 0x80;
constexpr uint8_t C_ZEROPAD = 0x00;

// n has to stay within 1 to 31, because a shift by 32 is undefined for a 32-bit word. Example:
// rol(0x80000001, 4) is 0x00000018.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Selects bit by bit: y where x is 1, z where x is 0. g does the same with z as the selector.
inline uint32_t f(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

inline void ff(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
  a = rol(a + f(b, c, d) + x + ac, s) + b;
}
inline void gg(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
  a = rol(a + g(b, c, d) + x + ac, s) + b;
}
inline void hh(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
  a = rol(a + h(b, c, d) + x + ac, s) + b;
}
inline void ii(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
  a = rol(a + i(b, c, d) + x + ac, s) + b;
}

// The four bytes of a word, least significant first.
inline void putword(uint8_t* p, uint32_t w)
{
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(w >> (8 * k));
}

std::string hexdigits(const std::array<uint8_t, 16>& d)
{
  std::string r;
  for (uint8_t b : d) r += hex(b, 2);
  return r;
}

// Clears memory in a way the compiler does not drop (keys, digests).
void wipe(void* p, std::size_t n)
{
  // Writes through a volatile pointer count as visible effects; a plain memset just before the end
  // of a buffer's life could be removed.
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

}  // namespace

Md5::~Md5() { wipe(buf_.data(), buf_.size()); }

void Md5::reset()
{
  a_ = 0x67452301;
  b_ = 0xefcdab89;
  c_ = 0x98badcfe;
  d_ = 0x10325476;
  length_ = 0;
  used_ = 0;
  buf_.fill(0);
}

// p must point to 64 readable bytes. Sixty-four steps run on copies of the state; instead of
// moving the copies around, the calls rotate their order, so every fourth step changes the same
// variable.
void Md5::block(const uint8_t* p)
{
  uint32_t x[16];
  // Built byte by byte, so neither the host's byte order nor the alignment of p matters: bytes 78
  // 56 34 12 (hex) give 0x12345678. The casts keep the shift by 24 out of signed arithmetic.
  for (int k = 0; k < 16; ++k)
    x[k] = static_cast<uint32_t>(p[4 * k]) | static_cast<uint32_t>(p[4 * k + 1]) << 8 |
           static_cast<uint32_t>(p[4 * k + 2]) << 16 | static_cast<uint32_t>(p[4 * k + 3]) << 24;
  uint32_t a = a_, b = b_, c = c_, d = d_;

  ff(a, b, c, d, x[0], S11, 0xd76aa478);
  ff(d, a, b, c, x[1], S12, 0xe8c7b756);
  ff(c, d, a, b, x[2], S13, 0x242070db);
  ff(b, c, d, a, x[3], S14, 0xc1bdceee);
  ff(a, b, c, d, x[4], S11, 0xf57c0faf);
  ff(d, a, b, c, x[5], S12, 0x4787c62a);
  ff(c, d, a, b, x[6], S13, 0xa8304613);
  ff(b, c, d, a, x[7], S14, 0xfd469501);
  ff(a, b, c, d, x[8], S11, 0x698098d8);
  ff(d, a, b, c, x[9], S12, 0x8b44f7af);
  ff(c, d, a, b, x[10], S13, 0xffff5bb1);
  ff(b, c, d, a, x[11], S14, 0x895cd7be);
  ff(a, b, c, d, x[12], S11, 0x6b901122);
  ff(d, a, b, c, x[13], S12, 0xfd987193);
  ff(c, d, a, b, x[14], S13, 0xa679438e);
  ff(b, c, d, a, x[15], S14, 0x49b40821);

  // The word order differs in each round: step k (from 0) takes word k in the first, (5k + 1) mod
  // 16 here, (3k + 5) mod 16 in the third and 7k mod 16 in the fourth.
  gg(a, b, c, d, x[1], S21, 0xf61e2562);
  gg(d, a, b, c, x[6], S22, 0xc040b340);
  gg(c, d, a, b, x[11], S23, 0x265e5a51);
  gg(b, c, d, a, x[0], S24, 0xe9b6c7aa);
  gg(a, b, c, d, x[5], S21, 0xd62f105d);
  gg(d, a, b, c, x[10], S22, 0x02441453);
  gg(c, d, a, b, x[15], S23, 0xd8a1e681);
  gg(b, c, d, a, x[4], S24, 0xe7d3fbc8);
  gg(a, b, c, d, x[9], S21, 0x21e1cde6);
  gg(d, a, b, c, x[14], S22, 0xc33707d6);
  gg(c, d, a, b, x[3], S23, 0xf4d50d87);
  gg(b, c, d, a, x[8], S24, 0x455a14ed);
  gg(a, b, c, d, x[13], S21, 0xa9e3e905);
  gg(d, a, b, c, x[2], S22, 0xfcefa3f8);
  gg(c, d, a, b, x[7], S23, 0x676f02d9);
  gg(b, c, d, a, x[12], S24, 0x8d2a4c8a);

  hh(a, b, c, d, x[5], S31, 0xfffa3942);
  hh(d, a, b, c, x[8], S32, 0x8771f681);
  hh(c, d, a, b, x[11], S33, 0x6d9d6122);
  hh(b, c, d, a, x[14], S34, 0xfde5380c);
  hh(a, b, c, d, x[1], S31, 0xa4beea44);
  hh(d, a, b, c, x[4], S32, 0x4bdecfa9);
  hh(c, d, a, b, x[7], S33, 0xf6bb4b60);
  hh(b, c, d, a, x[10], S34, 0xbebfbc70);
  hh(a, b, c, d, x[13], S31, 0x289b7ec6);
  hh(d, a, b, c, x[0], S32, 0xeaa127fa);
  hh(c, d, a, b, x[3], S33, 0xd4ef3085);
  hh(b, c, d, a, x[6], S34, 0x04881d05);
  hh(a, b, c, d, x[9], S31, 0xd9d4d039);
  hh(d, a, b, c, x[12], S32, 0xe6db99e5);
  hh(c, d, a, b, x[15], S33, 0x1fa27cf8);
  hh(b, c, d, a, x[2], S34, 0xc4ac5665);

  ii(a, b, c, d, x[0], S41, 0xf4292244);
  ii(d, a, b, c, x[7], S42, 0x432aff97);
  ii(c, d, a, b, x[14], S43, 0xab9423a7);
  ii(b, c, d, a, x[5], S44, 0xfc93a039);
  ii(a, b, c, d, x[12], S41, 0x655b59c3);
  ii(d, a, b, c, x[3], S42, 0x8f0ccc92);
  ii(c, d, a, b, x[10], S43, 0xffeff47d);
  ii(b, c, d, a, x[1], S44, 0x85845dd1);
  ii(a, b, c, d, x[8], S41, 0x6fa87e4f);
  ii(d, a, b, c, x[15], S42, 0xfe2ce6e0);
  ii(c, d, a, b, x[6], S43, 0xa3014314);
  ii(b, c, d, a, x[13], S44, 0x4e0811a1);
  ii(a, b, c, d, x[4], S41, 0xf7537e82);
  ii(d, a, b, c, x[11], S42, 0xbd3af235);
  ii(c, d, a, b, x[2], S43, 0x2ad7d2bb);
  ii(b, c, d, a, x[9], S44, 0xeb86d391);

  // The state from before the block is added in, so the steps had to leave a_ to d_ untouched.
  a_ += a;
  b_ += b;
  c_ += c;
  d_ += d;
  wipe(x, sizeof x);
}

// Between calls used_ stays below 64, as a full buffer is processed at once. Example: with 10
// bytes waiting, 100 new ones first fill the buffer with 54, and the other 46 wait in it. Whole
// blocks are hashed straight from the caller's memory.
void Md5::update(const void* data, std::size_t size)
{
  auto* p = static_cast<const uint8_t*>(data);
  length_ += size;
  if (used_ > 0) {
    std::size_t take = std::min(size, buf_.size() - used_);
    std::memcpy(buf_.data() + used_, p, take);
    used_ += take;
    p += take;
    size -= take;
    if (used_ < buf_.size()) return;
    block(buf_.data());
    used_ = 0;
  }
  for (; size >= 64; p += 64, size -= 64) block(p);
  if (size > 0) {
    std::memcpy(buf_.data(), p, size);
    used_ = size;
  }
}

// The bit count is taken first, because update() adds the padding to length_ too. The object is
// reset afterwards and can hash a new message.
std::array<uint8_t, 16> Md5::final()
{
  // 0x80, zeros up to 56 modulo 64, then the length in bits (64 bits,
  // least significant byte first): at least 9 bytes of padding.
  uint64_t bits = length_ * 8;
  uint8_t pad[72];
  // n counts the 0x80 byte and the zeros. With 3 bytes waiting it is 53, and 3 + 53 + 8 fills one
  // block; with 60 it is also 60, and 60 + 60 + 8 fills two. The largest case, 56 waiting, gives
  // 64 and needs all 72 bytes of pad.
  std::size_t n = (used_ < 56 ? 56 : 120) - used_;
  pad[0] = C_FIRSTPAD;
  std::memset(pad + 1, C_ZEROPAD, n - 1);
  for (int k = 0; k < 8; ++k) pad[n + static_cast<std::size_t>(k)] = static_cast<uint8_t>(bits >> (8 * k));
  update(pad, n + 8);
  std::array<uint8_t, 16> out;
  putword(out.data(), a_);
  putword(out.data() + 4, b_);
  putword(out.data() + 8, c_);
  putword(out.data() + 12, d_);
  reset();
  return out;
}

// Brings the key to exactly one block: an 80-byte key becomes its 16-byte digest and 48 zeros, a
// 64-byte key is used as it is.
HmacMd5::HmacMd5(std::string_view key)
{
  std::array<uint8_t, 64> k{};
  if (key.size() > 64) {
    Md5 m;
    m.update(key);
    auto d = m.final();
    std::memcpy(k.data(), d.data(), d.size());
    wipe(d.data(), d.size());
  } else {
    std::memcpy(k.data(), key.data(), key.size());
  }
  std::array<uint8_t, 64> ipad;
  for (std::size_t n = 0; n < 64; ++n) {
    ipad[n] = k[n] ^ 0x36;
    opad_[n] = k[n] ^ 0x5C;
  }
  // The masked key has to enter the inner hash before any message byte; opad_ is kept for final().
  inner_.update(ipad.data(), ipad.size());
  wipe(k.data(), k.size());
  wipe(ipad.data(), ipad.size());
}

HmacMd5::~HmacMd5() { wipe(opad_.data(), opad_.size()); }

// One object serves one message: inner_.final() resets the inner hash, and the masked key is not
// fed again.
std::array<uint8_t, 16> HmacMd5::final()
{
  auto inner = inner_.final();
  Md5 outer;
  outer.update(opad_.data(), opad_.size());
  outer.update(inner.data(), inner.size());
  wipe(inner.data(), inner.size());
  return outer.final();
}

// The result is 16 raw bytes that may include zeros, so its length has to be used, not a
// terminator.
std::string md5_plain(std::string_view splaintext)
{
  Md5 m;
  m.update(splaintext);
  auto d = m.final();
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

std::string md5_digest(std::string_view splaintext)
{
  Md5 m;
  m.update(splaintext);
  auto d = m.final();
  return hexdigits(d);
}

// Gives just the HMAC digest as hex digits, with no user name and no Base64 coding. The key comes
// first; swapping the arguments gives another digest.
std::string cram_md5(std::string_view key, std::string_view text)
{
  HmacMd5 h(key);
  h.update(text);
  auto d = h.final();
  return hexdigits(d);
}

}  // namespace dunrik
