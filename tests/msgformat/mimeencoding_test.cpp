/*
 * Tests the transfer encodings as streams and as functions on single strings, together with the
 * lookup of encodings by name and the factories that build the streams. Encoders are chained in
 * front of a memory stream and must be finished before the output is complete, since they hold
 * back bytes whose form depends on what follows. Decoders pull from an inner stream and take no
 * more of it than they need. The string functions follow rules of their own for padding, line ends
 * and text that is not encoded.
 */
#include "msgformat/mimeencoding.h"

#include <gtest/gtest.h>

#include "mime_test.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dwlib/filterstream.h"
#include "dwlib/stream.h"

namespace dunrik {
namespace {

using mimetest::throughdecoder;
using mimetest::throughencoder;

// Sends the data in a single write and finishes the encoder, so held-back bytes are included.
std::string qp(const std::string& data, bool istext) {
  return throughencoder(std::make_unique<TQuotedPrintableEncoderStream>(istext), data);
}

TEST(MimeEncoding, Names) {
  // Case does not matter, but the name must match exactly: a leading blank already gives
  // MimeEncodingUnknown.
  EXPECT_EQ(mimegetencodingfromname("BASE64"), TMimeEncoding::MimeEncodingBase64);
  EXPECT_EQ(mimegetencodingfromname("Quoted-Printable"), TMimeEncoding::MimeEncodingQuotedPrintable);
  EXPECT_EQ(mimegetencodingfromname("x-uuencode"), TMimeEncoding::MimeEncodingUnknown);
  EXPECT_EQ(mimegetencodingfromname(" 7bit"), TMimeEncoding::MimeEncodingUnknown);
  EXPECT_EQ(mimegetencodingfromname(""), TMimeEncoding::MimeEncodingUnknown);
  EXPECT_EQ(mimeencodingname(TMimeEncoding::MimeEncoding8Bit), "8bit");
}

TEST(MimeEncoding, Factories) {
  EXPECT_NE(dynamic_cast<TBase64EncoderStream*>(mimecreateencoder(TMimeEncoding::MimeEncodingBase64, true).get()), nullptr);
  EXPECT_NE(dynamic_cast<TQuotedPrintableEncoderStream*>(
                mimecreateencoder(TMimeEncoding::MimeEncodingQuotedPrintable, false).get()),
            nullptr);
  // Encodings that leave the bytes alone have no stream, so callers must be ready for null. The
  // line-end factory differs: MimeEolNone gives a stream that passes data through.
  EXPECT_EQ(mimecreateencoder(TMimeEncoding::MimeEncoding8Bit, true), nullptr);
  EXPECT_NE(dynamic_cast<TBase64DecoderStream*>(mimecreatedecoder(TMimeEncoding::MimeEncodingBase64).get()), nullptr);
  EXPECT_EQ(mimecreatedecoder(TMimeEncoding::MimeEncodingBinary), nullptr);
  EXPECT_NE(dynamic_cast<TMimeLFtoCRLFStream*>(mimecreateeolconverter(TMimeEOL::MimeEolLF).get()), nullptr);
  EXPECT_NE(dynamic_cast<TNullCoDecStream*>(mimecreateeolconverter(TMimeEOL::MimeEolNone).get()), nullptr);
  // Through a factory the quoted-printable mode follows istext.
  EXPECT_EQ(throughencoder(mimecreateencoder(TMimeEncoding::MimeEncodingQuotedPrintable, true), "a\r\n"), "a\r\n");
  EXPECT_EQ(throughencoder(mimecreateencoder(TMimeEncoding::MimeEncodingQuotedPrintable, false), "a\r\n"), "a=0D=0A");
}

TEST(MimeBase64, EncoderLines) {
  // 57 bytes are 19 groups of three, which give 76 characters; the CR LF follows at once, even
  // when no more data comes.
  std::string e57 = throughencoder(std::make_unique<TBase64EncoderStream>(), std::string(57, 'x'));
  EXPECT_EQ(e57.size(), 78u);
  EXPECT_EQ(e57.substr(76), "\r\n");
  std::string e58 = throughencoder(std::make_unique<TBase64EncoderStream>(), std::string(58, 'x'));
  EXPECT_EQ(e58.substr(0, 78), e57);
  EXPECT_EQ(e58.substr(78), "eA==");
  EXPECT_EQ(throughencoder(std::make_unique<TBase64EncoderStream>(), "Cat"), "Q2F0");
  EXPECT_EQ(throughencoder(std::make_unique<TBase64EncoderStream>(), "Ca"), "Q2E=");
  EXPECT_EQ(throughencoder(std::make_unique<TBase64EncoderStream>(), ""), "");
}

TEST(MimeBase64, EncoderCountsAndFinishesOnce) {
  auto out = std::make_unique<TMemoryStream>();
  TMemoryStream* mem = out.get();
  {
    TBase64EncoderStream enc;
    enc.connect(mem);
    enc.writebuffer("ab", 2);
    enc.writebuffer("cd", 2);
    EXPECT_EQ(enc.position(), 4);
    // "abc" fills a group and is written; "d" waits for two more bytes or the end. The memory
    // stream therefore has to outlive the encoder, which still writes to it when freed.
    EXPECT_EQ(mem->data(), "YWJj");
  }  // freeing writes the pending byte
  EXPECT_EQ(mem->data(), "YWJjZA==");
}

TEST(MimeBase64, DecoderReadsNoFurtherThanNeeded) {
  const std::string text = "SGVs\r\nbG8g V29y bGQ=\r\n=rest";
  // Cuts off "=rest", which only the byte-by-byte part below needs.
  EXPECT_EQ(throughdecoder(std::make_unique<TBase64DecoderStream>(), text.substr(0, text.size() - 5)), "Hello World");
  // Byte by byte: the same bytes, and the inner stream stands right behind
  // the last character consumed.
  TMemoryStream mem(text);
  TBase64DecoderStream dec;
  dec.connect(&mem);
  std::string got;
  char c;
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(dec.read(&c, 1), 1);
    got += c;
  }
  EXPECT_EQ(got, "Hello World");
  // The last two bytes, "ld", need only the three characters "bGQ", so the inner stream stops
  // before the "=".
  EXPECT_EQ(mem.position(), static_cast<int64_t>(text.find("bGQ=") + 3));
  EXPECT_EQ(dec.position(), 11);
}

TEST(MimeBase64, DecodeString) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"QQ", "QQ"},                   // too short: unchanged
      {"QUJDREU", "QUJDREU"},         // seven characters without "=": not base64
      {"QUJDRA==", "ABCD"},
      {"QUJDREU=", "ABCDE"},
      {"QUJDRA=", "ABCD"},            // one "=" missing: every byte still there
      {"QUJD=", "ABC"},
      {"QU JD\r\nRA==", "ABCD"},
      {" QUJD ", "ABC"},
      {"QUJ DRA ", "QUJ DRA "},       // seven characters between the blanks
      {"QUJ  DRA", "ABCD"},           // bits of an incomplete group are dropped, no zero bytes appended
      {"", ""},
  };
  // Blanks at both ends are cut first, but those inside count for the length: "QUJ DRA" has seven
  // characters and stays, "QUJ  DRA" has eight and is decoded. Its six letters carry 36 bits,
  // which make four bytes with four bits left over.
  for (const auto& c : cases) EXPECT_EQ(decodebase64(c.in), c.out) << c.in;
}

TEST(MimeQuotedPrintable, TextMode) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"From me\r\n", "From=20me\r\n"},
      {">from x", ">from=20x"},
      {"Fromage x", "Fromage x"},
      {".\r\n..\r\n", "=2E\r\n=2E.\r\n"},
      {"end \r\n", "end=20\r\n"},
      {"tab\t", "tab=09"},
      {"a\nb", "a=0Ab"},
      {"a\rb", "a=0Db"},
      {"a\r", "a=0D"},
      {"a\r\r\nb", "a=0D\r\nb"},
      {"x=y\t\xE4\x7F", "x=3Dy\t=E4=7F"},
  };
  // Text mode keeps CR LF as a line break and encodes a CR or LF standing alone. A CR at the end
  // of a write must wait for the next byte: "a\r" becomes "a=0D" only on finishing. A blank or tab
  // is encoded where it would end a line, and so is the blank after "From" at the start of one.
  for (const auto& c : cases) EXPECT_EQ(qp(c.in, true), c.out) << c.in;
}

TEST(MimeQuotedPrintable, BinaryMode) {
  // In binary mode line breaks are data like any other byte, so both CR and LF are escaped.
  EXPECT_EQ(qp("a\r\nb\tc", false), "a=0D=0Ab=09c");
  std::string data(100, '\n');
  for (const auto& l : mimetest::crlflines(qp(data, false))) EXPECT_LE(l.size(), 76u);
  EXPECT_EQ(qp(data, false).find("\r\n"), 76u);  // 25 escapes, then "="
}

TEST(MimeQuotedPrintable, SoftBreaks) {
  auto l = mimetest::crlflines(qp(std::string(200, 'a'), true));
  ASSERT_EQ(l.size(), 3u);
  // 75 characters and the "=" of the soft break make up the full 76.
  EXPECT_EQ(l[0], std::string(75, 'a') + "=");
  EXPECT_EQ(l[1], std::string(75, 'a') + "=");
  EXPECT_EQ(l[2], std::string(50, 'a'));  // no CR LF after the rest

  // An escape is never split; a carried-over dot is encoded.
  l = mimetest::crlflines(qp(std::string(74, 'a') + "\xE4" + "b", true));
  // With the escape the line would have 77 characters, so all three move to the next one.
  EXPECT_EQ(l[0], std::string(74, 'a') + "=");
  EXPECT_EQ(l[1], "=E4b");
  l = mimetest::crlflines(qp(std::string(75, 'a') + ".b", true));
  EXPECT_EQ(l[0], std::string(75, 'a') + "=");
  // The soft break puts the dot at the start of a line, where mail transport treats dots
  // specially.
  EXPECT_EQ(l[1], "=2Eb");
}

TEST(MimeQuotedPrintable, TrailingSpaceAtLineEnds) {
  // 75 characters ending in a blank: a soft break, then an empty line.
  auto l = mimetest::crlflines(qp(std::string(74, 'a') + " \r\nb", true));
  // Encoding the blank in place would take 74 + 3 = 77 characters. Followed by "=" it is no longer
  // last on its line, and the empty line supplies the real break.
  EXPECT_EQ(l, (std::vector<std::string>{std::string(74, 'a') + " =", "", "b"}));
  // 76: the blank moves, encoded, to a line of its own.
  l = mimetest::crlflines(qp(std::string(75, 'a') + " \r\nb", true));
  EXPECT_EQ(l, (std::vector<std::string>{std::string(75, 'a') + "=", "=20", "b"}));
  l = mimetest::crlflines(qp(std::string(73, 'a') + " \r\n", true));
  // 73 + 3 is exactly 76, so here the blank can be encoded in place.
  EXPECT_EQ(l[0], std::string(73, 'a') + "=20");
  // Shifts three trailing whitespace bytes across the limit, to reach each way the line can run
  // full.
  for (size_t n = 70; n < 80; ++n)
    for (const auto& line : mimetest::crlflines(qp(std::string(n, 'a') + " \t \r\n", true))) EXPECT_LE(line.size(), 76u) << n;
}

TEST(MimeQuotedPrintable, Decoder) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"soft=  \r\nbreak\r\n", "softbreak\r\n"},
      {"=3D41", "=41"},
      {"=4g =4", "=4g =4"},
      {"=e4=C4=00", "\xE4\xC4" + std::string(1, '\0')},
      {"trail  \t\r\nx", "trail\r\nx"},
      {"lf only\nx=\n", "lf only\r\nx"},
      {"", ""},
  };
  // Blanks at a line end are dropped as padding, a bare LF comes out as CR LF, and an invalid
  // escape such as "=4g" stays as text.
  for (const auto& c : cases) {
    EXPECT_EQ(throughdecoder(std::make_unique<TQuotedPrintableDecoderStream>(), c.in), c.out) << c.in;
    // With one byte per read the decoder has to keep the rest of a decoded line between calls.
    EXPECT_EQ(throughdecoder(std::make_unique<TQuotedPrintableDecoderStream>(), c.in, 1), c.out) << c.in;
  }
  // The decoder stops reading at the end of the line it needs.
  TMemoryStream mem("a=\r\nb\r\nc\r\n");
  TQuotedPrintableDecoderStream dec;
  dec.connect(&mem);
  char buf[2];
  ASSERT_EQ(dec.read(buf, 2), 2);
  // "ab" needs the first two lines, 4 + 3 = 7 bytes; the line with "c" stays unread.
  EXPECT_EQ(mem.position(), 7);
}

TEST(MimeQuotedPrintable, DecodeString) {
  struct Case {
    std::string in;
    bool word;
    std::string out;
  } cases[] = {
      {"a=3Db  ", false, "a=b\r\n"},
      {"soft=", false, "soft"},
      {"soft= \t", false, "soft"},
      {"=00=4g=", false, "=00=4g"},
      {"= A", false, "= A\r\n"},
      {"a_b=5F", true, "a b_"},
      {"Hello_", true, "Hello "},  // a blank written as "_" stays
      {"x=", true, "x"},
  };
  // Without word the input is one line, which gets a CR LF unless it ends in a soft break. With
  // word there is no CR LF and "_" means a blank. "=00" stays as text in both tables of strings,
  // while the stream decoder above turns it into a zero byte.
  for (const auto& c : cases) EXPECT_EQ(decodequotedprintable(c.in, c.word), c.out) << c.in;
}

TEST(MimeEolConverters, EveryOccurrence) {
  EXPECT_EQ(throughencoder(std::make_unique<TMimeLFtoCRLFStream>(), "a\nb\n\n"), "a\r\nb\r\n\r\n");
  EXPECT_EQ(throughencoder(std::make_unique<TMimeCRtoCRLFStream>(), "a\rb\r"), "a\r\nb\r\n");
  // The LF is replaced without a look at the byte before it, so text that already has CR LF gets a
  // second CR.
  EXPECT_EQ(throughencoder(std::make_unique<TMimeLFtoCRLFStream>(), "a\r\nb"), "a\r\r\nb");
}

TEST(MimeEncoderModule, Base64Block) {
  EXPECT_EQ(encodebase64("user", 4), "dXNlcg==");
  EXPECT_EQ(encodebase64("", 0), "");
  std::string long70(70, 'z');
  // One call encodes at most 64 bytes, so the last six of the 70 are missing; longer data must be
  // passed in pieces.
  EXPECT_EQ(decodebase64(encodebase64(long70.data(), 70)), std::string(64, 'z'));
}

TEST(MimeEncoderModule, UuLine) {
  uint8_t block[64];
  std::string line;
  std::memcpy(block, "Cat", 3);
  encode_uu(block, 3, line);
  // The first character is the count plus 32, here 35 or "#", then four characters for each three
  // bytes.
  EXPECT_EQ(line, "#0V%T");
  std::memset(block, 0, sizeof block);
  encode_uu(block, 45, line);
  // 45 + 32 = 77 is "M", and 15 groups give 60 characters. A zero value is written as a backquote,
  // not as a blank.
  EXPECT_EQ(line, "M" + std::string(60, '`'));
  encode_uu(block, 0, line);
  // A count of 0 empties the line left by the call before.
  EXPECT_EQ(line, "");
  std::memset(block, 0xFF, sizeof block);
  encode_uu(block, 1, line);
  EXPECT_EQ(line, "!_P``");  // the rest of the block is cleared first
  // The clearing happens in the caller's own buffer, so it must have room behind the data and its
  // old contents there are lost.
  EXPECT_EQ(block[1], 0);
}

}  // namespace
}  // namespace dunrik
