/*
 * Codes 8-byte blocks with DES from precomputed tables and keeps one shared cipher for callers
 * that code whole buffers. The bit-numbered permutations are expanded once per variant into
 * byte-indexed tables, which tablesfor caches and crypt reads. A TDesCipher holds just its variant
 * and sixteen subkeys, so ciphers of the same variant share tables. des_pw folds a password and
 * rebuilds unitcipher from it; des_code then runs a buffer through that cipher, so des_pw must
 * come first, and its key stays in force until the next des_pw or resetdes.
 */
#include "msgbase/des.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/settings.h"
#include "msgbase/upcalls.h"
#include "base/resets.h"

namespace dunrik {


namespace {

// The published tables. Bit positions count from 1; a permutation with
// table T gives a new array whose position i holds the old position T[i].
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of kIP: kIP moves position 58 to 1, and entry 58 here is 1, which moves it back.
// Decoding relies on the two tables cancelling each other, so they can only change together.
constexpr uint8_t kPI[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                             38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                             36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                             34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the width of a key half, so after the last round both halves are back
// where they started.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// The S-boxes as published: box, row, column.
constexpr uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Bit position (1-based) within an n-bit word held in the low bits of an
// integer, position 1 the most significant.
constexpr uint64_t posbit(int pos, int n) { return uint64_t{1} << (n - pos); }

// The bit (0 = least significant) of byte m (0-based) that holds block
// position 8m+t+1 (t 0..7).
int bitofposition(int t, bool lsbfirst) { return lsbfirst ? t : 7 - t; }

// Lookup tables of one variant: byte-wise tables for the initial and final
// permutations and the expansion, and the S-boxes merged with P.
struct DesTables {
  uint64_t in[8][256];   // byte m of the block -> its bits after IP (64 positions)
  uint64_t out[8][256];  // byte m of the pre-output -> output bytes after PI (byte m at bits 8m)
  uint64_t e[4][256];    // byte of R (positions 8m+1..8m+8) -> its bits after E (48 positions)
  uint32_t sp[8][64];    // six bits of group k (b1 most significant) -> P(S-box output)
};

// A permutation moves each bit independently of the others, so the result for a whole word is the
// OR of the results for its bytes. That lets the slow bit-by-bit loops run once here, while crypt
// only looks up and combines.
DesTables buildtables(DesVariant v)
{
  DesTables t{};
  for (int m = 0; m < 8; ++m)
    for (int val = 0; val < 256; ++val) {
      uint64_t w = 0;
      for (int i = 1; i <= 64; ++i) {
        const int src = kIP[i - 1] - 1;  // 0-based block position
        // Only the bits that come from byte m count here. For i = 1 the source is position 58,
        // which is byte 7, t = 1: with lsbfirst that is value bit 1 (0x02), otherwise bit 6
        // (0x40), and it lands in bit 63 of w.
        if (src / 8 == m && (val >> bitofposition(src % 8, v.lsbfirst) & 1)) w |= posbit(i, 64);
      }
      t.in[m][val] = w;
      // Pre-output byte m holds positions 8m+1..8m+8, position 8m+1 as its
      // bit 7. Output position i takes pre-output position PI[i].
      uint64_t o = 0;
      for (int i = 1; i <= 64; ++i) {
        const int src = kPI[i - 1] - 1;
        if (src / 8 == m && (val >> (7 - src % 8) & 1)) {
          const int dst = i - 1;
          o |= uint64_t{1} << (8 * (dst / 8) + bitofposition(dst % 8, v.lsbfirst));
        }
      }
      t.out[m][val] = o;
    }
  for (int m = 0; m < 4; ++m)
    for (int val = 0; val < 256; ++val) {
      uint64_t w = 0;
      for (int i = 1; i <= 48; ++i) {
        const int src = kE[i - 1] - 1;
        // E uses some positions twice, so one input bit may set two output bits. Position 32 is
        // bit 0 of byte 3 and goes to positions 1 and 47, which makes t.e[3][1] bits 47 and 1.
        if (src / 8 == m && (val >> (7 - src % 8) & 1)) w |= posbit(i, 48);
      }
      t.e[m][val] = w;
    }
  for (int k = 0; k < 8; ++k)
    for (int g = 0; g < 64; ++g) {
      int b[7];
      for (int j = 1; j <= 6; ++j) b[j] = g >> (6 - j) & 1;
      int row, col;
      if (v.reversedsbox) {
        // Example for k = 0, g = 1, where only b6 is set: this branch reads row 2, column 0 and
        // gets 4, the other reads row 1, column 0 and gets 0. The 4, sent out least significant
        // bit first, sets position 3, which P moves to 23, so t.sp[0][1] is 0x200.
        row = 2 * b[6] + b[1];
        col = 8 * b[5] + 4 * b[4] + 2 * b[3] + b[2];
      } else {
        row = 2 * b[1] + b[6];
        col = 8 * b[2] + 4 * b[3] + 2 * b[4] + b[5];
      }
      const int s = kS[k][row][col];
      uint32_t before = 0;  // 32 positions before P
      for (int j = 0; j < 4; ++j) {
        const int bit = v.reversedsbox ? (s >> j & 1) : (s >> (3 - j) & 1);
        // Box k fills positions 4k+1 to 4k+4 and no others, so the eight sp entries of a round
        // never overlap and crypt can join them with OR.
        if (bit) before |= static_cast<uint32_t>(posbit(4 * k + j + 1, 32));
      }
      uint32_t after = 0;
      for (int i = 1; i <= 32; ++i)
        if (before & posbit(kP[i - 1], 32)) after |= static_cast<uint32_t>(posbit(i, 32));
      t.sp[k][g] = after;
    }
  return t;
}

// The mutex covers the lookup and the first build. The reference stays valid after the lock is
// released, because the map holds pointers and no entry is replaced or erased once built.
const DesTables& tablesfor(DesVariant v)
{
  static std::mutex mu;
  static std::map<int, std::unique_ptr<DesTables>> cache;
  std::lock_guard<std::mutex> lock(mu);
  // The two flags give a distinct key from 0 to 3; desmailvariant is 3 and desstandard is 0.
  auto& slot = cache[v.lsbfirst * 2 + v.reversedsbox];
  if (!slot) slot = std::make_unique<DesTables>(buildtables(v));
  return *slot;
}

// Rotates an n-bit value (position 1 most significant) left by s.
uint32_t rotl28(uint32_t x, int s) { return ((x << s) | (x >> (28 - s))) & 0x0FFFFFFF; }

// The unit's cipher, keyed by des_pw.
TDesCipher unitcipher{desmailvariant};

}  // namespace

TDesCipher::TDesCipher(DesVariant v) : v_(v) {}

// The key bits are read with the same bit numbering as the block bytes, so v_.lsbfirst affects the
// subkeys as well as the data. Calling it again replaces all sixteen subkeys.
void TDesCipher::setkey(const std::array<uint8_t, 8>& key)
{
  auto keybit = [&](int pos) {  // 1-based position of the key's bit array
    const int m = (pos - 1) / 8, t = (pos - 1) % 8;
    return key[m] >> bitofposition(t, v_.lsbfirst) & 1;
  };
  uint32_t c = 0, d = 0;
  for (int i = 1; i <= 28; ++i) {
    if (keybit(kPC1[i - 1])) c |= static_cast<uint32_t>(posbit(i, 28));
    if (keybit(kPC1[i + 27])) d |= static_cast<uint32_t>(posbit(i, 28));
  }
  for (int r = 0; r < 16; ++r) {
    // The rotation accumulates over the rounds: by the third one the halves have moved 1 + 1 + 2 =
    // 4 places. The rounds must therefore be computed in order.
    c = rotl28(c, kShifts[r]);
    d = rotl28(d, kShifts[r]);
    const uint64_t cd = (uint64_t{c} << 28) | d;  // 56 positions
    uint64_t k = 0;
    for (int i = 1; i <= 48; ++i)
      if (cd & posbit(kPC2[i - 1], 56)) k |= posbit(i, 48);
    k_[r] = k;
  }
}

// Both directions take the same path and differ only in the order of the subkeys. The block is
// read completely before anything is written back, so it can be coded in place; it must have 8
// accessible bytes.
void TDesCipher::crypt(uint8_t* block, bool decode) const
{
  const DesTables& t = tablesfor(v_);
  uint64_t w = 0;
  for (int m = 0; m < 8; ++m) w |= t.in[m][block[m]];
  uint32_t l = static_cast<uint32_t>(w >> 32), r = static_cast<uint32_t>(w);
  for (int round = 0; round < 16; ++round) {
    const uint64_t e = t.e[0][r >> 24] | t.e[1][r >> 16 & 0xFF] | t.e[2][r >> 8 & 0xFF] | t.e[3][r & 0xFF];
    const uint64_t x = e ^ k_[decode ? 15 - round : round];
    uint32_t f = 0;
    // Group 0 is the top six bits of x (shift 42) and group 7 the lowest six (shift 0), matching
    // b1 as the most significant bit of the sp index.
    for (int k = 0; k < 8; ++k) f |= t.sp[k][x >> (42 - 6 * k) & 0x3F];
    const uint32_t nr = l ^ f;
    l = r;
    r = nr;
  }
  // The halves are joined in swapped order, which undoes the exchange of the last round. Without
  // it, running the rounds with reversed subkeys would not restore the block.
  const uint64_t pre = (uint64_t{r} << 32) | l;  // R16 L16
  uint64_t o = 0;
  for (int m = 0; m < 8; ++m) o |= t.out[m][pre >> (56 - 8 * m) & 0xFF];
  for (int m = 0; m < 8; ++m) block[m] = static_cast<uint8_t>(o >> (8 * m));
}

void TDesCipher::encodeblock(uint8_t* block) const { crypt(block, false); }
void TDesCipher::decodeblock(uint8_t* block) const { crypt(block, true); }

std::array<uint8_t, 8> des_foldpassword(std::string_view keystr)
{
  std::array<uint8_t, 8> key{};
  // From the ninth byte on the password wraps round: for "ABCDEFGHI" key byte 0 becomes 0x41 ^
  // 0x49 = 0x08.
  for (size_t i = 0; i < keystr.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(keystr[i]);
  return key;
}

void des_pw(std::string_view keystr)
{
  unitcipher = TDesCipher(desmailvariant);
  unitcipher.setkey(des_foldpassword(keystr));
}

// A region may be coded in several calls, but every piece except the last must have a size
// divisible by 8. Otherwise its remainder is treated as the end of the region and the following
// blocks no longer line up.
void des_code(bool decode, void* data, int32_t ofs, int32_t total, uint16_t size, uint8_t x, uint8_t y)
{
  auto* p = static_cast<uint8_t*>(data);
  const int blocks = size / 8;
  const int32_t totalblocks = total / 8;
  int32_t lastshown = 100;
  for (int i = 0; i < blocks; ++i) {
    // A total below 8 gives no whole blocks, and the test keeps the division below from dividing
    // by zero.
    if (x > 0 && totalblocks > 0) {
      // The product is formed in 64 bits because a large region's block count times 100 can exceed
      // 32 bits. With total 40000 and ofs 32768 the first block gives 4097 * 100 / 5000 = 81.
      const int32_t figure = static_cast<int32_t>((int64_t{ofs / 8} + i + 1) * 100 / totalblocks);
      if (figure != lastshown) {
        lastshown = figure;
        std::string s = std::to_string(figure);
        // Padding to three places lets a figure fully overwrite the one before it on screen.
        if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
        mbprogress->desprogress(x, y, s);
      }
    }
    if (decode)
      unitcipher.decodeblock(p + 8 * i);
    else
      unitcipher.encodeblock(p + 8 * i);
  }
  // With size 20 the two whole blocks end at byte 16, and bytes 16 to 19 are handled here.
  // Exclusive or is its own inverse, so decode need not be tested.
  for (int i = blocks * 8; i < size; ++i) p[i] ^= destailbyte;
}

// Drops the subkeys of the last des_pw. The cached tables stay, since they depend on the variant
// and not on a key.
void resetdes()
{
  unitcipher = TDesCipher(desmailvariant);
}

namespace {

const ResetRegistration registeredreset{"msgbase/des", resetdes};

}  // namespace

}  // namespace dunrik
