/*
 * Checks a reversible byte coding: each byte has its two halves swapped and is then combined by
 * XOR with a password character. The position in the password counts from 1, is passed by
 * reference and carries on from block to block.
 */
#include "msgformat/qpc.h"

#include <gtest/gtest.h>

#include <string>

namespace dunrik {
namespace {

uint8_t swap(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

TEST(Qpc, ThreeBytesTwoCharacterPassword)
{
  std::string data = "\x12\xAB\xF0";
  uint16_t pos = 1;
  // First byte: 0x12 becomes 0x21, and 0x21 XOR 0x70 ('p') gives 0x51. The third byte uses 'p'
  // again, leaving position 2.
  qpc(false, data.data(), 3, "pw", pos);
  EXPECT_EQ(static_cast<uint8_t>(data[0]), swap(0x12) ^ 'p');
  EXPECT_EQ(static_cast<uint8_t>(data[1]), swap(0xAB) ^ 'w');
  EXPECT_EQ(static_cast<uint8_t>(data[2]), swap(0xF0) ^ 'p');
  EXPECT_EQ(pos, 2);
  // Decoding must start at the position where encoding started.
  pos = 1;
  qpc(true, data.data(), 3, "pw", pos);
  EXPECT_EQ(data, "\x12\xAB\xF0");
}

TEST(Qpc, BlocksCarryThePosition)
{
  const std::string plain = "Hallo Welt";
  std::string whole = plain, parts = plain;
  uint16_t p1 = 1, p2 = 1;
  qpc(false, whole.data(), 10, "geheim", p1);
  for (auto [at, n] : {std::pair{0, 3}, {3, 3}, {6, 4}}) qpc(false, parts.data() + at, n, "geheim", p2);
  EXPECT_EQ(whole, parts);
  EXPECT_EQ(p1, p2);
  // Ten characters on a password of six: one full round and four more, so 1 + 4 = 5.
  EXPECT_EQ(p1, 5);
}

TEST(Qpc, LongPasswordWrapsAndEmptyBlock)
{
  std::string pw(255, 'a');
  pw[254] = 'z';
  // Zero bytes turn into the password characters themselves.
  std::string data(256, '\0');
  uint16_t pos = 1;
  qpc(false, data.data(), 256, pw, pos);
  EXPECT_EQ(static_cast<uint8_t>(data[254]), 'z');
  EXPECT_EQ(static_cast<uint8_t>(data[255]), 'a');  // back to position 1
  EXPECT_EQ(pos, 2);
  std::string none = "x";
  pos = 7;
  qpc(false, none.data(), 0, pw, pos);
  EXPECT_EQ(none, "x");
  EXPECT_EQ(pos, 7);
  // All byte values come back.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string c = all;
  pos = 1;
  qpc(false, c.data(), 256, "k3y", pos);
  pos = 1;
  qpc(true, c.data(), 256, "k3y", pos);
  EXPECT_EQ(c, all);
}

}  // namespace
}  // namespace dunrik
