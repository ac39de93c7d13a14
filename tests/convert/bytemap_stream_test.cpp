// The byte-map recoding of the -zu body against the recoding stream it
// stands in for: the same output for every pair of charsets, whatever the
// writes are cut into.
#include "convert/torvik/bytemap_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dwlib/charsets/charset_stream.h"

namespace dunrik {
namespace {

// text written to a fresh filter in pieces of random length.
template <class Make>
std::string through(Make make, const std::string& text, std::mt19937& rnd)
{
  // The filter from make() sits on top of a TNullCoDecStream, and the loop at the end takes
  // filters off until that one is on top again. Only then is out read, so bytes a filter may write
  // while it is taken off still count.
  TMemoryStream out;
  std::unique_ptr<TStream> chain = std::make_unique<TNullCoDecStream>(&out);
  connectstream(chain, make());
  for (size_t i = 0; i < text.size();) {
    // A piece is 1 to 300 bytes long and never empty, so the loop advances; the minimum trims the
    // last piece to what is left.
    const size_t n = std::min<size_t>(text.size() - i, 1 + rnd() % 300);
    chain->writebuffer(text.data() + i, static_cast<int32_t>(n));
    i += n;
  }
  while (!dynamic_cast<TNullCoDecStream*>(chain.get())) unconnectstream(chain);
  return out.data();
}

TEST(ByteMapStream, SameAsRecodingStreamForEveryPair)
{
  // The fixed seed gives the same text and cuts in each run. Both filters of a pair draw on this
  // one generator, so their cuts differ and the output must still agree.
  std::mt19937 rnd(21);
  std::string text;
  for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  for (int i = 0; i < 3000; ++i) text += static_cast<char>(rnd() % 256);
  text += "plain ASCII text, a line of it\r\n";
  for (int f = 0; f < kMIMECharsetCount; ++f) {
    const auto from = static_cast<TMIMECharsets>(f);
    for (int t = 0; t < kMIMECharsetCount; ++t) {
      const auto to = static_cast<TMIMECharsets>(t);
      const TByteMap* map = bytemapfor(from, to);
      if (from == csUTF8 || from == csUnknown) {
        EXPECT_EQ(map, nullptr) << "text that is passed through can split a character between writes";
        continue;
      }
      if (from == csUTF7) {
        EXPECT_EQ(map, nullptr) << "UTF-7 is read with a state across bytes";
        continue;
      }
      ASSERT_NE(map, nullptr) << f << " " << t;
      EXPECT_EQ(map, bytemapfor(from, to)) << "built once";
      const std::string want = through([&] { return std::make_unique<TCharsetEncoderStream>(from, to); }, text, rnd);
      const std::string got = through([&] { return std::make_unique<TByteMapStream>(*map); }, text, rnd);
      EXPECT_EQ(got, want) << mimegetcharsetname(from) << " to " << mimegetcharsetname(to);
    }
  }
}

TEST(ByteMapStream, PositionQueriesOnly)
{
  TMemoryStream out;
  TByteMapStream s(*bytemapfor(csCP437, csUTF8));
  s.connect(&out);
  s.writebuffer("a\x81", 2);
  EXPECT_EQ(out.data(), "a\xC3\xBC");
  // The position counts bytes written in, not bytes put out: two went in and three came out, as
  // 0x81 becomes C3 BC. Seeking to that very place succeeds, to 0 it throws.
  EXPECT_EQ(s.position(), 2);
  EXPECT_EQ(s.seek(2, soFromBeginning), 2);
  EXPECT_THROW(s.seek(0, soFromBeginning), EStreamError);
  char c;
  EXPECT_THROW(s.read(&c, 1), EReadError);
}

}  // namespace
}  // namespace dunrik
