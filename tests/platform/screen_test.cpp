// The screen page: glyphs of code page 437, cells written and clipped to
// the page, the text-mode sizes, and what the headless back end shows.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen_glyphs.h"
#include "platform/screen_headless.h"
#include "scratch.h"

namespace dunrik {
namespace {

class ScreenPage : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetscreenpage();
    installed.emplace(headless);
  }
  void TearDown() override
  {
    installed.reset();
    resetscreenpage();
  }
  HeadlessScreen headless;
  std::optional<ScreenBackendScope> installed;
};

TEST(ScreenGlyphs, EveryByteHasAPrintableGlyph)
{
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp437glyph(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b << " would reach the terminal as a control";
    if (b >= 0x80) {
      EXPECT_EQ(cp437fromglyph(g), b) << b;
    }
  }
  struct {
    int byte;
    const char* glyph;
  } const table[] = {
      {0x00, " "},  {0x01, "☺"}, {0x07, "•"}, {0x0D, "♪"}, {0x10, "►"}, {0x18, "↑"}, {0x1A, "→"},
      {0x1B, "←"},  {0x7F, "⌂"}, {0x84, "ä"}, {0x9B, "¢"}, {0xB0, "░"}, {0xB3, "│"}, {0xC9, "╔"},
      {0xCD, "═"},  {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00a0"},
  };
  for (const auto& t : table) EXPECT_EQ(glyphutf8(cp437glyph(t.byte)), t.glyph) << t.byte;
  // Control glyphs typed on the keyboard are no control characters.
  EXPECT_EQ(cp437fromglyph(U'☺'), -1);
  EXPECT_EQ(cp437fromglyph(U'€'), -1);
}

// The near form of a character code page 437 lacks is what iconv's
// transliteration gives; where iconv has none ("?"), there is none.
TEST(ScreenGlyphs, NearFormsAreThoseOfIconv)
{
  const std::u32string typed = U"€–—‘’‚“”„…ãõÁÊŠšžŁłőűĞş™→≠©½\u2009✓☺😀ä";
  std::string lines;
  for (char32_t c : typed) lines += glyphutf8(c) + "\n";
  test::Scratch dir;
  const std::string in = dir.put("typed", lines);
  const std::string out =
      test::commandoutput("LC_ALL=C.UTF-8 iconv -f UTF-8 -t CP437//TRANSLIT '" + in + "' 2>/dev/null");
  std::size_t pos = 0;
  for (char32_t c : typed) {
    const std::size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << "iconv gave too little: " << out;
    const std::string want = out.substr(pos, end - pos);
    pos = end + 1;
    if (cp437fromglyph(c) >= 0) {
      EXPECT_EQ(cp437nearest(c), "") << glyphutf8(c);
    } else {
      EXPECT_EQ(cp437nearest(c), want == "?" ? "" : want) << glyphutf8(c);
    }
  }
}

TEST_F(ScreenPage, WritesWrapAndStayInsideThePage)
{
  putcells(79, 1, "abc", 3, 0x1F);
  EXPECT_EQ(pagecell(79, 1), (ScreenCell{'a', 0x1F}));
  EXPECT_EQ(pagecell(80, 1), (ScreenCell{'b', 0x1F}));
  EXPECT_EQ(pagecell(1, 2), (ScreenCell{'c', 0x1F}));
  // Past the page's end and before its start nothing is written.
  putcells(79, 25, "wxyz", 4, 0x20);
  EXPECT_EQ(pagecell(79, 25).ch, 'w');
  EXPECT_EQ(pagecell(80, 25).ch, 'x');
  putcells(79, 0, "pqrs", 4, 0x30);  // two cells before the page, then (1, 1) and (2, 1)
  EXPECT_EQ(pagetext(1).substr(0, 2), "rs");
  putcells(-100000, -5, "z", 1, 0x30);
  putcells(1, 1000000, "z", 1, 0x30);
  EXPECT_EQ(pagecell(0, 1), (ScreenCell{' ', 0}));
  EXPECT_EQ(pagecell(81, 1), (ScreenCell{' ', 0}));
  EXPECT_EQ(pageattrs(2).substr(0, 4), "1F07");
}

TEST_F(ScreenPage, TextModeSizes)
{
  headless.setdisplaysize(132, 60);
  std::int32_t lines = 0, cols = 0;
  sysgetmaxscreensize(lines, cols);
  EXPECT_EQ(lines, 60);
  EXPECT_EQ(cols, 132);
  struct {
    int lines, cols, gotlines, gotcols;
  } const table[] = {
      {25, 80, 25, 80}, {50, 80, 50, 80}, {60, 132, 60, 132}, {43, 100, 43, 100},
      {61, 80, 25, 80}, {24, 132, 25, 80}, {30, 133, 25, 80}, {0, 0, 25, 80},
  };
  for (const auto& t : table) {
    putcells(1, 1, "x", 1, 0x4F);
    syssetscreensize(t.lines, t.cols);
    EXPECT_EQ(sysgetscreenlines(), t.gotlines) << t.lines << "x" << t.cols;
    EXPECT_EQ(sysgetscreencols(), t.gotcols) << t.lines << "x" << t.cols;
    EXPECT_EQ(pagecell(1, 1), (ScreenCell{' ', 7})) << "a mode switch clears the page";
  }
  // A terminal smaller than 80 × 25 still offers 80 × 25.
  headless.setdisplaysize(60, 20);
  sysgetmaxscreensize(lines, cols);
  EXPECT_EQ(lines, 25);
  EXPECT_EQ(cols, 80);
  EXPECT_FALSE(backintensity());
  syssetbackintensity();
  EXPECT_TRUE(backintensity());
  EXPECT_EQ(sysconsolecodepage(), 437);
}

TEST_F(ScreenPage, HeadlessBackEndShowsWhatWasFlushed)
{
  putcells(1, 1, "Hi\x1b\x01", 4, 0x1E);
  setcursorpos(3, 2);
  setcursorshape(CursorShape::block);
  EXPECT_EQ(headless.presents(), 0);
  EXPECT_EQ(headless.showntext(1), "");
  screenflush();
  EXPECT_EQ(headless.presents(), 1);
  EXPECT_EQ(headless.showntext(1).substr(0, 8), "Hi←☺");
  EXPECT_EQ(headless.showncell(1, 1), (ScreenCell{'H', 0x1E}));
  EXPECT_EQ(headless.shownx(), 3);
  EXPECT_EQ(headless.showny(), 2);
  EXPECT_EQ(headless.shownshape(), CursorShape::block);
  // A resize of the display reaches the hook; the page keeps its size.
  int seen = 0;
  screenresizehook = [&](int c, int l) { seen = c * 1000 + l; };
  headless.setdisplaysize(100, 40);
  EXPECT_EQ(seen, 100040);
  EXPECT_EQ(pagecols(), 80);
  const std::string dump = pagedump();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
}

// The back end in use, told by the display size each test screen reports.
int displaycols()
{
  int cols = 0, lines = 0;
  screenbackend().displaysize(cols, lines);
  return cols;
}

// Installers nest, and no back end that has ended stays in use or comes
// back later: the built-in one (80 columns) takes its place.
TEST(ScreenBackendScope, NestsAndNeverLeavesAnEndedBackEnd)
{
  resetscreenpage();
  {
    HeadlessScreen a;
    a.setdisplaysize(100, 40);
    const ScreenBackendScope outer(a);
    EXPECT_EQ(displaycols(), 100);
    {
      HeadlessScreen b;
      b.setdisplaysize(120, 50);
      const ScreenBackendScope inner(b);
      EXPECT_EQ(displaycols(), 120);
    }
    EXPECT_EQ(displaycols(), 100);
  }
  EXPECT_EQ(displaycols(), 80);

  // A back end installed by hand that ends while in use.
  auto gone = std::make_unique<HeadlessScreen>();
  gone->setdisplaysize(90, 30);
  setscreenbackend(gone.get());
  EXPECT_EQ(displaycols(), 90);
  gone.reset();
  EXPECT_EQ(displaycols(), 80);
  std::int32_t lines = 0, cols = 0;
  sysgetmaxscreensize(lines, cols);
  EXPECT_EQ(cols, 80);

  // One that ends while an installer would put it back.
  auto before = std::make_unique<HeadlessScreen>();
  before->setdisplaysize(110, 30);
  setscreenbackend(before.get());
  {
    HeadlessScreen during;
    const ScreenBackendScope installed(during);
    before.reset();
  }
  EXPECT_EQ(displaycols(), 80);
  resetscreenpage();
}

}  // namespace
}  // namespace dunrik
