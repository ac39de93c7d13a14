// The DES coding of private mail between two users who share a password.
//
// The cipher is DES with the published tables, each 8-byte block coded on
// its own (no chaining). Our coded format differs from textbook DES in two
// places, both part of the format: within a byte the bits are numbered from
// the least significant one, and each S-box is addressed with its six input
// bits read the other way round, its four output bits placed least
// significant first. TDesCipher takes both as parameters, so the textbook
// setting can be checked against the published test vectors; the program
// codes with desmailvariant.
//
// des_pw and des_code are the unit-level interface the composer and the
// extraction use: one key at a time, set by des_pw and kept until the next.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dunrik {

struct DesVariant {
  // Bit j of byte m is bit position 8(m-1)+j+1 counting j from the least
  // significant bit (false: from the most significant, as the standard).
  bool lsbfirst = false;
  // S-box k is read at row 2*b6+b1, column 8*b5+4*b4+2*b3+b2 and its value
  // goes out least significant bit first (false: row 2*b1+b6, column
  // 8*b2+4*b3+2*b4+b5, most significant bit first).
  bool reversedsbox = false;
};
inline constexpr DesVariant desstandard{false, false};
inline constexpr DesVariant desmailvariant{true, true};

// One DES key schedule with its variant; a plain value.
class TDesCipher {
 public:
  explicit TDesCipher(DesVariant v = desmailvariant);

  // Makes the sixteen subkeys of the 8-byte key.
  void setkey(const std::array<uint8_t, 8>& key);
  // Codes one 8-byte block in place.
  void encodeblock(uint8_t* block) const;
  void decodeblock(uint8_t* block) const;

  // The subkeys K1..K16, 48 bits each, bit position 1 as bit 47.
  const std::array<uint64_t, 16>& subkeys() const { return k_; }

 private:
  void crypt(uint8_t* block, bool decode) const;

  DesVariant v_;
  std::array<uint64_t, 16> k_{};
};

// The password folded into the 8-byte key: every byte, at 0-based
// position i, is combined by exclusive or into key byte i mod 8.
std::array<uint8_t, 8> des_foldpassword(std::string_view keystr);

// Folds the password and makes the subkeys of the unit's cipher.
void des_pw(std::string_view keystr);

// Codes (decode false) or decodes the first size bytes of data in place
// with the key of the last des_pw: whole blocks with DES, the size mod 8
// bytes left at the end combined with destailbyte (the same both ways).
// ofs and total (the position of data within the whole coded region and
// that region's length) only drive the progress figure, shown at column x,
// row y through mbprogress->desprogress when x > 0 and the figure changed.
void des_code(bool decode, void* data, int32_t ofs, int32_t total, uint16_t size, uint8_t x, uint8_t y);

// The progress figure goes through mbprogress->desprogress
// (msgbase/upcalls.h).

// Back to no key and no progress hook (tests).
void resetdes();

}  // namespace dunrik
