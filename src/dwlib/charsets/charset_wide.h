// Charsets of two or four bytes a character (UTF-16, UTF-32, UCS-2, UCS-4
// and their byte orders): their bytes 0Ah and 0Dh are halves of
// characters, never line ends, so text in them is only ever copied whole,
// or turned into UTF-8 where a format cannot hold it (NUL bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// True when the canonical name of name is one of them.
bool widecharset(std::string_view name);

// Turns text in one of them into UTF-8, fed in pieces of any size. A byte
// order mark decides the order and is dropped; without one the order is
// the name's (big-endian where the name does not say). What cannot be a
// character becomes U+FFFD.
class TWideToUTF8 {
 public:
  explicit TWideToUTF8(std::string_view charset);
  // The UTF-8 of the characters the bytes complete.
  std::string feed(std::string_view bytes);
  // The UTF-8 of what is left over at the end (an incomplete character).
  std::string finish();

 private:
  void put(std::uint32_t c, std::string& out);
  int unit_ = 2;          // bytes a code unit
  bool little_ = false;   // byte order
  bool ordered_ = false;  // the order is settled (a mark was looked for)
  std::uint32_t high_ = 0;  // a high surrogate waiting for its low one
  std::string pending_;     // bytes of an incomplete code unit
};

}  // namespace dunrik
