// The toolkit's boxes, blanking for blind users, the help-page stack, and
// the small choice dialogs: buttons, yes/no questions, the mini menu and
// the date box. Scripted keys in, cells and results out.
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "inout_fixture.h"
#include "english_texts.h"
#include "key_script.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpkeys.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "../deathstyle.h"

namespace dunrik {
namespace {

// Runs the boxes and small dialogs on scripted keys and checks their results together with the
// characters and colours on the page. Keys are pushed into the key buffer ahead of a call, or
// handed to play when the page must be read while a dialog waits. The box stack, the help stack
// and the mask unit are global state, so the fixture resets them before and after a test. The
// loops over scripted keys also clear the key buffer, so that leftover keys cannot answer the next
// dialog.
class Boxes : public test::InoutUi, public test::KeyScript {
 protected:
  // The base fixture starts first here and ends last in TearDown, so the resets in between run
  // while its screen is still there.
  void SetUp() override
  {
    InoutUi::SetUp();
    resetboxes();
    resethelpstack();
    initmaskeunit();
    blind = false;
    auswahlcursor = false;
    install();
    texts = std::make_unique<test::EnglishTexts>();
  }
  void TearDown() override
  {
    texts.reset();
    multi3 = nullptr;
    resetboxes();
    resethelpstack();
    initmaskeunit();
    resetunder("base/upcalls/");
    blind = false;
    InoutUi::TearDown();
  }
  static void keys(const std::vector<taste>& ks)
  {
    for (const auto& k : ks) pushkey(k);
  }
  std::unique_ptr<test::EnglishTexts> texts;
  void fillscreen(char c)
  {
    textattr = 7;
    for (int y = 1; y <= 25; ++y) fillscreenline(1, y, c, 80);
  }
};

// The length is given because the first byte is NUL: built from a plain C string, the key would
// come out empty.
const taste kF5{"\0\x3f", 2};

TEST_F(Boxes, GetposCentres)
{
  // An odd remainder goes to the right and to the top: width 21 leaves 59 columns, 29 on the left
  // and 30 on the right, so x is 30. Height 4 leaves 21 rows, 11 above and 10 below, so y is 12.
  struct Case {
    int w, h, x, y;
  } cases[] = {{20, 5, 31, 11}, {80, 25, 1, 1}, {21, 4, 30, 12}, {6, 3, 38, 12}};
  for (const auto& c : cases) {
    std::int32_t x = 0, y = 0;
    getpos(c.w, c.h, x, y);
    EXPECT_EQ(x, c.x) << c.w;
    EXPECT_EQ(y, c.y) << c.h;
  }
}

TEST_F(Boxes, OpenboxDrawsFrameTitleAndInsideAndClosesBack)
{
  fillscreen('x');
  std::int32_t x = 0, y = 0;
  openbox(20, 5, "Title", x, y, 0x1E, 0x30);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(y, 11);
  // The box covers columns 31 to 50 and rows 11 to 15, so these two cells are its top left and
  // bottom right corners.
  EXPECT_EQ(copychr(31, 11), '\xDA');
  EXPECT_EQ(copychr(50, 15), '\xD9');
  EXPECT_EQ(cells(33, 11, 7), " Title ");
  EXPECT_EQ(attrat(31, 11), 0x1E);
  EXPECT_EQ(attrat(33, 11), 0x1E);
  EXPECT_EQ(cells(32, 12, 18), std::string(18, ' '));
  EXPECT_EQ(attrat(32, 12), 0x30);
  EXPECT_EQ(textattr, 0x30);
  EXPECT_EQ(attrat(51, 12), shadowcol);  // the shadow right of the box
  EXPECT_EQ(wpp(), 1);
  boxes::closebox();
  EXPECT_EQ(wpp(), 0);
  // Reads 21 columns for a box of 20, so the cell beside the frame must hold its 'x' again too.
  EXPECT_EQ(cells(31, 11, 21), std::string(21, 'x'));
}

TEST_F(Boxes, BlindOnBlanksUpToTwentyLevelsAndRestoresEach)
{
  blind = true;
  // Starts out true so that both the clearing by blindon and the return by the last blindoff can
  // be seen.
  m2t = true;
  fillscreen('a');
  blindon(false);
  EXPECT_EQ(copychr(1, 1), 'a');  // the menu bar stays
  EXPECT_EQ(copychr(1, 2), ' ');
  EXPECT_FALSE(m2t);
  for (int i = 2; i <= 20; ++i) {
    // Row 5 gets a different letter per level, 'c' at level 2 up to 'u' at level 20, so a blindoff
    // that brought back the wrong level would show.
    fillscreenline(1, 5, static_cast<char>('a' + i), 80);
    blindon(true);
    EXPECT_EQ(copychr(1, 5), ' ');
  }
  EXPECT_EQ(winstp(), 20);
  fillscreenline(1, 5, '!', 80);
  blindon(true);  // a 21st level does not blank
  EXPECT_EQ(winstp(), 20);
  EXPECT_EQ(copychr(1, 5), '!');
  // The refused 21st call needs no blindoff of its own: these 19 calls and the one after the loop
  // empty the 20 levels.
  for (int i = 20; i >= 2; --i) {
    blindoff();
    EXPECT_EQ(copychr(1, 5), static_cast<char>('a' + i));
  }
  blindoff();
  EXPECT_EQ(copychr(1, 2), 'a');
  EXPECT_EQ(winstp(), 0);
  EXPECT_TRUE(m2t);
  blindoff();  // nothing left: no effect
  EXPECT_EQ(winstp(), 0);
}

TEST_F(Boxes, BlindOffWithoutSettingDoesNothing)
{
  fillscreen('q');
  blindon(true);
  EXPECT_EQ(winstp(), 0);
  EXPECT_EQ(copychr(10, 10), 'q');
}

TEST_F(Boxes, HelpStackPushPopReplace)
{
  EXPECT_EQ(helpstp, 1);
  hlp(7);
  pushhp(89);
  EXPECT_EQ(helppage(), 89);
  // hlp replaces the page on top while pushhp adds one, so 7 stays underneath.
  hlp(90);
  EXPECT_EQ(helppage(), 90);
  {
    HelpPage p(20009);
    EXPECT_EQ(helppage(), 20009);
  }
  pophp();
  // Page 7 comes up after a single pop only if HelpPage took its own page off at the end of its
  // scope; otherwise 90 would be on top.
  EXPECT_EQ(helppage(), 7);
  inithlp = true;
  freehelp();
  EXPECT_FALSE(inithlp);
}

TEST_F(Boxes, HelpStackUnderflowAndOverflowEndTheProgram)
{
  const dunrik::test::DeathStyle style;
  EXPECT_EXIT(pophp(), testing::ExitedWithCode(1), "PopHP: Underflow");
  // The underflow above ended a child process, so the stack here still holds its first entry, and
  // 19 pushes fill it to 20.
  for (int i = 0; i < 19; ++i) pushhp(static_cast<std::uint16_t>(100 + i));
  EXPECT_EQ(helpstp, 20);
  EXPECT_EXIT(pushhp(1), testing::ExitedWithCode(1), "PushHP: Overflow");
}

// --- buttons -----------------------------------------------------------------------

TEST_F(Boxes, ReadbuttonKeys)
{
  // Results count the buttons from 1, and Esc gives 0. In the button text a comma separates, '^'
  // stands before the hot key, and a leading '*' makes the space bar choose instead of moving on.
  // In "space moves on", two spaces lead from button 1 to 3 and Enter returns 3.
  struct Case {
    const char* name;
    std::string buttons;
    int def;
    std::vector<taste> keys;
    int result;
  } cases[] = {
      {"enter takes the default", "^Ja,^Nein", 2, {keycr}, 2},
      {"tab wraps to the first", "^Ja,^Nein", 2, {keytab, keycr}, 1},
      {"hot key chooses at once", "^Ja,^Nein", 2, {"J"}, 1},
      {"hot key in lower case", "^Ja,^Nein", 2, {"j"}, 1},
      {"esc", "^Ja,^Nein", 2, {keyesc}, 0},
      {"left wraps to the last", "^One,^Two,T^hree", 1, {keyleft, keycr}, 3},
      {"ctrl-tab goes back", "^One,^Two,T^hree", 2, {keystab, keycr}, 1},
      {"space moves on", "^One,^Two,T^hree", 1, {" ", " ", keycr}, 3},
      {"space chooses in choosing mode", "*^One,^Two,T^hree", 2, {" "}, 2},
      {"home and end", "^One,^Two,T^hree", 2, {keyend, keyhome, keycr}, 1},
      {"unknown keys do nothing", "^One,^Two", 1, {"x", kF5, keycr}, 1},
      {"hot key inside the text", "^One,^Two,T^hree", 1, {"h"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearkeybuf();
    keys(c.keys);
    taste rk;
    EXPECT_EQ(readbutton(5, 10, 2, c.buttons, c.def, true, rk), c.result);
    EXPECT_TRUE(rk.empty());
    EXPECT_TRUE(forwardkeys.empty());
  }
}

TEST_F(Boxes, ReadbuttonPaintsArrowsAndHotKeys)
{
  BoxColours bc;
  // Three different colours, so that a cell's attribute tells whether it was painted as text, hot
  // key or arrow.
  bc.button = 0x30;
  bc.buttonhigh = 0x3E;
  bc.buttonarr = 0x3F;
  struct Colours : NullUiColours {
    BoxColours set;
    BoxColours boxcolours() override { return set; }
  } colours;
  colours.set = bc;
  ScopedSeam<UiColours> scoped(uicolours, colours);
  taste rk = "!";
  EXPECT_EQ(readbutton(5, 10, 2, "^Ja,^Nein", 2, true, rk), 0);  // paints, does not wait
  // Four cells " Ja ", a gap of 2 and six cells " Nein " make 12; the 13th cell lies beyond the
  // buttons.
  EXPECT_EQ(cells(5, 10, 13), " Ja    Nein  ");
  EXPECT_EQ(attrat(6, 10), 0x3E);
  EXPECT_EQ(attrat(7, 10), 0x30);
  // With "!" still in rk the next call would paint and return at once instead of waiting for
  // Enter.
  rk.clear();
  std::vector<std::string> seen;
  play({keycr}, [&] { seen.push_back(cells(5, 10, 12)); });
  EXPECT_EQ(readbutton(5, 10, 2, "^Ja,^Nein", 2, true, rk), 2);
  ASSERT_FALSE(seen.empty());
  // The arrows take the place of the blanks around the text, so the default button stays in
  // columns 11 to 16 and nothing shifts.
  EXPECT_EQ(seen[0], " Ja   \x10Nein\x11");
  EXPECT_EQ(cells(5, 10, 12), " Ja   \x10Nein\x11");
  EXPECT_EQ(attrat(11, 10), 0x3F);
  EXPECT_EQ(attrat(12, 10), 0x3E);
}

TEST_F(Boxes, ReadbuttonExtraColumnsAndReturnModes)
{
  taste rk = "!";
  // The literal is split because the hex escape would otherwise take the digits 1 and 0 as its
  // own. The number adds ten columns before the first button, which moves it from column 5 to 15.
  readbutton(5, 10, 2, "\xF9" "10^Ok,^Cancel", 1, false, rk);
  EXPECT_EQ(cells(15, 10, 4), " Ok ");
  EXPECT_EQ(cells(5, 10, 10), std::string(10, ' '));
  EXPECT_EQ(cells(19, 10, 10), "   Cancel ");

  // Set to non-zero values so that the zeros expected below must come from the call.
  rbx = 3;
  rby = 4;
  keys({keytab, kF5});
  rk = "*";
  // With "*" in rk, a key that readbutton has no use for ends the call with -2 and is handed back
  // in rk. Tab is still handled inside, so F5 is the key that comes out.
  EXPECT_EQ(readbutton(5, 10, 2, "^Ja,^Nein", 1, true, rk), -2);
  EXPECT_EQ(rk, kF5);
  EXPECT_EQ(rbx, 0);
  EXPECT_EQ(rby, 0);
  EXPECT_TRUE(mauszul);
  EXPECT_TRUE(mauszur);
}

TEST_F(Boxes, ButtonWithoutHotKeyIsFatal)
{
  const dunrik::test::DeathStyle style;
  taste rk;
  EXPECT_EXIT(readbutton(1, 1, 2, "^Ja,Nein", 1, true, rk), testing::ExitedWithCode(1),
              "Button: kein ShortKey!");
}

TEST_F(Boxes, ReadjnAndReadjnesc)
{
  struct Case {
    bool def;
    std::vector<taste> keys;
    bool result, brk;
  } cases[] = {
      {true, {keycr}, true, false},  {false, {keycr}, false, false}, {true, {"n"}, false, false},
      {false, {"y"}, true, false},   {true, {keyesc}, false, true},  {false, {keytab, keycr}, true, false},
  };
  for (const auto& c : cases) {
    clearkeybuf();
    keys(c.keys);
    // Starts as the opposite of the expected value, so a call that leaves brk alone fails.
    bool brk = !c.brk;
    EXPECT_EQ(readjnesc("Delete it", c.def, brk), c.result);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(wpp(), 0);
    clearkeybuf();
    keys(c.keys);
    // readjn answers the same keys alike; on Esc it returns false, and the caller cannot tell that
    // from a No.
    EXPECT_EQ(readjn("Delete it", c.def), c.result);
  }
}

// The question box's layout: the case readjn_dialog (tests/ui/cases).

TEST_F(Boxes, ReaditReportsEsc)
{
  bool brk = false;
  keys({keyesc});
  EXPECT_EQ(readit(40, "Which one?", "^First,^Second", 1, brk), 0);
  EXPECT_TRUE(brk);
  keys({"s"});
  // brk is still true from the Esc before, so this call has to clear it.
  EXPECT_EQ(readit(40, "Which one?", "^First,^Second", 1, brk), 2);
  EXPECT_FALSE(brk);
}

TEST_F(Boxes, MiniselMovesMarksAndChooses)
{
  // Enter or a hot key returns the line's number, Esc the negative number of the line the bar is
  // on: from 2, down and Esc give -3. The bar wraps at both ends, and the space bar does not move
  // it.
  struct Case {
    int start;
    std::vector<taste> keys;
    int result;
  } cases[] = {
      {2, {keycr}, 2},        {2, {keydown, keyesc}, -3}, {1, {keyup, keycr}, 3},
      {3, {keytab, keycr}, 1}, {2, {keyend, keycr}, 3},    {3, {"o"}, 1},
      {-2, {keydown, " ", keyesc}, -3},
  };
  for (const auto& c : cases) {
    clearkeybuf();
    keys(c.keys);
    EXPECT_EQ(minisel(0, 0, "Mode", "^One,^Two,Th^ree", c.start), c.result) << c.start;
    EXPECT_EQ(wpp(), 0);
    EXPECT_EQ(maus_insidedepth(), 0);  // the menu's mouse area is gone with it
  }
}

// The check mark of the mini menu: the cases minisel_checkmark* (tests/ui/cases).

TEST_F(Boxes, EditdateShowsAndReturnsTheDate)
{
  std::string z = "0312241830";
  bool getdate = false, brk = false;
  std::string date, time;
  // Searches whole rows because the box places itself. The text holds year, month, day, hour and
  // minute, two digits each, so 0312241830 must appear as 24.12.03 and 18:30.
  play({keycr, "\n"}, [&] {
    for (int y = 1; y <= 25; ++y) {
      const std::string row = cells(1, y, 80);
      if (row.find("24.12.03") != std::string::npos) date = "24.12.03";
      if (row.find("18:30") != std::string::npos) time = "18:30";
    }
  });
  editdate(0, 0, "Date", z, getdate, brk);
  EXPECT_FALSE(brk);
  EXPECT_EQ(z, "0312241830");
  EXPECT_EQ(date, "24.12.03");
  EXPECT_EQ(time, "18:30");
  EXPECT_EQ(wpp(), 0);

  z = "031224    ";  // a time left blank is midnight
  play({"\n"}, {});
  editdate(0, 0, "Date", z, getdate, brk);
  EXPECT_FALSE(brk);
  EXPECT_EQ(z, "0312240000");

  play({keyesc}, {});
  // Set to true beforehand to show that Esc leaves getdate as well as the date untouched.
  getdate = true;
  editdate(0, 0, "Date", z, getdate, brk);
  EXPECT_TRUE(brk);
  EXPECT_EQ(z, "0312240000");
  EXPECT_TRUE(getdate);
}

}  // namespace
}  // namespace dunrik
