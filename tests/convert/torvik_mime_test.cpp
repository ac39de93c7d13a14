// MIME settings of outgoing messages and the converter's encoded words,
// the latter also against Python's email.header.
#include "convert/torvik/torvik_mime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "../platform/scratch.h"
#include "convert/torvik/torvik.h"

namespace dunrik {
namespace {

using E = TMimeEncoding;

// Pairs of raw text and expected result. Plain ASCII passes unchanged, even with a lone "=?" in
// it. An 8-bit character, a DEL, or a text that itself has the shape of an encoded word such as
// "=?x?=" turns the whole text into encoded form. Blanks are then written as "_", so a real
// underscore has to become "=5F" to stay distinct.
TEST(TorvikMime, EncodedWordTable)
{
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"Plain = ASCII (with) \"specials\"", "Plain = ASCII (with) \"specials\""},
      {"half =? open", "half =? open"},
      {"sch\xF6n da", "=?ISO-8859-1?Q?sch=F6n_da?="},
      {"=?x?=", "=?ISO-8859-1?Q?=3D=3Fx=3F=3D?="},
      {"a_b?c\xFF", "=?ISO-8859-1?Q?a=5Fb=3Fc=FF?="},
      {"(\xE4) \"q\"\t\r\n", "=?ISO-8859-1?Q?=28=E4=29_=22q=22=09=0D=0A?="},
      {"\x7F", "=?ISO-8859-1?Q?=7F?="},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rfc1522word(c.in), c.want) << c.in;
}

TEST(TorvikMime, LongTextsBecomeSeveralWords)
{
  // Forty groups of an 8-bit letter, "b" and a blank. Encoded, a group takes five characters
  // ("=E4b_"), about 200 in all, which cannot fit into one word.
  std::string in;
  // The literal is split in two because a hex escape takes in all hex digits that follow: "\xE4b"
  // would be read as one number.
  for (int i = 0; i < 40; ++i) in += "\xE4" "b ";
  std::string out = rfc1522word(in);
  size_t words = 0, start = 0;
  for (;;) {
    // Blanks inside a word are written as "_", so a blank in the output can only separate two
    // words. For the last word end is npos, and npos - start is still large enough for substr to
    // take the whole rest.
    size_t end = out.find(' ', start);
    std::string w = out.substr(start, end - start);
    // RFC 1522 limits an encoded word to 75 characters, delimiters included. The 15 of the prefix
    // and the 2 of "?=" leave 58 for the text.
    EXPECT_LE(w.size(), 75u);
    EXPECT_EQ(w.substr(0, 15), "=?ISO-8859-1?Q?");
    EXPECT_EQ(w.substr(w.size() - 2), "?=");
    ++words;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  EXPECT_GT(words, 1u);
}

TEST(TorvikMime, Rfc1522FormOnlyWhenSwitchedOn)
{
  TTORVIK t;
  t.s = "Gr\xFC\xDF" "e";
  // The same object is used with the switch off and then on, so the flag alone accounts for the
  // different result.
  t.rfc1522form();
  EXPECT_EQ(t.s, "Gr\xFC\xDF" "e");
  t.rfc1522 = true;
  t.rfc1522form();
  EXPECT_EQ(t.s, "=?ISO-8859-1?Q?Gr=FC=DFe?=");
}

TEST(TorvikMime, EncodedWordsDecodeWithPython)
{
  // A fixed seed gives the same 400 texts on each run, so a failure can be repeated.
  std::mt19937 rng(1214);
  test::Scratch dir;
  std::string fn = dir / "words.tsv";
  std::ofstream f(fn, std::ios::binary);
  static const char* hex = "0123456789abcdef";
  for (int k = 0; k < 400; ++k) {
    std::string in;
    // The first 200 texts have 0 to 19 bytes, the others 0 to 199, so that empty texts as well as
    // those needing several words can occur.
    size_t len = rng() % (k < 200 ? 20 : 200);
    for (size_t i = 0; i < len; ++i) {
      unsigned r = rng() % 10;
      // Texts of many kinds: 8-bit letters, blanks, the characters the
      // encoding uses itself, controls (but no CR or LF, which end a
      // header line before the oracle sees it).
      unsigned char c = r < 4 ? static_cast<unsigned char>('a' + rng() % 26)
                        : r < 6 ? static_cast<unsigned char>(0x80 + rng() % 0x80)
                        : r < 7 ? ' '
                        : r < 8 ? "=?_()\"\\"[rng() % 7]
                                : static_cast<unsigned char>(1 + rng() % 126);
      if (c == '\r' || c == '\n') c = 'x';
      in += static_cast<char>(c);
    }
    // Every third text is dressed up as an encoded word. It must be encoded once more, or a
    // decoder would take the raw text for an encoding.
    if (k % 3 == 0) in = "=?" + in + "?=";
    std::string h;
    // The input goes out as two hex digits per byte (0xE4 becomes "e4"), so a tab or control
    // character in it cannot disturb the columns of the file.
    for (unsigned char c : in) h += {hex[c >> 4], hex[c & 15]};
    f << h << '\t' << rfc1522word(in) << '\n';
  }
  // Closing writes out what the stream still buffers; the script started below would otherwise
  // read a cut-off file.
  f.close();
  std::string cmd = "python3 '" + std::string(DUNRIK_SOURCE_DIR) + "/tests/convert/torvik_encodedword_oracle.py' '" +
                    fn + "'";
  // The check itself happens in the script, and only its exit status comes back. The test
  // therefore also fails where python3 cannot be started.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// One row: first what the converter is given, then, in the fields beginning with "w", what the
// header must hold after setmimedata. The boundary has no such twin, as a given one must arrive
// unchanged in dwboundary. The rows are filled by position, so the order of the fields matters.
struct MimeCase {
  const char* name;
  std::string typ, ctype, charset, x_charset, boundary;
  E encoding;
  bool makeqp;
  // expected
  std::string wctype, wcharset, wx_charset;
  E wencoding;
};

// The rows show how the encoding is chosen. For text without one it follows the outgoing charset:
// US-ASCII gives 7bit, ISO-8859-1 gives 8bit, or quoted-printable with makeqp. Binary data ends up
// as base64 unless it is already quoted-printable. A multipart drops base64 and quoted-printable
// for 7bit but keeps 8bit.
TEST(TorvikMime, SetMimeDataTable)
{
  MimeCase cases[] = {
      {"text, nothing set", "T", "", "", "", "", E::MimeEncodingUnknown, false,
       "text/plain", "IBM437", "US-ASCII", E::MimeEncoding7Bit},
      {"text, latin-1 and qp", "T", "", "ISO1", "ISO-8859-1", "", E::MimeEncodingUnknown, true,
       "text/plain", "ISO1", "ISO-8859-1", E::MimeEncodingQuotedPrintable},
      {"text, latin-1 without qp", "T", "", "ISO1", "ISO-8859-1", "", E::MimeEncodingUnknown, false,
       "text/plain", "ISO1", "ISO-8859-1", E::MimeEncoding8Bit},
      // Text in a charset the program does not convert keeps its name.
      {"text, unknown charsets", "T", "text/plain", "KLINGON", "x-klingon", "", E::MimeEncoding8Bit, false,
       "text/plain", "KLINGON", "KLINGON", E::MimeEncoding8Bit},
      {"text, unconverted charset", "T", "text/plain", "ISO-2022-JP", "", "", E::MimeEncodingUnknown, false,
       "text/plain", "ISO-2022-JP", "ISO-2022-JP", E::MimeEncoding7Bit},
      {"code page 437 text, unknown label", "T", "text/plain", "", "x-klingon", "", E::MimeEncoding8Bit, false,
       "text/plain", "IBM437", "UTF-8", E::MimeEncoding8Bit},
      {"text type without charset", "T", "image/png", "", "", "", E::MimeEncodingBase64, false,
       "image/png", "", "", E::MimeEncodingBase64},
      {"binary without content type", "B", "", "", "", "", E::MimeEncodingUnknown, false,
       "application/octet-stream", "", "", E::MimeEncodingBase64},
      {"binary sent binary", "B", "image/gif", "", "", "", E::MimeEncodingBinary, false,
       "image/gif", "", "", E::MimeEncodingBase64},
      {"binary kept quoted-printable", "B", "application/x-y", "", "", "", E::MimeEncodingQuotedPrintable, false,
       "application/x-y", "", "", E::MimeEncodingQuotedPrintable},
      {"multipart by type", "M", "", "", "", "=_b1", E::MimeEncodingBase64, false,
       "", "", "", E::MimeEncoding7Bit},
      {"multipart by content type", "T", "Multipart/Mixed; boundary=x", "", "", "=_b2",
       E::MimeEncodingQuotedPrintable, false, "Multipart/Mixed; boundary=x", "", "", E::MimeEncoding7Bit},
      {"multipart keeps 8bit", "M", "", "", "", "=_b3", E::MimeEncoding8Bit, false,
       "", "", "", E::MimeEncoding8Bit},
  };
  for (const MimeCase& c : cases) {
    // setmimedata writes its results into the header it reads from, so each row needs a new
    // converter.
    TTORVIK t;
    t.makeqp = c.makeqp;
    t.hd.typ = c.typ;
    t.hd.mime.ctype = c.ctype;
    t.hd.mime.encoding = c.encoding;
    t.hd.charset = c.charset;
    t.hd.x_charset = c.x_charset;
    t.hd.boundary = c.boundary;
    t.setmimedata();
    EXPECT_EQ(t.hd.mime.mversion, "1.0") << c.name;
    EXPECT_EQ(t.hd.mime.ctype, c.wctype) << c.name;
    EXPECT_EQ(t.hd.charset, c.wcharset) << c.name;
    EXPECT_EQ(t.hd.x_charset, c.wx_charset) << c.name;
    EXPECT_EQ(t.hd.mime.encoding, c.wencoding) << c.name;
    // Without a given boundary there is no fixed value to compare with; FreshBoundaries covers the
    // generated ones.
    if (!c.boundary.empty()) {
      EXPECT_EQ(t.dwboundary, c.boundary) << c.name;
    }
  }
}

TEST(TorvikMime, FreshBoundaries)
{
  TTORVIK t;
  t.hd.typ = "T";
  t.hd.mime.mversion = "2.0";
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    // hd.boundary stays empty, so each call on the same converter has to draw a new boundary and
    // replace the previous one.
    t.setmimedata();
    const std::string& b = t.dwboundary;
    // The fixed prefix takes 15 characters, which leaves 10 to 29 random letters.
    ASSERT_GE(b.size(), 25u);
    ASSERT_LE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 15), "----=_NextPart_");
    // The permitted letters end at Y; a Z would fail here.
    EXPECT_EQ(b.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXY", 15), std::string::npos) << b;
    seen.insert(b);
  }
  // The set drops duplicates, so a size of 200 means that no boundary came twice.
  EXPECT_EQ(seen.size(), 200u);
  // A version that is already set survives all the calls; "1.0" is filled in where none was given,
  // as the table above shows.
  EXPECT_EQ(t.hd.mime.mversion, "2.0");
  torvikrandomize(5);
  std::string first = torviknextpartboundary();
  // Seeding again with the same number restarts the sequence, so the next boundary must equal the
  // first.
  torvikrandomize(5);
  EXPECT_EQ(torviknextpartboundary(), first);
}

}  // namespace
}  // namespace dunrik
