// Cursor shapes, the ring of saved positions and window bounds, attributes
// by role, the protected write, the console text output, the yes/no
// questions, the cell queries and the unit's start.
#include "ui/cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "inout_fixture.h"

namespace dunrik {
namespace {

using Cursor = test::InoutUi;

// Drives the cursor unit through its global state and reads the results back from the cursor
// position, the attribute variables and the page cells. Positions and window bounds go into a ring
// by savecursor and come back by restcursor, latest first. The questions take raw terminal input,
// while text output goes to the page until dosoutput redirects it. Calling initinoutunit puts the
// unit back to its start, which several tests rely on.
TEST_F(Cursor, ShapesAndTheCursorRing)
{
  struct {
    CurType t;
    CursorShape shape;
  } const shapes[] = {{curnorm, CursorShape::underline},
                      {cureinf, CursorShape::block},
                      {curoff, CursorShape::hidden},
                      {curnone, CursorShape::hidden}};
  for (const auto& c : shapes) {
    cursor(c.t);
    EXPECT_EQ(cursorshape(), c.shape);
    EXPECT_EQ(lastcur, c.t);
  }
  std::int32_t a = 11, e = 12, x = 0, y = 0;
  gotoxy(33, 4);
  getcur(a, e, x, y);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(e, 12);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 4);

  // 51 saves: the 51st overwrites the first; restores come back in reverse.
  for (int i = 1; i <= 51; ++i) {
    // The row runs through 1 to 25 and wraps, for example 24 gives 25 and 25 gives 1, so it stays
    // on the page.
    gotoxy(i, i % 25 + 1);
    // The left edge carries the number of the save, which shows below that the window belongs to
    // the same entry as the position.
    window(static_cast<std::uint8_t>(i), 2, 200, 3);
    savecursor();
  }
  // Makes the cursor visible first, so that the hidden shape after the first restore is the work
  // of restcursor.
  cursor(curnorm);
  for (int i = 51; i >= 2; --i) {
    // Moves away from the saved place, so that the position checked next must come from the
    // restore.
    gotoxy(1, 1);
    restcursor();
    EXPECT_EQ(wherex, i);
    EXPECT_EQ(wherey, i % 25 + 1);
    std::uint8_t l, o, r, u;
    getwindow(l, o, r, u);
    EXPECT_EQ(l, i);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(cursorshape(), CursorShape::hidden) << "a restore switches the cursor off";
  }
  // The ring has gone round: the next restore finds the 51st save again.
  restcursor();
  EXPECT_EQ(wherex, 51);
}

TEST_F(Cursor, RestoreWithoutSaveFindsTheStart)
{
  gotoxy(9, 9);
  // The start records the current position 9,9 and the full window, which is what a restore finds
  // when nothing has been saved.
  initinoutunit();
  gotoxy(20, 20);
  window(3, 3, 4, 4);
  restcursor();
  EXPECT_EQ(wherex, 9);
  EXPECT_EQ(wherey, 9);
  std::uint8_t l, o, r, u;
  getwindow(l, o, r, u);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(o, 1);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(u, 25);
}

TEST_F(Cursor, AttributesByRole)
{
  struct {
    std::uint8_t attr;
    std::uint8_t textattr;
  } const cases[] = {{0x1E, 0x1E}, {0x9F, 0x9F}, {0x70, 0x70}, {0x07, 0x07}, {0xFF, 0xFF}};
  for (const auto& c : cases) {
    // A value that none of the cases use, so an attrtxt without effect would be noticed.
    textattr = 0x4A;
    attrtxt(c.attr);
    EXPECT_EQ(textattr, c.textattr) << int(c.attr);
    EXPECT_EQ(lastattr, c.attr);
  }
  normattr = 0x17;
  highattr = 0x1F;
  invattr = 0x71;
  lowattr = 0x18;
  normtxt();
  EXPECT_EQ(textattr, 0x17);
  hightxt();
  EXPECT_EQ(textattr, 0x1F);
  lowtxt();
  EXPECT_EQ(textattr, 0x18);
  invtxt();
  EXPECT_EQ(textattr, 0x71);
  // Locked colours: nothing changes, lastattr included.
  forcecolor = true;
  normtxt();
  hightxt();
  // 0x71 is what invtxt set last before the lock.
  EXPECT_EQ(textattr, 0x71);
  EXPECT_EQ(lastattr, 0x71);
  forcecolor = false;

  // The protected write leaves the attribute as it was.
  dphback = 0x4E;
  textattr = 0x12;
  disphard(5, 2, "12:00");
  // The string counts from 0 and the page from 1, so index 4 is column 5.
  EXPECT_EQ(pagetext(2).substr(4, 5), "12:00");
  EXPECT_EQ(pagecell(5, 2).attr, 0x4E);
  EXPECT_EQ(textattr, 0x12);
  EXPECT_EQ(wherex, 1) << "the cursor stays";
}

TEST_F(Cursor, CellQueries)
{
  // Writing the last cell must not scroll the page, or Z would no longer be found there.
  fwrt(80, 25, "Z");
  fwrt(1, 1, "A");
  EXPECT_EQ(copychr(1, 1), 'A');
  EXPECT_EQ(copychr(80, 25), 'Z');
  EXPECT_EQ(memadr(1, 1), 0);
  // A cell takes two bytes, and the offset is ((y - 1) * width + x - 1) * 2: here (24 * 80 + 79) *
  // 2 = 3998.
  EXPECT_EQ(memadr(80, 25), 3998);
  EXPECT_EQ(memadr(2, 2), 162);
  // The width counts at the time of the call: one row of 132 cells is 264 bytes.
  screenwidth = 132;
  EXPECT_EQ(memadr(1, 2), 264);
}

TEST_F(Cursor, YesNoQuestions)
{
  // Enter returns the default. On Esc jn also returns the default, while jnesc returns the Esc
  // character and sets brk. The arrow keys begin with the same byte as Esc and must not be taken
  // for it.
  struct {
    const char* what;
    char def;
    std::string keys;  // typed
    char jn;           // result of jn
    char jnesc;        // result of jnesc
    bool brk;
    std::string shown;  // the letter written after the question
  } const cases[] = {
      {"j", 'N', "j", 'J', 'J', false, "J"},
      {"J", 'N', "J", 'J', 'J', false, "J"},
      {"n", 'J', "n", 'N', 'N', false, "N"},
      {"Enter", 'N', "\r", 'N', 'N', false, "N"},
      {"Esc", 'N', "\x1b", 'N', '\x1b', true, "N"},
      {"y ignored", 'N', "yj", 'J', 'J', false, "J"},
      {"cursor keys ignored", 'j', "\x1b[A\x1b[Bn", 'N', 'N', false, "N"},
  };
  for (const auto& c : cases) {
    for (bool esc : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (esc ? " jnesc" : " jn"));
      startunits();
      clrscr();
      gotoxy(10, 5);
      wrt2("Weiter?");
      screen.pushinput(c.keys);
      char ch = 0;
      bool brk = !c.brk;
      if (esc)
        jnesc(ch, c.def, brk);
      else
        jn(ch, c.def);
      EXPECT_EQ(ch, esc ? c.jnesc : c.jn);
      if (esc) {
        EXPECT_EQ(brk, c.brk);
      }
      // The question and the default under the cursor, overwritten by a
      // typed J or N.
      const char upper = c.def >= 'a' ? static_cast<char>(c.def - 32) : c.def;
      const char last = c.keys.back();
      const bool typed = last == 'j' || last == 'J' || last == 'n' || last == 'N';
      EXPECT_EQ(pagetext(5).substr(9, 17), "Weiter? (J/N) ? " + (typed ? c.shown : std::string(1, upper)));
      // "Weiter? (J/N) ? " fills columns 10 to 25. The default stands in column 26 with the cursor
      // on it; a typed letter replaces it and moves the cursor to 27.
      EXPECT_EQ(wherex, typed ? 27 : 26);
      EXPECT_TRUE(screen.inputempty());
    }
  }
}

TEST_F(Cursor, TextOutputAtTheCursorOrToStandardOutput)
{
  gotoxy(5, 3);
  // The c overwrites the b in column 6, X lands in column 1 after the carriage return, and the
  // line feed goes down without changing the column. So Y stands in column 2 of row 4, and the
  // bell prints nothing.
  textout("ab\bc\rX\nY\a");
  EXPECT_EQ(pagetext(3).substr(0, 7), "X   ac ");
  EXPECT_EQ(pagetext(4).substr(0, 3), " Y ");
  EXPECT_EQ(wherex, 3);
  EXPECT_EQ(wherey, 4);
  // At column 1 a backspace stays.
  gotoxy(1, 6);
  textout("\bq");
  EXPECT_EQ(pagetext(6).substr(0, 1), "q");

  testing::internal::CaptureStdout();
  dosoutput();
  EXPECT_TRUE(dosoutputactive());
  textout("help text\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "help text\n");
  EXPECT_EQ(pagetext(7), std::string(80, ' '));
  initinoutunit();
  EXPECT_FALSE(dosoutputactive());
}

TEST_F(Cursor, UnitStart)
{
  chml[4] = "x";
  curon = cureinf;
  normattr = 0x1F;
  // Unlike the values above, the screen size survives the start, and the window takes its right
  // and lower edge from it.
  screenwidth = 132;
  screenlines = 50;
  initinoutunit();
  // The 95 characters from 32 to 126 come first, then the 128 from 128 to 255. Code 127 is left
  // out, so index 94 is '~' and index 95 is 128.
  EXPECT_EQ(chml[1].size(), 95u + 128u);
  EXPECT_EQ(chml[1].front(), ' ');
  EXPECT_EQ(chml[1][94], '~');
  EXPECT_EQ(static_cast<unsigned char>(chml[1][95]), 128);
  EXPECT_EQ(static_cast<unsigned char>(chml[1].back()), 255);
  EXPECT_EQ(chml[2], "1234567890 .,");
  EXPECT_EQ(chml[3], "1234567890 ");
  EXPECT_TRUE(chml[4].empty());
  EXPECT_TRUE(chml[5].empty());
  EXPECT_EQ(curon, curnorm);
  EXPECT_EQ(normattr, 7);
  std::uint8_t l, o, r, u;
  getwindow(l, o, r, u);
  EXPECT_EQ(r, 132);
  EXPECT_EQ(u, 50);
  EXPECT_FALSE(fnproc[0][1]);
  EXPECT_FALSE(multi3);
  EXPECT_EQ(zaehler[3], 0);
  // The exit leaves a visible cursor.
  cursor(curoff);
  exitinoutunit();
  EXPECT_EQ(cursorshape(), CursorShape::underline);
}

}  // namespace
}  // namespace dunrik
