// The output filters: CR LF to LF and SMTP dot-stuffing, fed in pieces.
#include "convert/torvik/torvik_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dunrik {
namespace {

// The writes, each a string, through a fresh filter of type F; the inner
// stream's contents after the filter is freed.
template <class F>
std::string through(const std::vector<std::string>& writes)
{
  // Declared outside the block because the filter still writes to it while being destroyed: a CR
  // held back, or the closing dot line. Reading it earlier would miss that end.
  TMemoryStream out;
  {
    F f(&out);
    // The return value counts the bytes taken from the caller, not those passed on: "a\r\n" counts
    // 3 though two arrive.
    for (const std::string& w : writes) EXPECT_EQ(f.write(w.data(), static_cast<int32_t>(w.size())), int32_t(w.size()));
  }
  return out.data();
}

TEST(TorvikFilters, CRLFtoLFTable)
{
  // A CR at the end of a write has to wait for the next byte. In "a\r", "\r", "\n" the second CR
  // releases the first, and the LF then replaces the second, giving "a\r\n".
  struct Case {
    std::vector<std::string> writes;
    std::string want;
  } cases[] = {
      {{"a\r\nb\r\n"}, "a\nb\n"},
      {{"a\r", "\nb"}, "a\nb"},
      {{"a\r", "\r", "\n"}, "a\r\n"},
      {{"a\rb"}, "a\rb"},
      {{"a\r", "b"}, "a\rb"},
      {{"end\r"}, "end\r"},
      {{"\r\n\r\n\r"}, "\n\n\r"},
      {{"", "x", ""}, "x"},
      {{"\n\r"}, "\n\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(through<TCRLFtoLFStream>(c.writes), c.want) << c.want;
}

TEST(TorvikFilters, DotEscapeTable)
{
  // A dot is doubled only behind an LF, also when the LF came in an earlier write, but not as the
  // very first byte. The end adds CR LF if the last line lacks its LF, then the dot line; without
  // any write that gives "\r\n.\r\n".
  struct Case {
    std::vector<std::string> writes;
    std::string want;
  } cases[] = {
      {{"a\r\n", ".x\r\n"}, "a\r\n..x\r\n.\r\n"},
      {{"a\r\n.x\r\n"}, "a\r\n..x\r\n.\r\n"},
      {{"a\n.x"}, "a\n..x\r\n.\r\n"},
      {{"a\n", ".\n", "MAIL FROM:<s@x>"}, "a\n..\nMAIL FROM:<s@x>\r\n.\r\n"},
      {{".first\r\n"}, ".first\r\n.\r\n"},
      {{"a\r", "\n", "."}, "a\r\n..\r\n.\r\n"},
      {{"a\r\n..\r\n.\r\n"}, "a\r\n...\r\n..\r\n.\r\n"},
      {{"no end"}, "no end\r\n.\r\n"},
      {{}, "\r\n.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(through<TDotEscapeStream>(c.writes), c.want) << c.want;
}

TEST(TorvikFilters, DotEscapeInFrontOfCRLFtoLF)
{
  TMemoryStream out;
  {
    TCRLFtoLFStream lf(&out);
    // Declared after lf and so destroyed before it: its closing dot line still passes through lf
    // and comes out with a bare LF.
    TDotEscapeStream dots(&lf);
    std::string text = "HELO x\r\n.hidden\r\nok\r\n";
    dots.writebuffer(text.data(), static_cast<int32_t>(text.size()));
  }
  EXPECT_EQ(out.data(), "HELO x\n..hidden\nok\n.\n");
}

TEST(TorvikFilters, PositionQueriesOnly)
{
  TMemoryStream out;
  TCRLFtoLFStream lf(&out);
  TDotEscapeStream dots(&out);
  // Both filters share one inner stream, yet each reports 6, its own input, whatever the stream
  // already holds. A seek succeeds only if it lands on the current position.
  for (TStream* s : {static_cast<TStream*>(&lf), static_cast<TStream*>(&dots)}) {
    s->writebuffer("a\r\nb\r\n", 6);
    EXPECT_EQ(s->position(), 6);
    EXPECT_EQ(s->seek(0, soFromEnd), 6);
    EXPECT_EQ(s->seek(6, soFromBeginning), 6);
    EXPECT_THROW(s->seek(0, soFromBeginning), EStreamError);
    EXPECT_THROW(s->seek(1, soFromCurrent), EStreamError);
    char c;
    EXPECT_THROW(s->read(&c, 1), EStreamError);
  }
  EXPECT_EQ(dots.byteswritten(), 6) << "the added dots are not counted";
}

TEST(TorvikFilters, FinishWritesOnce)
{
  TMemoryStream out;
  {
    TDotEscapeStream dots(&out);
    dots.writebuffer("x\r\n", 3);
    dots.finish();
    // Neither a second call nor the destructor may add another dot line.
    dots.finish();
  }
  EXPECT_EQ(out.data(), "x\r\n.\r\n");
  TMemoryStream out2;
  {
    TCRLFtoLFStream lf(&out2);
    lf.writebuffer("y\r", 2);
    lf.finish();
  }
  EXPECT_EQ(out2.data(), "y\r");
}

// An inner stream that takes a few bytes a write: the caller, writing again
// from what was taken, still gets every byte through once.
TEST(TorvikFilters, CRLFtoLFShortInnerWrites)
{
  struct Trickle : TMemoryStream {
    int32_t limit = 1;
    int32_t write(const void* buffer, int32_t count) override
    {
      // Returns the smaller count, so the filter learns that the rest was not taken.
      return TMemoryStream::write(buffer, std::min(count, limit));
    }
  };
  for (int32_t limit : {1, 2, 3})
    for (const std::string in : {"ab\r\ncd\r\n", "\r\n\r\nx\ry\r", "a\r\r\n.\r"}) {
      Trickle out;
      out.limit = limit;
      {
        TCRLFtoLFStream lf(&out);
        const char* p = in.data();
        auto left = static_cast<int32_t>(in.size());
        while (left > 0) {
          const int32_t n = lf.write(p, left);
          // A return of 0 would keep this loop running forever.
          ASSERT_GT(n, 0) << in;
          p += n;
          left -= n;
        }
        EXPECT_EQ(lf.byteswritten(), static_cast<int64_t>(in.size()));
      }
      // Compared after lf is gone, since a final CR is written only then; the reference is the
      // same text through an inner stream without a limit.
      EXPECT_EQ(out.data(), through<TCRLFtoLFStream>({in})) << limit << " " << in;
    }
}

}  // namespace
}  // namespace dunrik
