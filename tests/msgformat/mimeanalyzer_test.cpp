/*
 * Feeds byte strings to an analyzer that is a write-only stream, then asks what it concluded about
 * charset, line ends and transfer encoding. The analyzer gathers its findings over all writes, so
 * a test may query it, write more and query it again. Guesses describe the data as it is, while
 * preferred values say how it should be sent, and the two can differ. Most tests are tables whose
 * cases each get a fresh analyzer, because findings carry over until the size is set to 0.
 */
#include "msgformat/mimeanalyzer.h"

#include <gtest/gtest.h>

#include <string>

namespace dunrik {
namespace {

using E = TMimeEncoding;
using L = TMimeEOL;

// Goes through the stream interface, so repeated calls continue the same data and may join a line.
void feed(TMimeAnalyzer& a, const std::string& data) {
  a.writebuffer(data.data(), static_cast<int32_t>(data.size()));
}

TEST(MimeAnalyzer, Empty) {
  TMimeAnalyzer a;
  EXPECT_EQ(a.guesscharset(), "US-ASCII");
  EXPECT_EQ(a.guesseol(), L::MimeEolNone);
  EXPECT_EQ(a.gpreferredencoding(), E::MimeEncoding7Bit);
  EXPECT_TRUE(a.gencodingallowed(E::MimeEncoding7Bit));
  EXPECT_FALSE(a.gencodingallowed(E::MimeEncoding8Bit));
  EXPECT_TRUE(a.gencodingallowed(E::MimeEncodingQuotedPrintable));
  EXPECT_TRUE(a.gencodingallowed(E::MimeEncodingBase64));
  EXPECT_FALSE(a.gencodingallowed(E::MimeEncodingBinary));
  // Without data no line end is allowed, not even MimeEolNone, although that is what guesseol
  // returns.
  for (L eol : {L::MimeEolCRLF, L::MimeEolCR, L::MimeEolLF, L::MimeEolNone}) EXPECT_FALSE(a.geolallowed(eol));
}

TEST(MimeAnalyzer, StreamBehaviour) {
  TMimeAnalyzer a;
  feed(a, "0123456789");
  EXPECT_EQ(a.position(), 10);
  EXPECT_EQ(a.size(), 10);
  char c;
  // Data only passes through and is not kept, so reading, moving the position and setting a size
  // other than 0 all throw.
  EXPECT_THROW(a.read(&c, 1), EStreamError);
  EXPECT_THROW(a.seek(3, soFromBeginning), EStreamError);
  EXPECT_THROW(a.setsize(5), EStreamError);
  // The first bytes '0' '1' '2' '3' are read with the highest byte first, giving 30h 31h 32h 33h.
  EXPECT_EQ(a.gmagic16(), 0x3031);
  EXPECT_EQ(a.gmagic32(), 0x30313233u);
  // The control byte gives setsize(0) something to clear; afterwards the analyzer counts from zero
  // again.
  feed(a, "\x01");
  a.setsize(0);
  EXPECT_EQ(a.position(), 0);
  EXPECT_FALSE(a.HASBINARY);
}

struct EolCase {
  std::string data;
  L guess;
  // The last four tell whether geolallowed accepts each kind of line end.
  bool ambiguous, crlf, cr, lf, none;
};

TEST(MimeAnalyzer, LineEnds) {
  // Each kind that occurs is allowed. Two kinds in one text make it ambiguous: the guess falls
  // back to MimeEolNone, which is then allowed as well. A control byte also allows MimeEolNone,
  // though the guess stays LF when only LF occurs.
  EolCase cases[] = {
      {"a\r\nb\r\n", L::MimeEolCRLF, false, true, false, false, false},
      {"a\nb\n", L::MimeEolLF, false, false, false, true, false},
      {"a\rb", L::MimeEolCR, false, false, true, false, false},
      {"a\r\nb\n", L::MimeEolNone, true, true, false, true, true},
      {"a\rb\n", L::MimeEolNone, true, false, true, true, true},
      {"abc", L::MimeEolNone, false, false, false, false, false},
      {"a\x01\n", L::MimeEolLF, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    TMimeAnalyzer a;
    feed(a, c.data);
    EXPECT_EQ(a.guesseol(), c.guess) << c.data;
    EXPECT_EQ(a.gisambigouseol(), c.ambiguous) << c.data;
    EXPECT_EQ(a.geolallowed(L::MimeEolCRLF), c.crlf) << c.data;
    EXPECT_EQ(a.geolallowed(L::MimeEolCR), c.cr) << c.data;
    EXPECT_EQ(a.geolallowed(L::MimeEolLF), c.lf) << c.data;
    EXPECT_EQ(a.geolallowed(L::MimeEolNone), c.none) << c.data;
  }
}

TEST(MimeAnalyzer, DangerousLines) {
  // A dangerous line rules out 7bit and 8bit; then the size estimate picks
  // quoted-printable or base64.
  struct Case {
    std::string data;
    // signed7bit is stricter than the absence of a dangerous line: "a\tb" is sent as 7bit but may
    // not be signed that way.
    bool dangerous, signed7bit;
  } cases[] = {
      {"Hi\r\nFrom me\r\n", true, false},
      {"Hi\r\n From me\r\n", false, true},
      {"From", true, false},
      {"x\n>From y\n", true, false},
      {"x\nfrom y\n", false, true},
      {"x From y", false, true},
      {">Fro\rm\rmx", false, true},  // a line start breaks the match
      {"a\r\n.\r\n", true, false},
      {"a\tb\r\n", false, false},  // a tab is not safe for signing
  };
  // "From" counts at the start of a line, also behind ">" and when the data ends right after it.
  // Lower case, a leading blank or a place inside the line make it harmless.
  for (const auto& c : cases) {
    TMimeAnalyzer a;
    feed(a, c.data);
    E enc = a.gpreferredencoding();
    // Which of the two wins depends on the length of the text, so the table accepts both.
    if (c.dangerous)
      EXPECT_TRUE(enc == E::MimeEncodingQuotedPrintable || enc == E::MimeEncodingBase64) << c.data;
    else
      EXPECT_EQ(enc, E::MimeEncoding7Bit) << c.data;
    EXPECT_EQ(a.gencodingsafeforsigned(E::MimeEncoding7Bit), c.signed7bit) << c.data;
    EXPECT_TRUE(a.gencodingsafeforsigned(E::MimeEncodingBase64));
    EXPECT_FALSE(a.gencodingsafeforsigned(E::MimeEncoding8Bit));
  }
  // "From " costs 3 × 13 - 2 × 8 = 23, base64 13 × 4 / 3 = 17.
  TMimeAnalyzer a;
  feed(a, "Hi\r\nFrom me\r\n");
  EXPECT_EQ(a.gpreferredencoding(), E::MimeEncodingBase64);
  // Now 33 bytes with 28 counted as printable: 3 × 33 - 2 × 28 = 43, just below 33 × 4 / 3 = 44.
  feed(a, std::string(20, 'x'));
  EXPECT_EQ(a.gpreferredencoding(), E::MimeEncodingQuotedPrintable);
}

TEST(MimeAnalyzer, Charsets) {
  struct Case {
    // Code page 437 text is sent as ISO-8859-1 if all its characters exist there, as in
    // "Gr\x81\xE1" "e". A frame character such as C4h has no place in it and leads to UTF-8.
    std::string data, guess, preferred;
    E encoding;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e\r\n", "UTF-8", "UTF-8", E::MimeEncoding8Bit},
      {"Gr\x81\xE1" "e\r\n", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},
      {"\x84\x94\xC4", "IBM437", "UTF-8", E::MimeEncoding8Bit},
      {"caf\xE9", "ISO-8859-1", "ISO-8859-1", E::MimeEncoding8Bit},
      {"\xC3" "A\xA4", "ISO-8859-1", "ISO-8859-1", E::MimeEncoding8Bit},  // interrupted sequence
      {"\xE2\xA2", "ISO-8859-1", "ISO-8859-1", E::MimeEncoding8Bit},       // incomplete at the end
      {"\xE2\x82", "IBM437", "UTF-8", E::MimeEncoding8Bit},
      {std::string("\xFF\xFE" "a\0b\0", 6), "UTF-16", "UTF-16", E::MimeEncodingBase64},
      {std::string("\xFE", 1) + "x\x01", "ISO-8859-1", "ISO-8859-1", E::MimeEncodingBase64},
      // Windows-1252 and code page 437 told apart by the letters in words.
      {"\x93smart\x94 \x96 \x80 \x89 Gr\xFC\xDF" "e\r\n", "windows-1252", "windows-1252", E::MimeEncoding8Bit},
      {"\x93Gr\xFC\xDF" "e\x94, don\x92t", "windows-1252", "windows-1252", E::MimeEncoding8Bit},
      {"\x84rger \x81" "ber K\x94ln, \x8Eh", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},
      {"Ma\xE1, \xC9\xCD\xBB", "IBM437", "UTF-8", E::MimeEncoding8Bit},  // sharp s and a frame
      {"\x81" "ber \x90", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},      // 81h: no windows-1252
      // Short windows-1252 texts whose only 8-bit bytes are punctuation:
      // quotes at the edges of words, the dash, apostrophe and ellipsis.
      {"He said \x93hello\x94 \x96 it\x92s fine\x85", "windows-1252", "windows-1252", E::MimeEncoding8Bit},
      {"Er sagte \x84hallo\x93.", "windows-1252", "windows-1252", E::MimeEncoding8Bit},
      // o-umlaut that begins or stands in a word stays code page 437.
      {"Bitte \x94" "ffnen", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},
      {"sch\x94n und \x94" "ffentlich", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},
      {"Das ist sch\x94n.", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},
      {"Malm\x94 ist sch\x94n!", "IBM437", "ISO-8859-1", E::MimeEncoding8Bit},
      {"\xA9 \xAE \xD8 \xF0 \xFE \xBE", "ISO-8859-1", "ISO-8859-1", E::MimeEncoding8Bit},
  };
  for (const auto& c : cases) {
    TMimeAnalyzer a;
    feed(a, c.data);
    EXPECT_EQ(a.guesscharset(), c.guess) << c.data;
    EXPECT_EQ(a.gpreferredcharset(), c.preferred) << c.data;
    // 8-bit text prefers 8bit; UTF-16 and short data with a control byte go to base64.
    EXPECT_EQ(a.gpreferredencoding(), c.encoding) << c.data;
  }
  TMimeAnalyzer dos;
  feed(dos, "\x84\x94");
  // 84h and 94h are a-umlaut and o-umlaut in code page 437 but control codes in ISO-8859-1, so
  // only the DOS variant matches.
  EXPECT_TRUE(dos.gislatin1dos());
  EXPECT_FALSE(dos.gislatin1());
  EXPECT_TRUE(dos.gencodingallowed(E::MimeEncoding8Bit));
  EXPECT_FALSE(dos.gencodingallowed(E::MimeEncoding7Bit));
}

// A line longer than a mail may carry (998 characters without its end)
// rules out 7bit and 8bit, also in the last line without an end.
TEST(MimeAnalyzer, OverlongLines) {
  struct Case {
    std::string data;
    bool overlong;
  } cases[] = {
      {std::string(998, 'x') + "\r\n" + std::string(998, 'x') + "\r\n", false},
      {std::string(999, 'x') + "\r\nshort\r\n", true},
      {"short\n" + std::string(999, 'x'), true},
      {std::string(998, 'x') + "\r", false},
  };
  for (const auto& c : cases) {
    TMimeAnalyzer a;
    feed(a, c.data);
    EXPECT_EQ(a.goverlong(), c.overlong) << c.data.size();
    EXPECT_EQ(a.gencodingallowed(E::MimeEncoding7Bit), !c.overlong);
    // Nearly all bytes are printable, so quoted-printable is estimated smaller than base64. It can
    // also break the long line with soft breaks.
    EXPECT_EQ(a.gpreferredencoding(), c.overlong ? E::MimeEncodingQuotedPrintable : E::MimeEncoding7Bit);
  }
}

TEST(MimeAnalyzer, EncodingEstimate) {
  // 300 bytes, 200 of them printable: 900 - 400 = 500 is not below 400.
  std::string bin(100, '\x01');
  bin += std::string(200, 'a');
  TMimeAnalyzer a;
  feed(a, bin);
  EXPECT_EQ(a.gpreferredencoding(), E::MimeEncodingBase64);
  // Mostly text with one control byte: quoted-printable.
  TMimeAnalyzer b;
  // 3 × 300 - 2 × 299 = 302 is below 400.
  feed(b, std::string(299, 'a') + "\x01");
  EXPECT_EQ(b.gpreferredencoding(), E::MimeEncodingQuotedPrintable);
  EXPECT_FALSE(b.gencodingallowed(E::MimeEncoding7Bit));
}

}  // namespace
}  // namespace dunrik
