// Screen output: writes, wrap at the width, clearing, attributes,
// rectangles read and written back, and the output charset.
#include "ui/screenoutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_fixture.h"

namespace dunrik {
namespace {

using ScreenOutput = test::HeadlessUi;

std::string row(int y) { return pagetext(y); }

TEST_F(ScreenOutput, WriteFillsCellsAndMovesTheCursor)
{
  textattr = 0x1F;
  wrt(10, 5, "abc");
  EXPECT_EQ(row(5).substr(9, 3), "abc");
  for (int x = 10; x <= 12; ++x) EXPECT_EQ(pagecell(x, 5).attr, 0x1F);
  EXPECT_EQ(pagecell(13, 5), (ScreenCell{' ', 7}));
  EXPECT_EQ(wherex, 13);
  EXPECT_EQ(wherey, 5);
  EXPECT_EQ(cursorx(), 13);
  EXPECT_EQ(cursory(), 5);
  // fwrt and sdisp leave the cursor; wrt2 writes at it and moves on.
  fwrt(1, 1, "xy");
  sdisp(1, 2, "uv");
  EXPECT_EQ(wherex, 13);
  wrt2("de");
  EXPECT_EQ(row(5).substr(9, 5), "abcde");
  EXPECT_EQ(wherex, 15);
  // An empty string writes nothing; fillscreenline with count <= 0 neither.
  fwrt(1, 3, "");
  fillscreenline(1, 3, '#', 0);
  fillscreenline(1, 3, '#', -4);
  EXPECT_EQ(row(3), std::string(80, ' '));
  fillscreenline(5, 3, '\xC4', 3);
  EXPECT_EQ(row(3).substr(0, 16), "    ───   ");
  char c;
  std::uint16_t attr;
  textattr = 0x1F;
  fwrt(40, 10, "A");
  getscreenchar(40, 10, c, attr);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(attr, 0x1F);
}

TEST_F(ScreenOutput, WrapAtTheWidthAndNothingOutsideThePage)
{
  fwrt(screenwidth - 1, 7, "xyz");
  EXPECT_EQ(row(7).substr(78, 2), "xy");
  EXPECT_EQ(row(8).substr(0, 1), "z");
  // The last cells of the page take what fits; the rest is dropped.
  wrt(79, 25, "12345");
  EXPECT_EQ(row(25).substr(78, 2), "12");
  EXPECT_EQ(wherex, 84);
  wrt(1, 26, "beyond");
  fwrt(0, 0, "ab");  // (0, 0) lies two cells before the page: nothing shows
  fwrt(-1000, -1000, "ab");
  EXPECT_EQ(row(1), std::string(80, ' '));
}

TEST_F(ScreenOutput, Clearing)
{
  textattr = 0x1E;
  fillscreenline(1, 4, 'x', 80);
  gotoxy(1, 4);
  textattr = 0x07;
  clreol();
  EXPECT_EQ(row(4), std::string(79, ' ') + "x") << "clreol keeps the last column";
  EXPECT_EQ(pagecell(1, 4).attr, 0x07);
  EXPECT_EQ(pagecell(80, 4).attr, 0x1E);
  fillscreenline(1, 6, 'y', 80);
  gotoxy(80, 6);
  clreol();
  EXPECT_EQ(row(6), std::string(80, 'y')) << "in the last column clreol writes nothing";
  gotoxy(75, 6);
  clreol();
  EXPECT_EQ(row(6), std::string(74, 'y') + "     y");

  textattr = 0x4F;
  clwin(3, 5, 2, 3);
  for (int y = 1; y <= 4; ++y)
    for (int x = 2; x <= 6; ++x)
      EXPECT_EQ(pagecell(x, y).attr == 0x4F, x >= 3 && x <= 5 && y >= 2 && y <= 3) << x << "," << y;

  textattr = 0x17;
  gotoxy(40, 12);
  clrscr();
  std::string blankrow;
  for (int i = 0; i < 80; ++i) blankrow += "17";
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(row(y), std::string(80, ' ')) << y;
    EXPECT_EQ(pageattrs(y), blankrow) << y;
  }
  EXPECT_EQ(wherex, 1);
  EXPECT_EQ(wherey, 1);
}

TEST_F(ScreenOutput, Attributes)
{
  struct {
    const char* what;
    std::uint8_t before;
    bool fore;
    std::uint8_t color, after;
  } const table[] = {
      {"textcolor 14 on $1F", 0x1F, true, 14, 0x1E},
      {"textbackground 4 on $1E", 0x1E, false, 4, 0x4E},
      {"textcolor $8E keeps the background, sets blink", 0x1F, true, 0x8E, 0x9E},
      {"textcolor drops bits 4-6 of the colour", 0x20, true, 0x7F, 0x2F},
      {"textbackground keeps blink, takes 3 bits", 0x9E, false, 0x0C, 0xCE},
  };
  for (const auto& t : table) {
    textattr = t.before;
    if (t.fore) textcolor(t.color);
    else textbackground(t.color);
    EXPECT_EQ(textattr, t.after) << t.what;
  }
}

TEST_F(ScreenOutput, RectanglesReadAndWrittenBack)
{
  textattr = 0x1E;
  fwrt(5, 3, "Hello");
  textattr = 0x70;
  fwrt(10, 3, "World");
  textattr = 0x4F;
  fwrt(5, 4, "\x1b\x9b\xC9\xCD");
  std::vector<std::uint8_t> buf;
  readscreenrect(5, 14, 3, 4, buf);
  ASSERT_EQ(buf.size(), 10u * 2 * 2);
  EXPECT_EQ(buf[0], 'H');
  EXPECT_EQ(buf[1], 0x1E);
  EXPECT_EQ(buf[20], 0x1B);
  EXPECT_EQ(buf[21], 0x4F);
  const std::string before = pagedump();
  std::string attrsbefore;
  for (int y = 1; y <= 25; ++y) attrsbefore += pageattrs(y);
  textattr = 0x07;
  clrscr();
  writescreenrect(5, 14, 3, 4, buf);
  EXPECT_EQ(pagedump(), before);
  std::string attrsafter;
  for (int y = 1; y <= 25; ++y) attrsafter += pageattrs(y);
  EXPECT_EQ(attrsafter, attrsbefore);
  EXPECT_EQ(textattr, 0x07) << "the last run: the blanks after the box characters";
  textattr = 0x30;
  writescreenrect(5, 9, 3, 3, buf);
  EXPECT_EQ(textattr, 0x1E) << "one run, its attribute";

  // With a UTF-8 logical charset the characters go back unconverted.
  setlogicaloutputcharset(csUTF8);
  writescreenrect(5, 14, 3, 4, buf);
  EXPECT_EQ(pagedump(), before);
  setlogicaloutputcharset(csCP437);

  // Moved elsewhere; a short buffer fills only the cells it holds.
  writescreenrect(30, 39, 10, 11, std::vector<std::uint8_t>(buf.begin(), buf.begin() + 6));
  EXPECT_EQ(row(10).substr(29, 4), "Hel ");
  EXPECT_EQ(textattr, 0x1E);
  // An empty rectangle reads and writes nothing.
  readscreenrect(5, 4, 3, 3, buf);
  EXPECT_TRUE(buf.empty());
}

TEST_F(ScreenOutput, OutputCharset)
{
  // Both code page 437: no converter, text unchanged.
  EXPECT_EQ(getlogicaloutputcharset(), csCP437);
  EXPECT_EQ(getconsoleoutputcharset(), csCP437);
  EXPECT_EQ(sysgetconsolecodepage(), csCP437);
  EXPECT_EQ(wrt_convert("\x84\xC9 x"), "\x84\xC9 x");
  EXPECT_FALSE(outputconverting());
  // UTF-8 text on the code-page-437 console.
  setlogicaloutputcharset(csUTF8);
  EXPECT_EQ(wrt_convert("\xc3\xa4\xe2\x95\x94"), "\x84\xC9");
  EXPECT_TRUE(outputconverting());
  wrt(1, 1, "\xc3\xa4h");
  EXPECT_EQ(row(1).substr(0, 4), "äh ");
  EXPECT_EQ(wherex, 4) << "the cursor moves by the length as given";
  setlogicaloutputcharset(csCP437);
  EXPECT_EQ(wrt_convert("\x84"), "\x84");
  EXPECT_FALSE(outputconverting());

  // UTF-8 on a code page 850 console: a umlaut is one byte of code page 850.
  initcharsetsystem(850);
  EXPECT_EQ(getconsoleoutputcharset(), csCP850);
  setlogicaloutputcharset(csUTF8);
  fwrt(1, 2, "\xc3\xa4");
  EXPECT_EQ(pagecell(1, 2).ch, 0x84);
  EXPECT_EQ(pagecell(2, 2).ch, ' ');
  // The console's charset stays as it was found.
  setconsoleoutputcharset(csCP1252);
  EXPECT_EQ(getconsoleoutputcharset(), csCP850);
  // Code page 437 text on it: through UTF-8 to code page 850.
  setlogicaloutputcharset(csCP437);
  EXPECT_EQ(wrt_convert("\xE1"), "\xE1");  // sharp s is 0xE1 in both
  EXPECT_EQ(wrt_convert("\x9B"), "\xBD");  // the cent sign moved
  exitcharsetsystem();
  EXPECT_FALSE(outputconverting());
}

TEST(ScreenCharsets, CodePages)
{
  struct {
    int cp;
    TMIMECharsets cs;
  } const table[] = {
      {437, csCP437},     {850, csCP850},       {857, csCP857},       {858, csCP858},
      {866, csCP866},     {1250, csCP1250},     {1251, csCP1251},     {1252, csCP1252},
      {1255, csCP1255},   {28591, csISO8859_1}, {28595, csISO8859_5}, {28599, csISO8859_9},
      {28605, csISO8859_15}, {65000, csUTF7},   {65001, csUTF8},      {852, csUnknown},
      {28600, csUnknown}, {28590, csUnknown},   {0, csUnknown},       {-1, csUnknown},
  };
  for (const auto& t : table) EXPECT_EQ(getcharsetfromcp(t.cp), t.cs) << t.cp;
}

}  // namespace
}  // namespace dunrik
