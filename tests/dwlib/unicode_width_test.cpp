/*
 * Pins how many screen columns characters and strings take, and how UTF-8 text is decoded and
 * stepped through. Positions are byte positions counted from 1, so a string of n bytes ends at
 * position n + 1. The decoding and stepping calls move the position passed to them, which lets a
 * loop walk a string until the position exceeds its size. Broken input yields U+FFFD and the walk
 * goes on.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "dwlib/unicode/dwunicode.h"

namespace dunrik {
namespace {

TEST(UnicodeWidth, CharacterWidths) {
  struct Case {
    TUnicodeChar c;
    int width;
  };
  // Many entries sit on both sides of a range edge, so a bound off by one shows: U+D7A3 is 2
  // columns wide and U+D7A4 is 1, U+2FFFF is 2 and U+30000 is 1.
  const Case cases[] = {
      {0x0000, 0},  {0x0007, -1},  {0x001F, -1}, {0x0020, 1},  {0x007F, -1},
      {0x009F, -1}, {0x00A0, 1},   {0x0301, 0},  {0x034F, 1},  {0x00E9, 1},
      {0x4E00, 2},  {0x300A, 1},   {0x300B, 1},  {0x301A, 1},  {0x301B, 1},
      {0x303F, 1},  {0x3001, 2},   {0x302A, 0},  {0xAC00, 2},  {0xD7A3, 2},
      {0xD7A4, 1},  {0x1100, 2},   {0x1160, 0},  {0x11FF, 0},  {0xFEFF, 0},
      {0x200B, 0},  {0x2E80, 2},   {0xA4CF, 2},  {0xA4D0, 1},  {0xFF5F, 2},
      {0xFF60, 1},  {0xFFE6, 2},   {0xFFE7, 1},  {0x20000, 2}, {0x2FFFF, 2},
      {0x30000, 1}, {0x10FFFF, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unicodecharacterwidth(c.c), c.width) << std::hex << c.c;
}

TEST(UnicodeWidth, StringWidthCountsControlsNegative) {
  EXPECT_EQ(utf8stringwidth(""), 0);
  EXPECT_EQ(utf8stringwidth("abc"), 3);
  EXPECT_EQ(utf8stringwidth("e\xCC\x81"), 1);        // e + combining acute
  EXPECT_EQ(utf8stringwidth("\xE4\xB8\x80x"), 3);    // U+4E00 x
  // The literal is split because \x07b would be read as one hex escape. The sum is 1 - 1 + 1 = 1.
  EXPECT_EQ(utf8stringwidth("a\x07" "b"), 1);        // BEL counts -1
}

TEST(Utf8Iteration, DecodesWellFormedAndBrokenSequences) {
  struct Case {
    std::string bytes;
    std::ptrdiff_t start;
    TUnicodeChar expect;
    std::ptrdiff_t after;
  };
  const Case cases[] = {
      {"A", 1, 'A', 2},
      {"\xC3\xA9", 1, 0xE9, 3},
      {"\xC3" "A", 1, 0xFFFD, 2},      // stays on the A
      {"\xC3" "A", 2, 'A', 3},
      {"\xBF", 1, 0xFFFD, 2},          // stray continuation byte
      {"\xFE", 1, 0xFFFD, 2},
      {"\xFF" "x", 1, 0xFFFD, 2},
      {"\xE2\x82", 1, 0xFFFD, 3},      // cut off by the end
      {"\xE2\x82\xAC", 1, 0x20AC, 4},
      {"\xF0\x9F\x98\x80", 1, 0x1F600, 5},
      {"\xF4\x90\x80\x80", 1, 0xFFFD, 5},  // above U+10FFFF
      {"\xC0\xAF", 1, 0x2F, 3},            // overlong, accepted as decoded
      {"\xED\xA0\x80", 1, 0xD800, 4},      // surrogate, accepted as decoded
      {"\xF8\x88\x80\x80\x80", 1, 0xFFFD, 6},
      {"ab", 0, 0xFFFD, 3},                // outside the string
      {"ab", 3, 0xFFFD, 3},
  };
  for (const auto& c : cases) {
    // A copy, because utf8getcharnext moves it while utf8getchar below needs the original start.
    std::ptrdiff_t pos = c.start;
    EXPECT_EQ(utf8getcharnext(c.bytes, pos), c.expect) << c.bytes;
    EXPECT_EQ(pos, c.after) << c.bytes;
    EXPECT_EQ(utf8getchar(c.bytes, c.start), c.expect) << c.bytes;
  }
}

TEST(Utf8Iteration, NextAndPrevStepOverContinuationBytes) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC" "b";  // a é € b
  // The characters take 1, 2, 3 and 1 bytes, hence starts 1, 2, 4 and 7 and the end position 8.
  const std::ptrdiff_t starts[] = {1, 2, 4, 7};
  std::ptrdiff_t pos = 0;  // below 1: goes to 1
  for (std::ptrdiff_t start : starts) {
    EXPECT_TRUE(utf8nextchar(s, pos));
    EXPECT_EQ(pos, start);
  }
  // Stepping on from the last character fails but still moves to the end position, from which the
  // backward walk finds the last character again.
  EXPECT_FALSE(utf8nextchar(s, pos));
  EXPECT_EQ(pos, 8);
  for (auto it = std::rbegin(starts); it != std::rend(starts); ++it) {
    EXPECT_TRUE(utf8prevchar(s, pos));
    EXPECT_EQ(pos, *it);
  }
  // The backward walk ends at 0, the value from which a forward walk starts.
  EXPECT_FALSE(utf8prevchar(s, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(utf8prevchar(s, pos));

  std::ptrdiff_t empty_pos = 5;
  EXPECT_FALSE(utf8nextchar("", empty_pos));
  EXPECT_EQ(empty_pos, 1);
  std::ptrdiff_t far = 100;  // beyond the end: clamped, never read there
  EXPECT_TRUE(utf8prevchar(s, far));
  EXPECT_EQ(far, 7);
}

// Every byte string decodes without reading outside it, and the walk
// always advances.
TEST(Utf8Iteration, WalkOverAllTwoByteStrings) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // The braces build the string from two chars, so a zero byte counts as content and the size
      // stays 2.
      const std::string s{static_cast<char>(a), static_cast<char>(b)};
      std::ptrdiff_t pos = 1;
      int steps = 0;
      while (pos <= 2) {
        const std::ptrdiff_t before = pos;
        const TUnicodeChar c = utf8getcharnext(s, pos);
        // ASSERT leaves the test at once; with EXPECT a position that stands still would loop
        // forever.
        ASSERT_GT(pos, before);
        ASSERT_LE(c, 0x10FFFFu);
        ++steps;
      }
      ASSERT_LE(steps, 2);
      // One step of two bytes or two steps of one must both end at size + 1.
      ASSERT_EQ(pos, 3);
    }
}

}  // namespace
}  // namespace dunrik
