/*
 * Checks the line breaker by its tables, by traced cases and by random text. Input reaches
 * TUnicodeLineBreaker whole, as a list or through a reader callback; lines go to the sink as they
 * are completed, and an unfinished last one follows on flushdata or destruction. The breaklines
 * helper wraps that sequence for the case lists and the random tests. The random tests have no
 * expected lines: one compares whole input with input byte by byte, the other measures each line
 * with shown_width.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dwlib/charsets/charset_codec.h"
#include "dwlib/unicode/dwunicode.h"
#include "dwlib/unicode/dwunicode_lbr.h"

namespace dunrik {
namespace {

// The lines of text; fed whole, or with chunk set as a stream that hands
// out at most chunk bytes per read.
std::vector<std::string> breaklines(std::string_view text, std::int32_t width,
                                    P8BitTable table = nullptr, std::size_t chunk = 0) {
  std::vector<std::string> out;
  TUnicodeLineBreaker b;
  b.setcodepage(table);
  b.setmaxwidth(width);
  b.fsetsinkobj(&out);
  if (chunk == 0) {
    b.adddata(text);
  } else {
    // The reader remembers its place in at, so it must be called in order. Once the text is used
    // up n is 0, which tells the breaker that the input has ended.
    std::size_t at = 0;
    b.adddata([&](char* buffer, std::size_t size) {
      const std::size_t n = std::min({size, chunk, text.size() - at});
      std::copy_n(text.data() + at, n, buffer);
      at += n;
      return n;
    });
  }
  b.flushdata();
  return out;
}

using Lines = std::vector<std::string>;

struct BreakCase {
  const char* name;
  std::string text;
  std::int32_t width;
  Lines expect;
};

TEST(UnicodeLineBreakTable, ClassTableIsSortedAndHoldsKnownRows) {
  const auto& t = unicodelinebreaktypes;
  // Ranges include both ends and may hold a single character. The strict comparison with the
  // previous row rules out overlaps as well as disorder, so a character has at most one class.
  for (std::size_t i = 0; i < t.size(); ++i) {
    ASSERT_LE(t[i].first, t[i].last) << i;
    if (i > 0) {
      ASSERT_LT(t[i - 1].last, t[i].first) << i;
    }
  }
  struct Case {
    TUnicodeChar c;
    TUnicodeLineBreakType cls;
  };
  // Hangul syllables without a final consonant come every 28 code points: 0xAC00 is h2, 0xAC01 is
  // h3, and 0xAC00 + 28 = 0xAC1C is h2 again.
  const Case cases[] = {
      {0x0000, unicode_break_cm}, {0x0009, unicode_break_ba},
      {0x000A, unicode_break_lf}, {0x000B, unicode_break_cm},
      {0x000C, unicode_break_bk}, {0x000D, unicode_break_cr},
      {0x0020, unicode_break_sp}, {0x0028, unicode_break_op},
      {0x002D, unicode_break_hy}, {0x0030, unicode_break_nu},
      {0x0085, unicode_break_nl}, {0x00A0, unicode_break_gl},
      {0x00A1, unicode_break_al}, {0x00A7, unicode_break_al},
      {0x0378, unicode_break_al}, {0x1806, unicode_break_bb},
      {0x2014, unicode_break_b2}, {0x2028, unicode_break_bk},
      {0x2460, unicode_break_al}, {0x2E17, unicode_break_ba},
      {0x1DC0, unicode_break_cm}, {0xFEFF, unicode_break_wj},
      {0xAC00, unicode_break_h2}, {0xAC01, unicode_break_h3},
      {0xAC1C, unicode_break_h2}, {0xD7A3, unicode_break_h3},
      {0x1160, unicode_break_jv}, {0x11F9, unicode_break_jt},
      {0x2FA1D, unicode_break_id}, {0xE01EF, unicode_break_cm},
      // absent: N'Ko and Phags-pa (newer), Thai (complex context),
      // surrogates, private use, the contingent class, beyond the table
      {0x07C0, unicode_break_unknown}, {0xA840, unicode_break_unknown},
      {0x0E01, unicode_break_unknown}, {0xD800, unicode_break_unknown},
      {0xE000, unicode_break_unknown}, {0xFFFC, unicode_break_unknown},
      {0x10FFFF, unicode_break_unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unicodecharacterlinebreaktype(c.c), c.cls) << std::hex << c.c;
}

TEST(UnicodeLineBreakTable, PairTable) {
  // Every direct break is also allowed with spaces.
  for (int b = 0; b < unicode_break_pair_classes; ++b)
    for (int a = 0; a < unicode_break_pair_classes; ++a)
      if (unicodelinebreakallowedtable[0][b][a]) {
        // The first index tells whether spaces stand between the two characters, the second is the
        // class before the gap and the third the class after it.
        EXPECT_TRUE(unicodelinebreakallowedtable[1][b][a]) << b << "," << a;
      }
  // The order of the first two arguments matters, and the last one stands for spaces in between:
  // two letters part only at a space, while a letter and an ideograph part without one.
  EXPECT_TRUE(unicodelinebreakallowed(unicode_break_al, unicode_break_id, false));
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_al, unicode_break_al, false));
  EXPECT_TRUE(unicodelinebreakallowed(unicode_break_al, unicode_break_al, true));
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_op, unicode_break_al, true));
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_b2, unicode_break_b2, false));
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_b2, unicode_break_b2, true));
  EXPECT_TRUE(unicodelinebreakallowed(unicode_break_zw, unicode_break_cl, false));
  // Classes outside the pair table never allow a break.
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_al, unicode_break_unknown, true));
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_wj, unicode_break_al, true));
  EXPECT_FALSE(unicodelinebreakallowed(unicode_break_sp, unicode_break_al, true));
}

// A line ends at the last opportunity that fits, or at the width by force if there is none:
// abcdefgh at 5 gives abcde and fgh. In the first case "hello worl" fills the 10 cells, so the
// break falls back behind the space, which stays on its line.
TEST(UnicodeLineBreaker, BreaksAtOpportunities) {
  // A hyphen shown at the line end needs a cell of its own. "Silben" plus hyphen takes 7 of 8
  // cells and keeps its soft hyphen, while "abcd" already fills all 4 and loses it.
  const BreakCase cases[] = {
      {"blanks stay at line end", "hello world again", 10,
       {"hello ", "world ", "again"}},
      {"forced break", "abcdefgh", 5, {"abcde", "fgh"}},
      {"soft hyphen", "Silben\xC2\xAD" "trennung", 8,
       {"Silben\xC2\xAD", "trennung"}},
      {"soft hyphen without room is dropped", "abcd\xC2\xAD" "ef", 4,
       {"abcd", "ef"}},
      {"bar becomes hyphen", "a|b", 2, {"a-", "b"}},
      {"hyphenation point becomes hyphen", "ab\xE2\x80\xA7" "cd", 3,
       {"ab-", "cd"}},
      {"mongolian soft hyphen starts next line", "abc\xE1\xA0\x86" "def", 4,
       {"abc", "\xE1\xA0\x86" "def"}},
      {"em space vanishes at the break", "ab\xE2\x80\x83" "cd", 3,
       {"ab", "cd"}},
      {"figure space is glue", "ab\xE2\x80\x87" "cd", 4, {"ab\xE2\x80\x87" "c", "d"}},
      {"thai after a space is not broken there",
       "ab \xE0\xB8\x81\xE0\xB8\x82\xE0\xB8\x84", 5,
       {"ab \xE0\xB8\x81\xE0\xB8\x82", "\xE0\xB8\x84"}},
      {"no break after an opening bracket", "ab (cd", 5, {"ab ", "(cd"}},
      {"wide characters break between each other",
       "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2", 4,
       {"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2"}},
      {"a character wider than the line stands alone",
       "\xE6\xBC\xA2\xE5\xAD\x97", 1, {"\xE6\xBC\xA2", "\xE5\xAD\x97"}},
      {"combining marks add no width", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 3,
       {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81"}},
      {"spaces hang beyond the width", "abc      def", 4, {"abc      ", "def"}},
      {"tab expands to the next stop", "abc\tx", 80, {"abc     x"}},
      {"tab at a stop is a full stop", "abcdefgh\tx", 80, {"abcdefgh        x"}},
      // The rest after a break must not overflow: the search repeats.
      {"rest after a break is broken again", "ab cdefghi\t)", 10,
       {"ab ", "cdefghi      ", ")"}},
      {"no wrap by default", std::string(300, 'x'), TUnicodeLineBreaker::no_wrap,
       {std::string(300, 'x')}},
  };
  // In the case of the repeated search the tab is measured on the unbroken line: "ab cdefghi" ends
  // at column 10, so the tab becomes 6 spaces up to 16. Behind the break after "ab " there remain
  // 7 + 6 + 1 = 14 cells, still more than 10, and the bracket moves to a third line.
  for (const auto& c : cases)
    EXPECT_EQ(breaklines(c.text, c.width), c.expect) << c.name;
}

TEST(UnicodeLineBreaker, LineEnds) {
  struct Case {
    std::string text;
    Lines expect;
  };
  // CR LF is one line end, but CR CR LF is two and leaves an empty line. A form feed gets a line
  // of its own and takes the line end right behind it along, so no empty line follows. U+2028 ends
  // a line yet stays in its text. A line end at the close of the input starts no further line,
  // while a lone LF gives one empty line.
  const Case cases[] = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\n\f\r\nb\r\n", {"a", "\f", "b"}},
      {"a\fb", {"a", "\f", "b"}},
      {"a\f\nb", {"a", "\f", "b"}},
      {"a\xE2\x80\xA8" "b", {"a\xE2\x80\xA8", "b"}},
      {"", {}},
      {"\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(breaklines(c.text, 80), c.expect) << c.text;
}

TEST(UnicodeLineBreaker, ByteOrderMark) {
  // Width 3 tells the modes apart: as UTF-8 the text needs exactly 3 cells, while its four bytes
  // read through the code page need 4 and push the x to the next line.
  const T8BitTable& cp437 = gett8bittable(csCP437);
  // In code-page mode a leading mark switches to UTF-8 and is dropped; the
  // e-acute then counts one cell.
  EXPECT_EQ(breaklines("\xEF\xBB\xBFh\xC3\xA9x", 3, &cp437), Lines{"h\xC3\xA9x"});
  // Without it, the same bytes are three code-page characters.
  EXPECT_EQ(breaklines("h\xC3\xA9x", 3, &cp437), (Lines{"h\xC3\xA9", "x"}));
  // Only at the very start.
  EXPECT_EQ(breaklines("a\xEF\xBB\xBF", 80, &cp437), Lines{"a\xEF\xBB\xBF"});
  // In UTF-8 mode the mark is an ordinary zero-width character.
  EXPECT_EQ(breaklines("\xEF\xBB\xBF" "abc", 3), Lines{"\xEF\xBB\xBF" "abc"});
}

TEST(UnicodeLineBreaker, CodePageInput) {
  // The table serves only for measuring and classing: lines come out in the bytes of the input, so
  // 0x81 is still 0x81.
  const T8BitTable& cp437 = gett8bittable(csCP437);
  // 0x81 is u-umlaut, 0xAA not-sign (a bar-like glyph but class AL).
  EXPECT_EQ(breaklines("gr\x81n und gr\x81n", 6, &cp437),
            (Lines{"gr\x81n ", "und ", "gr\x81n"}));
  EXPECT_EQ(breaklines("a|b", 2, &cp437), (Lines{"a-", "b"}));
}

TEST(UnicodeLineBreaker, FlushAndDestroy) {
  Lines out;
  {
    // The inner scope makes the destructor run before out is checked; it must deliver the
    // unfinished line. The sink therefore has to outlive the breaker. A flush with nothing pending
    // adds no empty line.
    TUnicodeLineBreaker b;
    b.fsetsinkobj(&out);
    b.flushdata();
    EXPECT_TRUE(out.empty());
    b.adddata("abc");
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(out, Lines{"abc"});
}

TEST(UnicodeLineBreaker, StreamSinkAndListInput) {
  std::string written;
  // Declared after written, because its destructor may still use the sink. A stream sink gets CR
  // LF behind each line, also behind one that was only wrapped, and each list item ends its line,
  // so the empty item shows as a blank one.
  TUnicodeLineBreaker b;
  b.setmaxwidth(5);
  b.fsetsinkobj([&](std::string_view bytes) { written.append(bytes); });
  EXPECT_TRUE(b.fsinkobjiststream());
  EXPECT_FALSE(b.fsinkobjiststrings());
  b.adddata(Lines{"one two", "", "x"});
  b.flushdata();
  EXPECT_EQ(written, "one \r\ntwo\r\n\r\nx\r\n");
}

TEST(UnicodeLineBreaker, StreamInputInAnyChunkSizeGivesTheSameLines) {
  std::string text;
  // Each round adds 25 bytes, 22500 in all. The small chunks cut characters of two to four bytes
  // and the CR LF pair apart, so the breaker has to carry unfinished pieces over to the next read.
  for (int i = 0; i < 900; ++i)
    text += "Gr\xC3\xBC\xC3\x9F" "e \xE6\xBC\xA2\xE5\xAD\x97 (x) \xF0\x9F\x98\x80\r\n";
  const Lines expect = breaklines(text, 7);
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 4096u, 100000u})
    EXPECT_EQ(breaklines(text, 7, nullptr, chunk), expect) << "chunk " << chunk;
}

// Runs of letters are taken in whole steps; they must break exactly where
// character by character feeding breaks, also at the edges of a step.
TEST(UnicodeLineBreaker, RunsOfLettersBreakAsSingleLetters) {
  // Broken bytes count one cell each: seven letters, a lead byte without its continuation and one
  // more letter fill 9 cells. Combining marks count none, so a marked letter and eight plain ones
  // also make 9.
  const BreakCase cases[] = {
      {"latin letters count one cell", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen", 10,
       {"Gr\xC3\xBC\xC3\x9F" "e aus ", "M\xC3\xBCnchen"}},
      {"greek and cyrillic letters count one cell",
       "\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\xB4\xD0\xB0 \xD0\xBD\xD0\xB5\xD1\x82", 4,
       {"\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xD0\xB4\xD0\xB0 ", "\xD0\xBD\xD0\xB5\xD1\x82"}},
      {"cyrillic combining mark within a run", "\xD0\xB4\xD2\x83" "abcdefghij", 9,
       {"\xD0\xB4\xD2\x83" "abcdefgh", "ij"}},
      {"a letter cut by the step", "abcdefg\xC3\xA9hij", 9, {"abcdefg\xC3\xA9h", "ij"}},
      {"full line of two-byte letters", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4" "b", 8,
       {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "b"}},
      {"stray continuation byte after a letter", "abcdefg\xC3\xA9\x80xyz", 9,
       {"abcdefg\xC3\xA9\x80", "xyz"}},
      {"lead byte without its continuation", "abcdefg\xC3" "abcdefgh", 9, {"abcdefg\xC3" "a", "bcdefgh"}},
      {"lead byte at the end", "abc\xC3", 80, {"abc\xC3"}},
      {"combining mark within a run", "abe\xCC\x81" "cdefghij", 9, {"abe\xCC\x81" "cdefgh", "ij"}},
      {"spaces after a full run hang", "abcdefgh    ijk", 8, {"abcdefgh    ", "ijk"}},
  };
  for (const auto& c : cases) EXPECT_EQ(breaklines(c.text, c.width), c.expect) << c.name;

  // A code page that does not keep ASCII: its letters are not one cell.
  T8BitTable table{};
  for (TUnicodeChar b = 0; b < 256; ++b) table[b] = b;
  // Two cells each, so two of them take 4 of the 5 cells and a third would need 6. A breaker that
  // counted the byte w as one cell would keep the first four together.
  table['w'] = 0x6F22;  // wide
  EXPECT_EQ(breaklines("wwww wwww", 5, &table), (Lines{"ww", "ww ", "ww", "ww"}));
}

// Whole input is taken in runs; input that arrives one byte at a time is
// fed character by character. Both must give the same lines.
TEST(UnicodeLineBreaker, WholeInputBreaksAsInputByteByByte) {
  const T8BitTable& cp437 = gett8bittable(csCP437);
  const std::vector<std::string> pieces = {
      "a", "b", "Z", "7", " ", " ", "  ", "-", "(", ")", ",", "!", "|", "\t", "\n", "\r\n", "\f",
      "\xC3\xA9", "\xC3\xBC", "\xC5\x82", "\xCB\x86", "\xCC\x81", "\xC2\xA0", "\xC2\xAD",
      "\xCE\xB1", "\xD0\xB4", "\xD1\x8F", "\xD2\x83", "\xCD\xBE",
      "\xE2\x80\x93", "\xE2\x80\x8B", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "\xC3", "\x80"};
  // The seed is fixed and the generator's sequence is set by the standard, so a failing round
  // comes back on each run. Changing the number or order of rng calls changes all later texts.
  std::mt19937 rng(1214);
  for (int round = 0; round < 3000; ++round) {
    const P8BitTable table = round % 4 == 3 ? &cp437 : nullptr;
    const std::int32_t width = 1 + static_cast<std::int32_t>(rng() % 40);
    std::string text;
    const int len = static_cast<int>(rng() % 150);
    for (int i = 0; i < len; ++i) {
      if (rng() % 2 == 0)
        text += static_cast<char>('a' + rng() % 26);  // long runs of letters
      else
        text += pieces[rng() % pieces.size()];
    }
    // The final 1 makes the reader hand out single bytes, the slow way that serves as the
    // reference here.
    ASSERT_EQ(breaklines(text, width, table), breaklines(text, width, table, 1))
        << "round " << round << " width " << width << " [" << text << "]";
  }
}

// Width of an emitted line as the breaker counts it.
std::int32_t shown_width(std::string_view line, P8BitTable table) {
  std::int32_t w = 0;
  int units = 0;
  if (table == nullptr) {
    std::ptrdiff_t p = 1;
    // Positions start at 1, hence the <=. The loop ends only because utf8getcharnext moves p
    // forward, also over broken bytes.
    while (p <= static_cast<std::ptrdiff_t>(line.size())) {
      const int cw = std::max(unicodecharacterwidth(utf8getcharnext(line, p)), 0);
      w += cw;
      units += cw > 0;
    }
  } else {
    for (unsigned char b : line) {
      const int cw = std::max(unicodecharacterwidth((*table)[b]), 0);
      w += cw;
      units += cw > 0;
    }
  }
  return units <= 1 ? 0 : w;  // a single unit may be wider than any line
}

TEST(UnicodeLineBreaker, RandomInputNeverOverflows) {
  const T8BitTable& cp437 = gett8bittable(csCP437);
  // Pieces that exercise the rules: letters, digits, punctuation of many
  // classes, spaces, tabs, line ends, soft hyphens, wide and combining
  // characters, broken UTF-8.
  const std::vector<std::string> utf8_pieces = {
      "a", "b", "Z", "7", "0", " ", " ", " ", "\t", "\r", "\n", "\f", "-", "|",
      "(", ")", "\"", "!", ",", ".", "/", "%", "$", "\xC2\xAD", "\xE1\xA0\x86",
      "\xE2\x80\xA7", "\xE2\x80\x83", "\xE2\x80\x8B", "\xE2\x80\x94",
      "\xE2\x81\xA0", "\xE2\x80\xA8", "\xC2\xA0", "\xC3\xA9", "\xCC\x81",
      "\xE6\xBC\xA2", "\xE3\x80\x81", "\xEA\xB0\x80", "\xE0\xB8\x81",
      "\xF0\xA0\x80\x80", "\xF0\x9F\x98\x80", "\x07", "\x80", "\xC3", "\xE2\x82",
      "\xFF", "\xEF\xBB\xBF"};
  std::mt19937 rng(4711);
  for (int round = 0; round < 10000; ++round) {
    const bool codepage = round % 2 == 1;
    const P8BitTable table = codepage ? &cp437 : nullptr;
    const std::int32_t width = 1 + static_cast<std::int32_t>(rng() % 30);
    std::string text;
    const int len = static_cast<int>(rng() % 120);
    for (int i = 0; i < len; ++i) {
      // Code-page rounds consist of random bytes alone; UTF-8 rounds mix in about one in eight,
      // which produces broken sequences next to valid pieces.
      if (codepage || rng() % 8 == 0) {
        text += static_cast<char>(rng() % 256);
      } else {
        text += utf8_pieces[rng() % utf8_pieces.size()];
      }
    }
    // A mark at the start switches code-page input to UTF-8.
    const bool switched = codepage && text.rfind("\xEF\xBB\xBF", 0) == 0;
    for (const auto& line : breaklines(text, width, table)) {
      std::string_view shown = line;
      while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
      // Trailing spaces are cut first because they may hang beyond the width, and so may the
      // spaces of an expanded tab. After a switch to UTF-8 the line must be measured without the
      // table, or a two-byte letter would count as two characters.
      ASSERT_LE(shown_width(shown, switched ? nullptr : table), width)
          << "round " << round << " width " << width << " line [" << line << "]";
    }
  }
}

}  // namespace
}  // namespace dunrik
