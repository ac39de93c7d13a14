/*
 * Checks the conversion of header text to and from encoded words. Decoding takes a target charset
 * and converts both the words and the plain text around them; whatever is not a complete encoded
 * word passes unchanged. Encoding takes the charset of its input, picks a charset for the words
 * itself, and folds the result to two widths. The folding test feeds encoder output back into the
 * decoder, line by line and as a whole.
 */
#include "msgformat/mimeencodedword.h"

#include <gtest/gtest.h>

#include "mime_test.h"

#include <string>
#include <vector>

namespace dunrik {
namespace {

TEST(Rfc2047Decode, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"=?ISO-8859-1?Q?a?= \r\n =?ISO-8859-1?Q?b?=", "ab"},
      {"=?ISO-8859-1?Q?a?=\t=?ISO-8859-1?Q?b?=", "a\tb"},
      {"Gr\xFC\xDF" "e =?x?", "Gr\xC3\xBC\xC3\x9F" "e =?x?"},  // plain text is windows-1252
      {"=?utf-8?Q?a_b=5F?=", "a b_"},
      {"=?utf-8?q?Hello_?= =?utf-8?q?world?=", "Hello world"},
      {"Re: =?utf-8?B?w6Q=?= end", "Re: \xC3\xA4 end"},
      {"  =?UTF-8?b?w6Q=?=", "  \xC3\xA4"},
      {"=?iso-8859-15?Q?=A4?=\x80", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"=?x-foo?Q?=C3=A4?=", "\xC3\xA4"},       // an unknown charset is read as UTF-8
      {"=?utf-8?Q?a=0D=0Ab?=", "ab"},           // CR LF removed from decoded text
      {"=?utf-8?Q?a?=\r\nb", "ab"},
      {"=?utf-8?Q?a=00?=", "a=00"},
      {"xx=?a?Q?b?=", "xx=?a?Q?b?="},           // starts within the last nine characters
      {"=?a?Q?bc?=", "bc"},
      // Not encoded words: they stay as they are.
      {"=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
      {"=?utf 8?Q?abc?=", "=?utf 8?Q?abc?="},
      {"=?utf-8?Q?abcdef", "=?utf-8?Q?abcdef"},
      {"=?utf-8?Q?abc?x", "=?utf-8?Q?abc?x"},
      {"=?utf-8?Q?a\r\nb?= x", "=?utf-8?Q?a\r\nb?= x"},
      {"=?=?utf-8?Q?ok?=", "=?ok"},
      {"=?utf-8?B?w6Q?=", "w6Q"},               // not base64: the text unchanged
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rfc2047_decode(c.in, csUTF8), c.out) << c.in;
  // The word holds a-umlaut as UTF-8 and the plain E4h is the same letter in windows-1252; both
  // arrive as 84h.
  EXPECT_EQ(rfc2047_decode("=?utf-8?Q?=C3=A4?= \xE4", csCP437), "\x84 \x84");
}

TEST(Rfc2047Encode, Table) {
  struct Case {
    std::string in;
    TMIMECharsets cs;
    std::string out;
  } cases[] = {
      {"Hello", csCP437, "Hello"},
      {"Hello world", csCP437, "=?US-ASCII?Q?Hello_world?="},
      {"a=?b", csCP437, "=?US-ASCII?Q?a=3D=3Fb?="},
      {"(x_y)\"", csCP437, "(x_y)\""},
      {"(x_y) \"", csCP437, "=?US-ASCII?Q?=28x=5Fy=29_=22?="},
      {"Gr\x81\xE1" "e", csCP437, "=?ISO-8859-1?Q?Gr=FC=DFe?="},
      {"5 \x80", csCP1252, "=?ISO-8859-15?Q?5_=A4?="},
      {"\xD0\x96", csUTF8, "=?UTF-8?Q?=D0=96?="},
  };
  // 55 limits the first line, which shares its space with the field name, and 76 the lines after
  // it. A blank, "=?" or an 8-bit character forces encoding; "(x_y)\"" has none of them and stays.
  for (const auto& c : cases) EXPECT_EQ(rfc2047_encode(c.in, c.cs, 55, 76, "\r\n"), c.out) << c.in;
}

TEST(Rfc2047Encode, FoldsWithoutSplittingCharacters) {
  std::string text;
  // Each round adds 9 bytes that encode to 25 characters, so the text spans many lines.
  for (int i = 0; i < 40; ++i) text += "\xD0\x96\xD0\xB8\xF0\x9F\x98\x80 ";  // Cyrillic, an emoji, a blank
  std::string enc = rfc2047_encode(text, csUTF8, 55, 76, "\r\n");
  auto l = mimetest::crlflines(enc);
  ASSERT_GT(l.size(), 3u);
  EXPECT_LE(l[0].size(), 55u);
  for (size_t i = 1; i < l.size(); ++i) {
    EXPECT_LE(l[i].size(), 76u);
    // A continuation line starts with a blank, as header folding requires, and opens a new word.
    EXPECT_EQ(l[i].substr(0, 10), " =?UTF-8?Q");
  }
  // Every word decodes on its own to whole UTF-8 characters.
  for (const auto& line : l) {
    std::string word = rfc2047_decode(line, csUTF8);
    size_t i = 0;
    while (i < word.size()) {
      auto c = static_cast<unsigned char>(word[i]);
      // The lead byte gives the length, D0h two and F0h four; a character cut by the fold would
      // reach past the end of the word.
      size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ASSERT_LE(i + n, word.size()) << line;
      i += n;
    }
  }
  // The folds between words vanish in decoding, while the blanks encoded inside them remain.
  EXPECT_EQ(rfc2047_decode(enc, csUTF8), text);
  // Narrow widths are capped at 76 and respected.
  for (const auto& line : mimetest::crlflines(rfc2047_encode(std::string(300, ' '), csUTF8, 200, 40, "\r\n")))
    EXPECT_LE(line.size(), 76u);
  // Each blank becomes a single "_", so the lines can be filled closely up to the width.
  for (const auto& line : mimetest::crlflines(rfc2047_encode(std::string(300, ' '), csUTF8, 30, 40, "\r\n")))
    EXPECT_LE(line.size(), 40u);
}

}  // namespace
}  // namespace dunrik
