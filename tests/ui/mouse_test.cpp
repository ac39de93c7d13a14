// The mouse layer without a driver: no mouse, the cell 1, 1, the inside
// stack with its limits and the saved auto-scroll flags, the scroll bar,
// and the event handler's pseudo keys for a driver that calls it.
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "inout_fixture.h"

namespace dunrik {
namespace {

using Mouse = test::InoutUi;

TEST_F(Mouse, NoMouseAndTheCellOneOne)
{
  mausinit();
  EXPECT_FALSE(maus);
  EXPECT_FALSE(mausda);
  mausstat st{3, 40, 40};
  getmaus(st);
  EXPECT_EQ(st.tasten, 0);
  EXPECT_EQ(st.x, 0);
  EXPECT_EQ(mausx(), 0);
  EXPECT_EQ(mausy(), 0);
  EXPECT_EQ(maust(), 0);
  EXPECT_TRUE(logged("mouse: Maust: 00"));
  std::int32_t x = 0, y = 0;
  maus_gettext(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  EXPECT_TRUE(logged("maus2: maus_gettext(x:=1,y:=1)"));
  EXPECT_EQ(_mausx(), 1);
  EXPECT_EQ(_mausy(), 1);
  EXPECT_TRUE(logged("maus2: _mausy: 1ex"));
  maus_tasten_an();
  EXPECT_TRUE(maus_tasten);
  EXPECT_EQ(lx, 255);
  maus_tasten_aus();
  EXPECT_FALSE(maus_tasten);
  maus_setdblspeed(12);
  EXPECT_EQ(dbcl, 12);
  // The pointer wrappers just write.
  maus_cursor = true;
  mwrt(4, 2, "hi");
  EXPECT_EQ(pagetext(2).substr(3, 2), "hi");
  EXPECT_EQ(wherex, 6);
  // No pseudo key was produced by any of it.
  EXPECT_TRUE(forwardkeys.empty());
}

TEST_F(Mouse, InsideStackLimitsAndSavedFlags)
{
  for (int i = 0; i < 25; ++i) {
    autoupenable = i % 2 == 0;
    autodownenable = i % 3 == 0;
    autobremse = i % 5 == 0;
    maus_pushinside(1, 10, 2, static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(maus_insidedepth(), 25);
  try {
    maus_pushinside(1, 2, 3, 4);
    FAIL() << "the 26th push must throw";
  } catch (const BadgeError& e) {
    EXPECT_EQ(e.badge(), "maus2");
    EXPECT_EQ(e.message(), "Mouse stack overflow");
  }
  EXPECT_EQ(maus_insidedepth(), 25);
  for (int i = 24; i >= 0; --i) {
    autoupenable = autodownenable = autobremse = false;
    maus_popinside();
    EXPECT_EQ(autoupenable, i % 2 == 0) << i;
    EXPECT_EQ(autodownenable, i % 3 == 0) << i;
    EXPECT_EQ(autobremse, i % 5 == 0) << i;
  }
  EXPECT_THROW(maus_popinside(), BadgeError);
  maus_noinside();
  maus_setinside(1, 80, 1, 25);
  maus_popinside();
  EXPECT_EQ(maus_insidedepth(), 0);
  maus_setinside(1, 2, 3, 4);  // nothing pushed: nothing to replace
  EXPECT_EQ(maus_insidedepth(), 0);
}

TEST_F(Mouse, ScrollBar)
{
  struct {
    const char* what;
    bool showempty;
    std::int32_t y1, y2, total, from, gl;
    std::int32_t start, stop, unit;
  } const cases[] = {
      {"middle of 100 lines", false, 5, 24, 100, 51, 20, 15, 19, 5},
      {"top", false, 5, 24, 100, 1, 20, 5, 9, 5},
      {"all visible", false, 5, 24, 10, 1, 20, 0, 0, 0},
      {"all visible, empty bar", true, 5, 24, 10, 1, 20, 0, 0, 0},
      {"no lines", false, 5, 24, 0, 2, 20, 0, 0, 0},
      {"no rows", false, 5, 4, 100, 3, 20, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clrscr();
    fwrt(80, 1, std::string(25 * 80, 'x'));  // the column is full of x
    std::int32_t start = -1, stop = -1, unit = -1;
    maus_showvscroller(true, c.showempty, 80, c.y1, c.y2, c.total, c.from, c.gl, start, stop, unit);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(unit, c.unit);
    for (int y = c.y1; y <= c.y2; ++y) {
      const char ch = copychr(80, y);
      if (start != 0 || c.showempty)
        EXPECT_EQ(ch, start <= y && y <= stop ? '\xdb' : '\xb0') << y;
      else
        EXPECT_EQ(ch, ' ') << y;
    }
    EXPECT_EQ(copychr(80, c.y1 - 1), 'x');
  }
  // Without display only the numbers.
  clrscr();
  std::int32_t start, stop, unit;
  maus_showvscroller(false, true, 80, 5, 24, 100, 51, 20, start, stop, unit);
  EXPECT_EQ(start, 15);
  EXPECT_EQ(copychr(80, 15), ' ');
}

TEST_F(Mouse, EventHandlerQueuesPseudoKeys)
{
  // Double clicks by the ticker distance (dbcl 7 hundredths).
  mint(2, 1, 80, 40);
  fake.advance(0.05);
  mint(2, 1, 80, 40);
  fake.advance(0.5);
  mint(2, 1, 80, 40);
  fake.advance(0.08);
  mint(2, 1, 80, 40);
  EXPECT_EQ(forwardkeys, std::string("\0\xf0\0\xf7\0\xf0\0\xf0", 8));
  forwardkeys.clear();
  // Release, right button, moves (only to another cell), drag.
  mint(4, 0, 80, 40);
  mint(8, 2, 80, 40);
  mint(16, 0, 80, 40);
  mint(1, 0, 81, 41);  // cell 10, 5: new
  mint(1, 0, 87, 47);  // the same cell
  mint(1, 1, 95, 47);  // left held: drag
  mint(1, 2, 103, 47);
  EXPECT_EQ(forwardkeys, std::string("\0\xf1\0\xf2\0\xf3\0\xf4\0\xf5\0\xf6", 12));
  forwardkeys.clear();
  // Swapped buttons: a left press is reported as the right one.
  mausswapped = true;
  mint(2, 1, 0, 0);
  mint(8, 2, 0, 0);
  EXPECT_EQ(forwardkeys, std::string("\0\xf2\0\xf0", 4));
}

TEST_F(Mouse, FloodReplacesTheNewestKey)
{
  keyboard("abcdefghijklmnopqrstu");  // 21 characters
  mint(1, 0, 8, 8);
  EXPECT_EQ(forwardkeys, std::string("abcdefghijklmnopqrst\0\xf4", 22));
  mint(1, 0, 16, 8);
  mint(1, 0, 24, 8);
  EXPECT_EQ(forwardkeys, std::string("abcdefghijklmnopqrst\0\xf4", 22)) << "the buffer does not grow";
}

TEST_F(Mouse, DragInsideScrollsAutomatically)
{
  maus_pushinside(1, 80, 5, 20);
  mint(2, 1, 80, 80);  // press in row 11, inside
  forwardkeys.clear();
  mint(1, 1, 80, 8 * 2);  // dragged above the top (row 3)
  EXPECT_TRUE(autoup);
  EXPECT_EQ(forwardkeys, std::string("\0\xf5", 2));
  mint(1, 1, 88, 8 * 1);  // still above: no second key
  EXPECT_EQ(forwardkeys.size(), 2u);
  forwardkeys.clear();
  // get() now returns Up without waiting.
  taste t;
  get(t, curnorm);
  EXPECT_EQ(t, keyup);
  mint(4, 0, 88, 8);  // release ends it
  EXPECT_FALSE(autoup);
  maus_popinside();
}

}  // namespace
}  // namespace dunrik
