/*
 * Pins down the texts made from numbers, the numbers read from texts, padding, small arithmetic
 * helpers and the clock texts. Most checks are a single call with its exact result, since blanks,
 * zeros and cut ends are part of what callers get. Text that cannot be read as a number gives 0
 * instead of an error. Only the last test changes shared state, the wall clock, and it puts that
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numfmt.h"
#include "fixedclock.h"
#include "basefakes.h"

namespace dunrik {

TEST(NumFmt, NumbersToText)
{
  EXPECT_EQ(strs(-42), "-42");
  EXPECT_EQ(strsn(42, 5), "   42");
  // The width is a minimum: a longer number is not cut.
  EXPECT_EQ(strsn(123456, 3), "123456");
  EXPECT_EQ(strsr(3.14159, 2), "3.14");
  EXPECT_EQ(strsr(2, 0), "2");
  // The 4 counts the places before the point, so the whole text has 4 + 1 + 2 = 7 characters.
  EXPECT_EQ(strsrn(3.5, 4, 2), "   3.50");
  EXPECT_EQ(strsrn(3.6, 4, 0), "   4");
  // Zeros go in front of the finished text, sign included.
  EXPECT_EQ(formi(-5, 4), "00-5");
  EXPECT_EQ(formi(123, 2), "123");
  EXPECT_EQ(formi(7, 2), "07");
  EXPECT_EQ(formr(3.5, 3, 1), "003.5");
  EXPECT_EQ(formr(-2, 3, 0), "0-2");
  EXPECT_EQ(hex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(hex(10, 4), "000A");
  EXPECT_EQ(hex(0x1234, 1), "1234");
  EXPECT_EQ(bin(5, 4), "0101");
  // Unlike hex, bin gives exactly the number of low bits asked for, and none for 0.
  EXPECT_EQ(bin(-1, 3), "111");
  EXPECT_EQ(bin(1, 0), "");
}

TEST(NumFmt, GermanNotation)
{
  EXPECT_EQ(strsrnp(1234567.891, 10, 2), " 1.234.567,89");
  EXPECT_EQ(strsrnp(999.5, 6, 1), "   999,5");
  // The length is width + 1 + decimals even without decimals: 6 + 1 + 0 = 7 characters here. The
  // thousands dots use up padding.
  EXPECT_EQ(strsrnp(1500, 6, 0), "  1.500");
  EXPECT_EQ(strsrnp(12.25, 4, 2), "  12,25");
  // Negative numbers never get thousands dots.
  EXPECT_EQ(strsrnp(-1500, 6, 0), "  -1500");
}

TEST(NumFmt, TextToNumbers)
{
  struct Case {
    const char* text;
    int32_t value;
  };
  // Leading blanks are allowed, trailing ones are not. Hex covers all 32 bits, so $ffffffff is -1,
  // while decimal 2147483648 is out of range and gives 0.
  const Case ivals[] = {{"42", 42},          {"-17", -17},       {"+8", 8},       {"  12", 12},
                        {"$1F", 31},         {"$ffffffff", -1},  {"12a", 0},      {"", 0},
                        {"-", 0},            {"12 ", 0},         {"2147483647", 2147483647},
                        {"2147483648", 0},   {"-2147483648", INT32_MIN},          {"$100000000", 0}};
  for (const auto& c : ivals) EXPECT_EQ(ival(c.text), c.value) << c.text;

  EXPECT_EQ(hexval(" 1f "), 31);
  EXPECT_EQ(hexval("xyz"), 0);
  EXPECT_EQ(octval("17"), 15);
  EXPECT_EQ(octval("-17"), -15);
  EXPECT_EQ(octval("/"), 0);
  EXPECT_EQ(octval("77777777777777"), 0);
  EXPECT_EQ(cval("0x1F"), 31);
  EXPECT_EQ(cval("017"), 15);
  EXPECT_EQ(cval("17"), 17);
  // Only a small x marks hex. Here the leading 0 selects octal, and X, 1 and F count by their
  // distance from '0': (40 * 8 + 1) * 8 + 22 = 2590.
  EXPECT_EQ(cval("0X1F"), 2590);
  EXPECT_DOUBLE_EQ(rval(" 2.5 "), 2.5);
  EXPECT_DOUBLE_EQ(rval("-1e3"), -1000);
  EXPECT_DOUBLE_EQ(rval("abc"), 0);
  EXPECT_TRUE(isnum("0123"));
  EXPECT_FALSE(isnum(""));
  EXPECT_FALSE(isnum("12a"));
  EXPECT_EQ(timediff("10:00:00", "09:59:30"), 30);
  // A negative difference is reported as 0.
  EXPECT_EQ(timediff("09:00:00", "10:00:00"), 0);
}

TEST(NumFmt, PaddingAndCutting)
{
  EXPECT_EQ(forms("abc", 5), "abc  ");
  EXPECT_EQ(forms("abcdef", 3), "abc");
  EXPECT_EQ(forms("abc", -1), "");
  EXPECT_EQ(rforms("abc", 5), "  abc");
  EXPECT_EQ(rforms("abcdef", 3), "def");
  // The result may fall short of the width: "ab" in 7 gives 6 characters, "a" in 5 gives 4.
  EXPECT_EQ(center("ab", 7), "  ab  ");
  EXPECT_EQ(center("abc", 4), "abc");
  EXPECT_EQ(center("abcdef", 4), "abcd");
  EXPECT_EQ(center("a", 5), "  a ");
  EXPECT_EQ(sp(3), "   ");
  EXPECT_EQ(sp(-2), "");
  EXPECT_EQ(dup(3, '*'), "***");
  EXPECT_EQ(dup(0, '*'), "");
  EXPECT_EQ(hbar(4), "\xC3\xC4\xC4\xB4");
}

TEST(NumFmt, NumericHelpers)
{
  EXPECT_EQ(minmax(5, 1, 3), 3);
  EXPECT_EQ(minmax(-5, 1, 3), 1);
  EXPECT_EQ(minmax(5, 7, 3), 7);  // the lower bound is tested first
  EXPECT_EQ(mins("b", "a"), "a");
  EXPECT_EQ(maxs("a", "b"), "b");
  EXPECT_EQ(sgnr(-0.5), -1);
  EXPECT_DOUBLE_EQ(hoch(2, 10), 1024);
  EXPECT_DOUBLE_EQ(hoch(2, 0), 1);
  // Halves go up, not to the even neighbour, as 2.5 shows below.
  EXPECT_DOUBLE_EQ(round(1.25, 1), 1.3);
  EXPECT_DOUBLE_EQ(round(2.5, 0), 3);
  EXPECT_DOUBLE_EQ(round(2.567, 2), 2.57);
  EXPECT_TRUE(isnan(nan()));
  // This isnan also covers infinity, unlike std::isnan.
  EXPECT_TRUE(isnan(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(isnan(1.0));
  EXPECT_TRUE(std::isnan(nan()));

  uint8_t b = 0x03;
  // 0x03 has two bits set, so even parity (true) leaves bit 7 clear and odd parity sets it.
  setparity(b, true);
  EXPECT_EQ(b, 0x03);
  setparity(b, false);
  EXPECT_EQ(b, 0x83);
  b = 0x81;  // bit 7 is recomputed, bits 0-6 kept
  setparity(b, true);
  EXPECT_EQ(b, 0x81);
  setparity(b, false);
  EXPECT_EQ(b, 0x01);

  EXPECT_EQ(qsum("AB"), 131);
  // Bytes count as unsigned, so 0xFF adds 255 and not -1.
  EXPECT_EQ(qsum("\xFF"), 255);
  EXPECT_EQ(intqsum(12345), 15);
  EXPECT_EQ(intqsum(0), 0);
  EXPECT_EQ(swap16(0x1234), 0x3412);
  EXPECT_EQ(swap32(0x12345678u), 0x78563412u);
  // The swapped value is what a little-endian host gives.
  EXPECT_EQ(hosttobigendian32(0x12345678u), 0x78563412u);
  EXPECT_EQ(iifs(false, "a", "b"), "b");
}

TEST(NumFmt, TimeAndDateUseTheWallClock)
{
  setfixedclock(2024, 2, 29, 7, 5, 9);
  EXPECT_EQ(time(), "07:05:09");
  EXPECT_EQ(date(), "29.02.2024");
  // Later tests would otherwise go on seeing the fixed time.
  resetwallclock();
}

}  // namespace dunrik
