// Frames, shadows and the window stack, as cell snapshots: a push and its
// pop leave the screen as it was (shadow included), titles sit centred,
// the special titles, the 21st push, an empty pop and the fatal sizes.
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inout_fixture.h"
#include "../deathstyle.h"

namespace dunrik {
namespace {

using Windows = test::InoutUi;

// Every cell of the page (character and attribute).
std::vector<ScreenCell> snapshot() { return std::vector<ScreenCell>(pagecells(), pagecells() + pagecols() * pagelines()); }

// A busy screen: every cell a different character and attribute.
void paintbackground()
{
  for (int y = 1; y <= pagelines(); ++y)
    for (int x = 1; x <= pagecols(); ++x) {
      const ScreenCell c{static_cast<std::uint8_t>('A' + (x + y) % 26), static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF)};
      putcellrun(x, y, &c, 1);
    }
}

// n cells of row y from column x, as code-page-437 bytes.
std::string text(int y, int x, int n)
{
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(pagecell(x + i, y).ch);
  return out;
}

TEST_F(Windows, PushAndPopLeaveTheScreenAsItWas)
{
  paintbackground();
  const auto before = snapshot();
  normattr = 0x17;
  invattr = 0x71;
  textattr = 0x2A;
  gotoxy(30, 22);
  wpush(10, 50, 5, 15, "Titel");
  EXPECT_EQ(wpp(), 1);
  // The frame: single lines, the inside blank in the normal attribute.
  EXPECT_EQ(text(5, 10, 1), "\xDA");
  EXPECT_EQ(text(5, 50, 1), "\xBF");
  EXPECT_EQ(text(15, 10, 41), "\xC0" + std::string(39, '\xC4') + "\xD9");
  EXPECT_EQ(text(10, 10, 41), "\xB3" + std::string(39, ' ') + "\xB3");
  EXPECT_EQ(pagecell(10, 10).attr, 0x17);
  EXPECT_EQ(pagecell(11, 10).attr, 0x17);
  // The title block: (10 + 50 + 1) div 2 - 5 div 2 - 2 = 26.
  EXPECT_EQ(text(5, 26, 9), "  Titel  ");
  EXPECT_EQ(pagecell(26, 5).attr, 0x17);
  for (int x = 27; x <= 33; ++x) EXPECT_EQ(pagecell(x, 5).attr, 0x71) << x;
  EXPECT_EQ(pagecell(34, 5).attr, 0x17);
  EXPECT_EQ(text(5, 25, 1), "\xC4");
  // Outside untouched.
  EXPECT_EQ(pagecell(51, 6), before[5 * 80 + 50]);
  EXPECT_EQ(wherex, 30) << "the cursor comes back";
  EXPECT_EQ(wherey, 22);
  wpop();
  EXPECT_EQ(wpp(), 0);
  EXPECT_EQ(wslotsused(), 0);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Windows, ShadowIsSavedAndRestoredWithTheWindow)
{
  paintbackground();
  const auto before = snapshot();
  shadowcol = 0x08;
  wpushs(10, 50, 5, 15, "");
  for (int y = 6; y <= 16; ++y) {
    EXPECT_EQ(pagecell(51, y).attr, 0x08) << y;
    EXPECT_EQ(pagecell(51, y).ch, before[(y - 1) * 80 + 50].ch) << "the character stays";
  }
  for (int x = 11; x <= 51; ++x) EXPECT_EQ(pagecell(x, 16).attr, 0x08) << x;
  EXPECT_NE(pagecell(10, 16).attr, 0x08);
  EXPECT_NE(pagecell(51, 5).attr, 0x08);
  EXPECT_NE(pagecell(52, 10).attr, 0x08);
  // No title: a plain top row.
  EXPECT_EQ(text(5, 10, 41), "\xDA" + std::string(39, '\xC4') + "\xBF");
  wpop();
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Windows, ShadowedWindowOnTheLastRowIsShortened)
{
  paintbackground();
  const auto before = snapshot();
  wpushs(20, 40, 10, 25, "x");
  EXPECT_EQ(text(24, 20, 1), "\xC0") << "the bottom frame on row 24";
  EXPECT_EQ(pagecell(30, 25).attr, shadowcol) << "the shadow on row 25";
  EXPECT_EQ(pagecell(41, 25).attr, shadowcol);
  wpop();
  EXPECT_TRUE(snapshot() == before);
  // A shadow past the right edge has no cells and breaks nothing.
  wpushs(70, 80, 3, 8, "");
  EXPECT_EQ(pagecell(1, 4), before[3 * 80]) << "no wrap into the next row";
  wpop();
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Windows, SpecialTitles)
{
  paintbackground();
  const auto before = snapshot();
  textattr = 0x3C;
  wpush(5, 20, 3, 8, "-");
  EXPECT_TRUE(snapshot() == before) << "\"-\" saves and draws nothing";
  wpush(30, 40, 3, 8, "*");
  for (int y = 3; y <= 8; ++y) {
    EXPECT_EQ(text(y, 30, 11), std::string(11, ' ')) << y;
    EXPECT_EQ(pagecell(30, y).attr, 0x3C);
  }
  EXPECT_EQ(getrahmen(), 1) << "the frame type comes back";
  setrahmen(2);
  wpush(50, 70, 10, 14, "ab");
  EXPECT_EQ(text(10, 50, 1), "\xC9");
  EXPECT_EQ(text(14, 70, 1), "\xBC");
  setrahmen(0);
  const auto noframe = snapshot();
  wpush(1, 10, 20, 22, "t");
  EXPECT_TRUE(snapshot() == noframe) << "type 0 draws nothing";
  setrahmen(3);
  wpush(60, 75, 18, 22, "t");
  EXPECT_EQ(text(18, 60, 1), std::string(1, static_cast<char>(before[17 * 80 + 59].ch))) << "no frame";
  EXPECT_EQ(text(20, 61, 14), std::string(14, ' ')) << "but a cleared inside";
  setrahmen(1);
  for (int i = 0; i < 5; ++i) wpop();
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Windows, TitleCentredOnTheWholeWidth)
{
  invattr = 0x70;
  normattr = 0x07;
  wpush(1, 80, 1, 25, "0123456789");
  EXPECT_EQ(text(1, 33, 1), "\xC4");
  EXPECT_EQ(text(1, 34, 14), "  0123456789  ");
  EXPECT_EQ(pagecell(34, 1).attr, 0x07);
  EXPECT_EQ(pagecell(35, 1).attr, 0x70);
  EXPECT_EQ(pagecell(46, 1).attr, 0x70);
  EXPECT_EQ(pagecell(47, 1).attr, 0x07);
  EXPECT_EQ(text(1, 48, 1), "\xC4");
  wpop();
  // With forced colours the frame takes the last attribute set.
  attrtxt(0x4E);
  forcecolor = true;
  rahmen3(1, 20, 3, 6, "");
  EXPECT_EQ(text(3, 1, 1), "\xD5");
  EXPECT_EQ(text(4, 20, 1), "\xB3");
  EXPECT_EQ(pagecell(1, 3).attr, 0x4E);
  forcecolor = false;
}

TEST_F(Windows, TwentyFirstPushAndEmptyPop)
{
  paintbackground();
  const auto before = snapshot();
  testing::internal::CaptureStdout();
  wpop();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WPOP error\n");
  EXPECT_TRUE(snapshot() == before);
  std::vector<std::vector<ScreenCell>> under;
  for (int i = 0; i < 20; ++i) {
    under.push_back(snapshot());
    wpush(2 + i, 40 + i, 2 + i % 5, 10 + i % 5, std::to_string(i));
  }
  EXPECT_EQ(wpp(), 20);
  const auto full = snapshot();
  testing::internal::CaptureStdout();
  wpush(1, 79, 1, 24, "21");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WPUSH error\n");
  EXPECT_EQ(wpp(), 20);
  EXPECT_TRUE(snapshot() == full) << "nothing opened";
  EXPECT_TRUE(logged("windw: WPUSH error"));
  // The refused window's close leaves the 20th open.
  wpop();
  EXPECT_EQ(wpp(), 20);
  EXPECT_TRUE(snapshot() == full);
  for (int i = 19; i >= 0; --i) {
    wpop();
    EXPECT_TRUE(snapshot() == under[i]) << i;
  }
  EXPECT_EQ(wslotsused(), 0);
}

TEST_F(Windows, PopRedrawsTheClock)
{
  m2t = true;
  timex = 71;
  timey = 1;
  setseconds(false, false);
  wpush(60, 80, 1, 5, "");
  wpop();
  EXPECT_EQ(text(1, 71, 7), " 12:00 ");
}

TEST_F(Windows, SlotsDirectly)
{
  paintbackground();
  const auto before = snapshot();
  std::uint16_t a = 0, b = 0;
  wpull(5, 15, 5, 10, "a", a);
  wpull(8, 20, 7, 12, "b", b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  wrest(b);
  wrest(a);
  EXPECT_TRUE(snapshot() == before);
  wrest(a);  // no longer in use: logged, nothing else
  wrest(31);
  EXPECT_TRUE(logged("windw: wrest: slot 31 is not in use"));
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Windows, TooSmallWindowEndsTheProgram)
{
  const dunrik::test::DeathStyle style;
  EXPECT_EXIT(wpush(10, 10, 5, 15, "x"), testing::ExitedWithCode(1), "WPULL error");
  EXPECT_EXIT(wpush(10, 20, 5, 5, "x"), testing::ExitedWithCode(1), "WPULL error");
}

}  // namespace
}  // namespace dunrik
