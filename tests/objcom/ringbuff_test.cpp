/*
 * Checks that the ring keeps byte order across its end, that put takes only what fits, and that
 * putoverwrite drops the oldest bytes instead.
 */
#include "objcom/ringbuff.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace dunrik {
namespace {

// The string is cut to the count get returns, so a short read compares equal to just the bytes
// that came.
std::string take(TRingBuffer& r, int32_t n, bool remove = true)
{
  std::string s(static_cast<std::size_t>(n), '\0');
  s.resize(static_cast<std::size_t>(r.get(s.data(), n, remove)));
  return s;
}

TEST(RingBuffer, PutGetWrapAndPeek)
{
  TRingBuffer r(8);
  EXPECT_EQ(r.put("abcdef", 6), 6);
  EXPECT_EQ(take(r, 4), "abcd");
  // Two bytes are still unread, so 6 of the 8 fit: "mn" is left out.
  EXPECT_EQ(r.put("ghijklmn", 8), 6);  // only the room is taken, across the end
  EXPECT_EQ(r.bufused(), 8);
  EXPECT_EQ(r.bufroom(), 0);
  EXPECT_EQ(take(r, 3, false), "efg");  // peek
  EXPECT_EQ(r.bufused(), 8);
  EXPECT_EQ(take(r, 100), "efghijkl");
  EXPECT_EQ(r.bufused(), 0);
  EXPECT_EQ(take(r, 1), "");
}

TEST(RingBuffer, OverwriteDropsTheOldest)
{
  TRingBuffer r(8);
  r.put("abcdef", 6);
  // 6 + 3 is one over 8, so only "a" goes.
  r.putoverwrite("123", 3);
  EXPECT_EQ(r.bufused(), 8);
  EXPECT_EQ(take(r, 8, false), "bcdef123");
  r.clear();
  r.putoverwrite("0123456789AB", 12);  // longer than the ring: its last bytes
  EXPECT_EQ(take(r, 20), "456789AB");
}

TEST(RingBuffer, NegativeLengthsAreRefused)
{
  TRingBuffer r(4);
  char c;
  EXPECT_THROW(r.put(&c, -1), std::invalid_argument);
  EXPECT_THROW(r.get(&c, -1, true), std::invalid_argument);
  EXPECT_THROW(r.init(-1), std::invalid_argument);
}

}  // namespace
}  // namespace dunrik
