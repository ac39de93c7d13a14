// The application screen: the main layout at its rows and columns on 80 × 25
// and larger screens, the own address in the separator, the closing lines,
// the saved screen, the console line input and the break test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ui/inout_fixture.h"
#include "app/boxes.h"
#include "app/appscreen.h"
#include "app/colours.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "ui/boxes.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/relayout.h"
#include "appscreenfake.h"

namespace dunrik {
namespace {

class AppScreen : public test::InoutUi {
 protected:
  test::AppScreenFake appscreenhooks;
  void SetUp() override
  {
    InoutUi::SetUp();
    savedlist = listcolors;
    resetsettings();
    resetmenus();
    resetcolours();
    resetappscreen();
    resetunder("base/upcalls/");
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
    for (int i = 0; i <= 42; ++i) menu[i] = getres2(10, i);
    freeres();
    defaultcolors();
    setcolors();
    appscreenhooks.install();
    appscreenhooks.dispfunctionkeys = [this](bool b) { keybar.push_back(b); };
  }
  void TearDown() override
  {
    closeresource();
    screenresizehook = nullptr;
    listcolors = savedlist;
    initmaskeunit();
    resetsettings();
    resetmenus();
    resetcolours();
    resetappscreen();
    resetunder("base/upcalls/");
    InoutUi::TearDown();
  }
  // Row y as code page 437 bytes, and its attributes.
  static std::string row(int y)
  {
    std::string s;
    for (int x = 1; x <= pagecols(); ++x) s += static_cast<char>(pagecell(x, y).ch);
    return s;
  }
  static std::vector<int> attrs(int y, int from, int to)
  {
    std::vector<int> a;
    for (int x = from; x <= to; ++x) a.push_back(pagecell(x, y).attr);
    return a;
  }
  std::vector<bool> keybar;
  listcol savedlist;
};

TEST_F(AppScreen, MainLayoutAt80x25And100x40)
{
  struct Case {
    int cols, lines;
  };
  for (const Case c : {Case{80, 25}, Case{100, 40}}) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.lines));
    screen.setdisplaysize(c.cols, c.lines);
    screenwidth = c.cols;
    screenlines = c.lines;
    keybar.clear();
    showscreen();
    EXPECT_EQ(pagecols(), c.cols);
    EXPECT_EQ(pagelines(), c.lines);
    EXPECT_EQ(fnkeylines, 1);
    EXPECT_EQ(gl, c.lines - 5);
    // Row 1: the bar on blanks in the first menu colour, the clock at
    // column 74 + (width - 80).
    EXPECT_EQ(pagecell(1, 1).attr, 0x70);
    EXPECT_EQ(row(1).substr(1, 9), " Dunrik  ");
    EXPECT_EQ(pagecell(3, 1).attr, 0x74);  // hot letter D
    const int clock = 74 + c.cols - 80;
    EXPECT_EQ(row(1).substr(clock - 1, 3), " 12");  // the colon flashes
    EXPECT_EQ(row(1).substr(clock + 3, 3), "00 ");
    EXPECT_EQ(pagecell(clock + 1, 1).attr, 0x70);
    EXPECT_LT(mainrange[main_n].last, clock);
    // Row 2 free, row 3 the upper separator, the list area blank.
    EXPECT_EQ(row(2), std::string(c.cols, ' '));
    EXPECT_EQ(row(3), std::string(c.cols, '\xdf'));
    EXPECT_EQ(attrs(3, 1, c.cols), std::vector<int>(c.cols, 0x04));
    for (int y = 4; y <= c.lines - 2; ++y) EXPECT_EQ(row(y), std::string(c.cols, ' ')) << y;
    // The lower separator above the one function-key line.
    EXPECT_EQ(row(c.lines - 1), std::string(c.cols, '\xdc'));
    EXPECT_EQ(attrs(c.lines - 1, 1, c.cols), std::vector<int>(c.cols, 0x04));
    EXPECT_EQ(keybar, std::vector<bool>{false});
    EXPECT_EQ(wherex, 1);
    EXPECT_EQ(wherey, 4);
    EXPECT_TRUE(backintensity());
    // The screen-lines menu stands on the size in use.
    EXPECT_EQ(menupos[11], c.lines == 25 ? 1 : 7);
  }
}

TEST_F(AppScreen, ColoursComeFromTheColourSet)
{
  col.coltline = 0x1c;
  col.colmenu[0] = 0x20;
  col.colmenuhigh[0] = 0x2e;
  setcolors();
  showscreen();
  EXPECT_EQ(pagecell(40, 3).attr, 0x1c);
  EXPECT_EQ(pagecell(40, 24).attr, 0x1c);
  EXPECT_EQ(pagecell(1, 1).attr, 0x20);
  EXPECT_EQ(pagecell(3, 1).attr, 0x2e);
  EXPECT_EQ(pagecell(76, 1).attr, 0x20);  // the clock on the bar's background
}

TEST_F(AppScreen, LinesAndListHeight)
{
  screenlines = 50;
  lines(3);
  EXPECT_EQ(gl, 43);
  EXPECT_EQ(fnkeylines, 3);
}

TEST_F(AppScreen, OwnAddressInTheSeparator)
{
  struct Case {
    bool show, start, found;
    std::string address, name, want;  // want: the text of row 3 between its separator characters
  };
  const std::string a70(70, 'a');
  const Case cases[] = {
      {true, false, true, "me@point.example", "Pat Doe", " me@point.example (Pat Doe) "},
      {true, false, true, "me@point.example", "", " me@point.example "},
      // 70 + 4 > 73, 70 <= 70: the name is cut to nothing.
      {true, false, true, a70, "Abcd", " " + a70 + " (...) "},
      {true, false, true, std::string(60, 'b'), "A long full name here", " " + std::string(60, 'b') + " (A long ful...) "},
      {true, false, true, std::string(72, 'c'), "Name", " " + std::string(72, 'c') + " "},
      {true, false, false, "x", "y", ""},
      {true, true, true, "x", "y", ""},
      {false, false, true, "x", "y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    dispusername = c.show;
    startup = c.start;
    appscreenhooks.ownaddress = [&](std::string& a, std::string& n) {
      a = c.address;
      n = c.name;
      return c.found;
    };
    showusername();
    const std::string r = row(3);
    if (c.want.empty()) {
      EXPECT_EQ(r, std::string(80, '\xdf'));
    } else {
      // Ends in column 79, one separator character after it.
      const int start = 80 - static_cast<int>(c.want.size());
      EXPECT_EQ(r.substr(start - 1), c.want + "\xdf");
      EXPECT_EQ(r.substr(0, start - 1), std::string(start - 1, '\xdf'));
      EXPECT_EQ(pagecell(start, 3).attr, 0x04);
    }
  }
}

TEST_F(AppScreen, ClosingLines)
{
  deutsch = true;
  exitscreen(1);
  EXPECT_EQ(pagetext(1).substr(0, 12), "Vielen Dank.");
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(row(3).substr(0, 15), getres2(221, 1).substr(0, 15));
  exitscreen(0);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(2).substr(0, 15), getres2(221, 1).substr(0, 15));
  // English: neither German line, only the closing lines.
  closeresource();
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
  deutsch = false;
  exitscreen(2);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(2).substr(0, 17), "Dunrik has ended.");
}

TEST_F(AppScreen, SavedScreenComesBack)
{
  showscreen();
  fwrt(10, 10, "under the program");
  const std::string before = pagedump();
  std::unique_ptr<SavedScreen> p;
  sichern(p);
  ASSERT_TRUE(p);
  clrscr();
  fwrt(1, 5, "the program's output");
  holen(p);
  EXPECT_FALSE(p);
  EXPECT_EQ(pagedump(), before);
  holen(p);  // nothing saved: nothing happens
}

// A change of size without windows builds the screen whole and tells what
// is laid out for the screen's size to follow; a screen saved at the old
// size does not come back over the new one: the screen is built anew.
TEST_F(AppScreen, SavedScreenOfAnotherSizeIsBuiltAnew)
{
  showscreen();
  installappscreenresize();
  fwrt(10, 10, "under the program");
  std::unique_ptr<SavedScreen> p;
  sichern(p);
  const RelayoutWatch sized;
  screen.setdisplaysize(100, 40);
  EXPECT_TRUE(sized.due());
  fwrt(10, 10, "the program's output");
  holen(p);
  EXPECT_FALSE(p);
  EXPECT_EQ(row(10), std::string(100, ' '));
  EXPECT_EQ(row(39), std::string(100, '\xdc'));
  EXPECT_EQ(pagecols(), 100);
}

TEST_F(AppScreen, ConsoleLineInput)
{
  struct Case {
    std::string keys, start, want;
    bool brk;
  };
  const Case cases[] = {
      {"abcdefg\r", "", "abcde", false},     // the sixth character is ignored
      {"ab\b\bxy\r", "", "xy", false},       // Backspace
      {" ab \x1b", "", "ab", true},          // Esc: what was typed, trimmed
      {"\x18", "old", "old", true},          // Ctrl-X
      {"\b\b\b\b\r", "abc", "", false},      // Backspace on an empty text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    gotoxy(5, 10);
    keyboard(c.keys);
    std::string s = c.start;
    bool brk = !c.brk;
    cm_rl(s, 5, true, brk);
    EXPECT_EQ(s, c.want);
    EXPECT_EQ(brk, c.brk);
    EXPECT_TRUE(forwardkeys.empty());
  }
  // The dots stand behind the text.
  gotoxy(5, 12);
  keyboard("ab\r");
  std::string s;
  bool brk;
  cm_rl(s, 5, true, brk);
  EXPECT_EQ(pagetext(12).substr(4, 5), "ab...");
}

TEST_F(AppScreen, BreakTestAsksBeforeItStops)
{
  std::vector<std::string> log;
  bool answer = true;
  appscreenhooks.pushhp = [&](int page) { log.push_back("push " + std::to_string(page)); };
  appscreenhooks.pophp = [&] { log.push_back("pop"); };
  appscreenhooks.readjn = [&](const std::string& text, bool yes) {
    log.push_back(std::string("ask ") + (yes ? "J" : "N") + (text == getres(160) ? " 160" : " ?"));
    return answer;
  };
  bool brk = true;
  testbrkconfirm(brk);  // already set: nothing asked
  EXPECT_TRUE(brk);
  EXPECT_TRUE(log.empty());
  brk = false;
  testbrkconfirm(brk);  // no key: no break
  EXPECT_FALSE(brk);
  screen.pushinput("\x1b");
  testbrkconfirm(brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(log, (std::vector<std::string>{"push 1504", "ask J 160", "pop"}));
  answer = false;
  brk = false;
  screen.pushinput("\x1b");
  testbrkconfirm(brk);
  EXPECT_FALSE(brk);
}

// The break test of the lower layers' long operations (joining, bulk
// actions, searches) is the program's: Escape asks whether to stop.
TEST_F(AppScreen, LowerLayersBreakTestAsksBeforeItStops)
{
  installappboxes();
  std::vector<std::string> log;
  appscreenhooks.pushhp = [&](int page) { log.push_back("push " + std::to_string(page)); };
  appscreenhooks.pophp = [&] { log.push_back("pop"); };
  appscreenhooks.readjn = [&](const std::string& text, bool) {
    log.push_back(text == getres(160) ? "ask 160" : "ask ?");
    return true;
  };
  bool brk = false;
  screen.pushinput("\x1b");
  dw_testbrk(brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(log, (std::vector<std::string>{"push 1504", "ask 160", "pop"}));
  resetunder("base/upcalls/");
}

TEST_F(AppScreen, MouseAroundProgramsAndEmulation)
{
  _maus = true;
  dw_maus_an(620, 28);
  EXPECT_TRUE(dw_mausshown());
  dw_maus_aus();
  EXPECT_FALSE(dw_mausshown());
  _maus = false;
  dw_maus_an(1, 1);
  EXPECT_FALSE(dw_mausshown());
  struct Case {
    bool par, maus, emu;
  };
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    parmaus = c.par;
    _maus = c.maus;
    setmausemu();
    EXPECT_EQ(iomaus, c.emu);
  }
}

TEST_F(AppScreen, ResizeBuildsTheScreenAnew)
{
  showscreen();
  installappscreenresize();
  screen.setdisplaysize(100, 40);
  EXPECT_EQ(screenwidth, 100);
  EXPECT_EQ(screenlines, 40);
  EXPECT_EQ(gl, 35);
  EXPECT_EQ(row(39), std::string(100, '\xdc'));
  EXPECT_EQ(row(1).substr(93, 3), " 12");
  // Changes with windows open: the next test.
  wpush(10, 30, 5, 10, "");
  screen.setdisplaysize(90, 30);
  EXPECT_EQ(screenwidth, 90);
  EXPECT_EQ(screenlines, 30);
  EXPECT_EQ(pagecols(), 90);
  EXPECT_EQ(row(29), std::string(90, '\xdc'));
  wpop();
  EXPECT_EQ(pagecols(), 90);
  // Smaller than 80 × 25: the screen keeps the smallest size.
  screen.setdisplaysize(60, 20);
  EXPECT_EQ(pagecols(), 80);
  EXPECT_EQ(pagelines(), 25);
}

// Growing and shrinking with windows open: the frame under them is drawn at
// the new size at once, a centred dialog is centred anew with the list in
// it, what their code draws afterwards lands in them, a window at a fixed
// place keeps it, and dialogs opened later are laid out for the new size.
TEST_F(AppScreen, ResizeLaysTheOpenWindowsOutAgain)
{
  showscreen();
  installappscreenresize();
  wpush(2, 20, 5, 8, "");
  fwrt(3, 6, "fixed");
  std::int32_t x = 0, y = 0;
  diabox(60, 12, "Servers", x, y);
  ASSERT_EQ(x, 11);
  ASSERT_EQ(y, 8);
  wpush(x + 2, x + 57, y + 2, y + 9, "");
  fwrt(x + 3, y + 3, "first line");
  struct Size {
    int cols, lines;
  };
  for (const Size z : {Size{132, 43}, Size{80, 25}, Size{100, 30}}) {
    SCOPED_TRACE(std::to_string(z.cols) + "x" + std::to_string(z.lines));
    screen.setdisplaysize(z.cols, z.lines);
    ASSERT_EQ(pagecols(), z.cols);
    ASSERT_EQ(pagelines(), z.lines);
    EXPECT_EQ(screenwidth, z.cols);
    EXPECT_EQ(row(3), std::string(z.cols, '\xdf'));
    EXPECT_EQ(row(z.lines - 1), std::string(z.cols, '\xdc'));
    EXPECT_EQ(row(1).substr(74 + z.cols - 80 - 1, 3), " 12");  // the clock at the new width
    EXPECT_EQ(row(6).substr(2, 5), "fixed");
    std::int32_t nx = 0, ny = 0;
    getpos(60, 12, nx, ny);
    EXPECT_EQ(row(ny).substr(nx - 1, 4), "\xda\xc4 S");
    EXPECT_EQ(row(ny + 11).substr(nx - 1, 1), "\xc0");
    EXPECT_EQ(row(ny + 3).substr(nx + 2, 10), "first line");
    // The dialog's code draws with the coordinates it was opened with.
    const std::string line = "line " + std::to_string(z.cols);
    fwrt(x + 3, y + 4, line);
    EXPECT_EQ(row(ny + 4).substr(nx + 2, line.size()), line);
    // A window opened inside the list moves with it.
    wpush(x + 4, x + 20, y + 5, y + 7, "");
    EXPECT_EQ(row(ny + 5).substr(nx + 3, 1), "\xda");
    wpop();
    EXPECT_EQ(row(ny + 5).substr(nx + 3, 1), " ");
  }
  // Opened now: laid out for 100 x 30.
  std::int32_t lx = 0, ly = 0;
  diabox(40, 6, "Later", lx, ly);
  EXPECT_EQ(lx, 31);
  EXPECT_EQ(row(ly).substr(lx - 1, 1), "\xda");
  EXPECT_EQ(row(ly + 5).substr(lx - 1, 40), "\xc0" + std::string(38, '\xc4') + "\xd9");
  for (int i = 0; i < 4; ++i) wpop();
  EXPECT_EQ(wslotsused(), 0);
  EXPECT_EQ(pagecols(), 100);
  for (int y2 = 4; y2 <= 28; ++y2) EXPECT_EQ(row(y2), std::string(100, ' ')) << y2;
}

}  // namespace
}  // namespace dunrik
