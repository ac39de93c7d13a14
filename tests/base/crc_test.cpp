/*
 * Checks the CRC functions against vectors from a file, against well-known check values and
 * against each other. The byte step updcrc32() serves as the reference for updcrc32block(), which
 * must give the same register for any tested split into start and length.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/crc.h"

namespace dunrik {

namespace {

// A "-" stands for empty data, since reading fields with >> cannot yield an empty one.
std::string unhex(const std::string& h)
{
  std::string r;
  if (h == "-") return r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) r += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return r;
}

uint32_t hexnum(const std::string& h) { return static_cast<uint32_t>(std::stoul(h, nullptr, 16)); }

// updcrc32() is only the step for one byte. The usual CRC-32 also needs a register of all ones at
// the start and a complement at the end, which are added here.
uint32_t standardcrc32(const std::string& s)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) crc = updcrc32(c, crc);
  return ~crc;
}

}  // namespace

// Vectors computed by Python's binascii and zlib (tools/gen_crc_vectors.py).
TEST(Crc, MatchesPythonOracleVectors)
{
  std::ifstream in(std::string(DUNRIK_TEST_DATA) + "/crc/vectors.txt");
  ASSERT_TRUE(in) << "missing tests/data/crc/vectors.txt";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string data, block, raw, dw, std32, own;
    fields >> data >> block >> raw >> dw >> std32 >> own;
    std::string s = unhex(data);
    SCOPED_TRACE("data " + data);
    EXPECT_EQ(crc16block(s.data(), s.size()), hexnum(block));
    EXPECT_EQ(_crc16(s.data(), s.size()), hexnum(raw));
    EXPECT_EQ(crc16str(s), hexnum(raw));
    // A "-" in this column means that the vector has no expected value for crc16strdw().
    if (dw != "-") {
      EXPECT_EQ(crc16strdw(s), hexnum(dw));
    }
    EXPECT_EQ(standardcrc32(s), hexnum(std32));
    EXPECT_EQ(crc32block(s.data(), s.size()), hexnum(own));
    EXPECT_EQ(static_cast<uint32_t>(crc32str(s)), hexnum(own));
    ++count;
  }
  // Guards against a vector file that is cut short, which would otherwise pass with few or no
  // comparisons.
  EXPECT_GT(count, 300);
}

TEST(Crc, KnownValuesAndSign)
{
  EXPECT_EQ(crc16block("123456789", 9), 0x31C3);
  EXPECT_EQ(_crc16("123456789", 9), 0xBEEF);
  EXPECT_EQ(crc16strdw("abc"), 0x4BB7);
  EXPECT_EQ(crc16str("abc"), 0x1EE4);
  // This is 0x63626100: the register starts at zero, so up to four characters are merely shifted
  // in from the top, the last one highest. For the same reason "a" gives 0x61000000, and a fourth
  // byte of 0x80 sets the sign bit.
  EXPECT_EQ(crc32str("abc"), 1667391744);
  EXPECT_EQ(crc32str("a"), 0x61000000);
  EXPECT_EQ(crc32str(""), 0);
  EXPECT_EQ(static_cast<uint32_t>(crc32str("123456789")), 0x34EFFA37u);
  EXPECT_EQ(standardcrc32("123456789"), 0xCBF43926u);
  // Bit 31 set gives a negative key.
  EXPECT_LT(crc32str(std::string("\0\0\0\x80", 4)), 0);
  EXPECT_EQ(crctab[1], 0x1021);
  EXPECT_EQ(crc_32_tab[1], 0x77073096u);
}

TEST(Crc, ShortStringTakesAtMost255Characters)
{
  std::string s(300, 'x');
  EXPECT_EQ(crc16strdw(s), crc16strdw(s.substr(0, 255)));
}

// The block function agrees with the byte loop at every length and start
// offset around its eight-byte steps, and continues a running register.
TEST(Crc, BlockMatchesByteLoop)
{
  std::string data;
  for (int i = 0; i < 300; ++i) data += static_cast<char>((i * 151 + 7) & 0xFF);
  // Nine start offsets cover each position relative to an eight-byte boundary. Lengths grow by one
  // up to 40, where the head and tail handling differs most, then in steps of 37.
  for (std::size_t off = 0; off < 9; ++off)
    for (std::size_t len = 0; off + len <= data.size(); len += (len < 40 ? 1 : 37)) {
      uint32_t bytewise = 0x12345678u;
      for (std::size_t i = off; i < off + len; ++i) bytewise = updcrc32(static_cast<uint8_t>(data[i]), bytewise);
      EXPECT_EQ(updcrc32block(data.data() + off, len, 0x12345678u), bytewise) << off << " " << len;
    }
  EXPECT_EQ(~updcrc32block("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
  // Longer blocks (the folding path takes 64 bytes and more, in steps of
  // 16 and 64), at every length around those steps.
  std::string big;
  for (int i = 0; i < 5000; ++i) big += static_cast<char>((i * 2654435761u) >> 13);
  for (std::size_t off : {0, 1, 7}) {
    uint32_t bytewise = 0xFFFFFFFFu;
    // Lengths only grow for a given offset, so the bytewise register is carried on from one length
    // to the next and each byte is run through it once, instead of starting again as above.
    std::size_t done = off;
    for (std::size_t len = 0; off + len <= big.size(); len += (len < 300 ? 1 : 97)) {
      for (; done < off + len; ++done) bytewise = updcrc32(static_cast<uint8_t>(big[done]), bytewise);
      EXPECT_EQ(updcrc32block(big.data() + off, len, 0xFFFFFFFFu), bytewise) << off << " " << len;
    }
  }
}

}  // namespace dunrik
