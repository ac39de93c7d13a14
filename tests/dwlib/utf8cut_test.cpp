/*
 * Checks cutting UTF-8 text by character count and by screen columns. Fixed cases give the exact
 * results at the edges; a random test then measures each cut with columns_of and demands exactly
 * the width asked for.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "dwlib/utf8cut.h"
#include "dwlib/unicode/dwunicode.h"

namespace dunrik {
namespace {

const std::string kan = "\xE6\xBC\xA2";  // a double-width character
const std::string eacute = "\xC3\xA9";

TEST(Utf8Mid, StepsOverCharacters) {
  const std::string s = "a" + eacute + kan + "b";
  EXPECT_EQ(utf8mid(s, 1), s);
  EXPECT_EQ(utf8mid(s, 0), s);
  EXPECT_EQ(utf8mid(s, -5), s);
  EXPECT_EQ(utf8mid(s, 2), eacute + kan + "b");
  EXPECT_EQ(utf8mid(s, 3), kan + "b");
  EXPECT_EQ(utf8mid(s, 4), "b");
  EXPECT_EQ(utf8mid(s, 5), "");
  EXPECT_EQ(utf8mid(s, 99), "");
  // Without the split literal, A and b would be taken as further hex digits of the escape.
  EXPECT_EQ(utf8mid("\xC3" "A" "b", 2), "Ab");  // broken sequence: one char
}

TEST(Utf8Forms, CutsByColumns) {
  struct Case {
    std::string s;
    int start;
    int columns;
    std::string expect;
  };
  // Columns count from 1, and short text is padded with spaces. A double-width character that is
  // cut in half leaves "<" at the left edge or ">" at the right: with two of them in columns 1-2
  // and 3-4, asking for columns 2 and 3 gives "<>".
  const Case cases[] = {
      {"hello", 1, 3, "hel"},
      {"hello", 1, 8, "hello   "},
      {"hello", 3, 2, "ll"},
      {"hello", 9, 3, "   "},
      {"hello", 1, 0, ""},
      {"hello", 1, -2, ""},
      {"a" + eacute + "b", 2, 2, eacute + "b"},
      // a double-width character cut by the left edge
      {kan + "ab", 2, 3, "<ab"},
      {kan + "abcd", 2, 3, "<ab"},
      {kan + "ab", 2, 0, ""},
      // ... and by the right edge
      {"a" + kan + "b", 1, 2, "a>"},
      {"a" + kan + "b", 1, 3, "a" + kan},
      {kan + kan, 2, 2, "<>"},
      {kan + kan, 3, 2, kan},
      // combining marks ride on their base; a control takes one column
      {"e\xCC\x81x", 1, 1, "e\xCC\x81"},
      {"a\tb", 1, 3, "a\tb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8forms(c.s, c.start, c.columns), c.expect)
        << c.s << " " << c.start << " " << c.columns;
  EXPECT_EQ(utf8forms("hello", 3), "hel");
}

// Takes the absolute width because a control has width -1 yet fills one column: "a\tb" measures 3
// here, where a plain sum gives 1.
int columns_of(const std::string& s) {
  int w = 0;
  std::ptrdiff_t p = 1;
  while (p <= static_cast<std::ptrdiff_t>(s.size()))
    w += std::abs(unicodecharacterwidth(utf8getcharnext(s, p)));
  return w;
}

TEST(Utf8Forms, ResultIsAlwaysExactlyAsWideAsAsked) {
  const std::string pieces[] = {"a", "Z", " ", kan, eacute, "\xCC\x81", "\x07",
                                "\xF0\xA0\x80\x80", "\xC3", "\xFF"};
  // The fixed seed repeats the same strings in each run, so a failing round can be reproduced.
  std::mt19937 rng(42);
  for (int round = 0; round < 2000; ++round) {
    std::string s;
    // The 10 must match the number of pieces.
    for (int i = static_cast<int>(rng() % 12); i > 0; --i) s += pieces[rng() % 10];
    // Starts run from -1 to 12, so some lie before the text and some beyond its end. Columns stay
    // at 0 or above, since a negative count gives an empty string and could not equal its width.
    const int start = static_cast<int>(rng() % 14) - 1;
    const int columns = static_cast<int>(rng() % 12);
    ASSERT_EQ(columns_of(utf8forms(s, start, columns)), columns)
        << round << " [" << s << "] " << start << " " << columns;
  }
}

}  // namespace
}  // namespace dunrik
