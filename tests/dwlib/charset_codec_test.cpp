#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"

namespace dunrik {
namespace {

const TMIMECharsets kAllCharsets[] = {
    csUTF8,       csUTF7,       csCP437,      csCP850,      csCP857,      csCP858,      csCP866,
    csCP1250,     csCP1251,     csCP1252,     csCP1255,     csISO8859_1,  csISO8859_2,  csISO8859_3,
    csISO8859_4,  csISO8859_5,  csISO8859_6,  csISO8859_7,  csISO8859_8,  csISO8859_9,  csISO8859_10,
    csISO8859_13, csISO8859_14, csISO8859_15, csISO8859_16, csASCII,      csISO646DE,   csUnknown,
};

bool hastable(TMIMECharsets cs) {
  return cs != csUTF8 && cs != csUTF7 && cs != csASCII && cs != csUnknown;
}

// Every byte of every built-in table equals the generated data file (which
// a script test holds against Python's codecs).
TEST(CharsetTables, AgreeWithGeneratedData) {
  std::ifstream f(std::string(DUNRIK_TEST_DATA) + "/charsets/tables.txt");
  ASSERT_TRUE(f);
  std::string line;
  int tables = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    TMIMECharsets cs = mimegetcharsetfromname(name);
    ASSERT_TRUE(hastable(cs)) << name;
    const T8BitTable& table = gett8bittable(cs);
    for (int b = 0; b < 256; ++b) {
      std::string hex;
      in >> hex;
      EXPECT_EQ(table[b], std::stoul(hex, nullptr, 16)) << name << " byte " << b;
    }
    ++tables;
  }
  EXPECT_EQ(tables, 24);
  EXPECT_EQ(&gett8bittable(csASCII), &gett8bittable(csCP1252));
  EXPECT_EQ(&gett8bittable(csUTF7), &gett8bittable(csCP1252));
}

TEST(CharsetCodec, UnicodeToUtf8) {
  EXPECT_EQ(unicodetoutf8(0x41), "A");
  EXPECT_EQ(unicodetoutf8(0xE4), "\xC3\xA4");
  EXPECT_EQ(unicodetoutf8(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(unicodetoutf8(0x1F600), "");
  EXPECT_EQ(unicodetoutf8(0), std::string(1, '\0'));
}

TEST(CharsetCodec, RecodeCases) {
  const std::string euro = "\xE2\x82\xAC";
  struct {
    std::string in;
    TMIMECharsets from, to;
    std::string out;
  } cases[] = {
      // "Grüße" in CP437 and Latin-1
      {"Gr\x81\xE1" "e", csCP437, csISO8859_1, "Gr\xFC\xDF" "e"},
      {"Gr\xFC\xDF" "e", csISO8859_1, csCP437, "Gr\x81\xE1" "e"},
      // ISO-8859-1 input is read as windows-1252
      {"\x80", csISO8859_1, csUTF8, euro},
      {euro, csUTF8, csISO8859_1, "?"},
      {euro, csUTF8, csCP857, "\xD5"},
      {euro, csUTF8, csCP850, "?"},
      {euro, csUTF8, csCP858, "\xD5"},
      {"\xD5", csCP857, csUTF8, euro},
      {"\x15", csCP437, csUTF8, "\xC2\xA7"},
      {"\x15", csCP850, csUTF8, "\x15"},
      {"\x10", csCP858, csUTF8, "\xE2\x96\xBA"},
      {"@", csUTF8, csISO646DE, "?"},
      {"\xC2\xA7", csUTF8, csISO646DE, "@"},
      {"\xF0\x9F\x98\x80" "a", csUTF8, csCP437, "?a"},
      {"\xF0\x9F\x98\x80" "a", csUTF8, csISO8859_1, "?a"},
      {"\xF0\x9F\x98\x80" "a", csUTF8, csASCII, "?a"},
      {"\xF0\x9F\x98\x80" "a", csUTF8, csCP1252, "?a"},
      {std::string("a\0b", 3), csUTF8, csCP866, std::string("a\0b", 3)},
      {std::string("a\0b", 3), csUTF8, csISO8859_1, std::string("a\0b", 3)},
      {"\xC3\xA4\xC3", csUTF8, csISO8859_1, "\xE4?"},
      {"\xE2\x82", csUTF8, csCP858, "?"},
      // Latin-1 labelled UTF-8: a lead byte without its continuation bytes
      // is one "?", and the bytes after it are read again
      {"Gr\xFC\xDF" "e und mehr", csUTF8, csISO8859_1, "Gr??e und mehr"},
      {"Gr\xFC\xDF" "e und mehr", csUTF8, csCP437, "Gr??e und mehr"},
      {"\xE2\x82" "a\xC3\xA4", csUTF8, csISO8859_1, "?a\xE4"},
      {"\xF0\x9F" "abc", csUTF8, csCP1252, "?abc"},
      // ISO-8859-7 is the 1987 edition: no euro sign
      {euro, csUTF8, csISO8859_7, "?"},
      {"\xE4", csCP1252, csASCII, "?"},
      {"x\xC3\xA4y", csUTF8, csASCII, "x?y"},
      // Overlong forms never become ASCII, least of all NUL
      {"\xC0\x80\xC1\x81\xE0\x80\x80", csUTF8, csISO8859_1, "???"},
      {"\xC0\x80\xC1\x81\xE0\x80\x80", csUTF8, csCP437, "???"},
      // Unassigned bytes become U+FFFD, and "?" in an 8-bit target
      {"\x81", csCP1252, csUTF8, "\xEF\xBF\xBD"},
      {"\xA4", csISO8859_7, csUTF8, "\xEF\xBF\xBD"},
      {"\xE4", csISO646DE, csUTF8, "\xEF\xBF\xBD"},
      {"\x81" "a", csCP1252, csCP437, "?a"},
      {"\xE4", csISO8859_7, csISO8859_1, "?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(recodecharset(c.in, c.from, c.to), c.out)
        << mimegetcharsetname(c.from) << " -> " << mimegetcharsetname(c.to) << ": " << c.in;
}

std::string allbytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(CharsetCodec, IdentitiesAndNoNul) {
  const std::string bytes = allbytes();
  for (TMIMECharsets cs : kAllCharsets) {
    EXPECT_EQ(recodecharset(bytes, cs, cs), bytes) << cs;
    if (cs == csUTF8 || cs == csUnknown) continue;
    // Apart from byte 0 itself, no byte of any charset turns into a NUL.
    std::string utf8 = recodecharset(bytes.substr(1), cs, csUTF8);
    EXPECT_EQ(utf8.find('\0'), std::string::npos) << mimegetcharsetname(cs);
    for (TMIMECharsets to : kAllCharsets)
      EXPECT_EQ(recodecharset(bytes.substr(1), cs, to).find('\0'), std::string::npos)
          << mimegetcharsetname(cs) << " -> " << mimegetcharsetname(to);
  }
  EXPECT_EQ(recodecharset(bytes, csUnknown, csUTF8), bytes);
  EXPECT_EQ(recodecharset(bytes, csUTF8, csUnknown), bytes);
  resetcharsetcaches();
  EXPECT_EQ(recodecharset("\x84", csCP437, csISO8859_1), "\xE4");
}

TEST(CharsetCodec, ByteTablesAgreeWithTheCodecs) {
  // Between 8-bit charsets recoding maps byte by byte: it must give what
  // encoding to UTF-8 and decoding from it give, for every byte in every
  // neighbourhood, and appending must leave what was there.
  std::mt19937 rng(5);
  std::string text = allbytes();
  for (int i = 0; i < 2000; ++i) text += static_cast<char>(rng() % 256);
  for (TMIMECharsets from : kAllCharsets)
    for (TMIMECharsets to : kAllCharsets) {
      const std::string want = createutf8decoder(to)->decode(createutf8encoder(from)->encode(text));
      EXPECT_EQ(recodecharset(text, from, to), from == to ? text : want)
          << mimegetcharsetname(from) << " -> " << mimegetcharsetname(to);
      std::string out = "kept";
      recodecharsetappend(out, text, from, to);
      EXPECT_EQ(out, "kept" + recodecharset(text, from, to));
    }
}

TEST(CharsetCodec, EveryAssignedByteRoundTrips) {
  // Through UTF-8 and back every assigned byte comes back as itself, except
  // where two bytes share a code point (then the higher byte wins), and the
  // C1 range of ISO-8859-1, which is read as windows-1252.
  for (TMIMECharsets cs : kAllCharsets) {
    if (!hastable(cs)) continue;
    const T8BitTable& t = gett8bittable(cs);
    for (int b = 1; b < 256; ++b) {
      if (t[b] == 0 || (cs == csISO8859_1 && b >= 0x80 && b < 0xA0)) continue;
      bool shared = false;
      for (int h = b + 1; h < 256; ++h) shared = shared || t[h] == t[b];
      if (shared) continue;
      std::string one(1, static_cast<char>(b));
      EXPECT_EQ(recodecharset(recodecharset(one, cs, csUTF8), csUTF8, cs), one)
          << mimegetcharsetname(cs) << " byte " << b;
    }
  }
}

// Random text of a charset: its assigned bytes; for UTF-8 and the unknown
// charset, valid UTF-8 with characters of every length.
std::string randomtext(std::mt19937& rng, TMIMECharsets cs, size_t n) {
  std::string s;
  if (hastable(cs) || cs == csUTF7 || cs == csASCII) {
    const T8BitTable& t = gett8bittable(cs);
    while (s.size() < n) {
      int b = static_cast<int>(rng() % 256);
      if (t[b] != 0) s += static_cast<char>(b);
    }
    return s;
  }
  const TUnicodeChar samples[] = {0x41, 0x0A, 0xE4, 0x20AC, 0x0416, 0x05D0, 0xFFFD, 0x3042};
  while (s.size() < n) {
    if (rng() % 8 == 0)
      s += "\xF0\x9F\x98\x80";
    else
      s += unicodetoutf8(samples[rng() % 8]);
  }
  return s;
}

// Writes text through a chain of one charset stream in chunks of random
// sizes and returns what reached the memory stream.
std::string throughstream(std::mt19937& rng, const std::string& text, TMIMECharsets from,
                          TMIMECharsets to) {
  TMemoryStream out;
  std::unique_ptr<TStream> chain = std::make_unique<TNullCoDecStream>(&out);
  connectstream(chain, std::make_unique<TCharsetEncoderStream>(from, to));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = std::min<size_t>(rng() % 9, text.size() - pos);
    write_s(*chain, std::string_view(text).substr(pos, len));
    pos += len;
  }
  EXPECT_EQ(chain->seek(0, soFromCurrent), static_cast<int64_t>(text.size()));
  unconnectstream(chain);
  chain.reset();
  return out.data();
}

TEST(CharsetStream, RandomChunksEqualDirectConversion) {
  std::mt19937 rng(4711);
  for (TMIMECharsets cs : kAllCharsets) {
    for (int round = 0; round < 3; ++round) {
      std::string text = randomtext(rng, cs, 300);
      std::string utf8 = throughstream(rng, text, cs, csUTF8);
      EXPECT_EQ(utf8, recodecharset(text, cs, csUTF8)) << mimegetcharsetname(cs);
      std::string back = throughstream(rng, utf8, csUTF8, cs);
      EXPECT_EQ(back, recodecharset(utf8, csUTF8, cs)) << mimegetcharsetname(cs);
    }
  }
}

TEST(CharsetStream, ChainOfRecodersOwnsAndFrees) {
  // CP437 -> UTF-8 -> ISO-8859-15, the chain owning its memory stream.
  std::unique_ptr<TStream> chain = std::make_unique<TMemoryStream>();
  auto* mem = static_cast<TMemoryStream*>(chain.get());
  connectstream(chain, std::make_unique<TCharsetEncoderStream>("UTF-8", "latin-9"));
  connectstream(chain, std::make_unique<TCharsetEncoderStream>(csCP437, "utf-8"));
  write_s(*chain, "\x84\x94");
  EXPECT_EQ(mem->data(), "\xE4\xF6");
  EXPECT_EQ(chain->seek(0, soFromEnd), 2);
  EXPECT_EQ(chain->seek(2, soFromBeginning), 2);
  EXPECT_THROW(chain->seek(1, soFromCurrent), EStreamError);
  char c;
  EXPECT_THROW(chain->read(&c, 1), EReadError);

  // A character cut off at the end of the data still leaves its "?".
  std::unique_ptr<TStream> tail = std::make_unique<TMemoryStream>();
  auto* tailmem = static_cast<TMemoryStream*>(tail.get());
  connectstream(tail, std::make_unique<TCharsetEncoderStream>(csUTF8, csCP850));
  write_s(*tail, "a\xC3");
  EXPECT_EQ(tailmem->data(), "a");
  unconnectstream(tail);
  EXPECT_EQ(tailmem->data(), "a?");
}

}  // namespace
}  // namespace dunrik
