// The information, about, beta and welcome boxes on the headless screen:
// where their texts and buttons stand, the highlighting of "*" segments,
// the about dialog's widening for a long version text, and the beta
// notice's answer.
#include "app/infoboxes.h"

#include <string>
#include <vector>

#include "../ui/inout_fixture.h"
#include "app/colours.h"
#include "toolkitfakes.h"
#include "app/startpassword.h"
#include "app/startup.h"
#include "base/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"
#include "ui/keyhelp.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// Shows each box with its window and button hooks replaced, then reads the texts back from the
// screen page. The box hooks put every box at column 3, row 2 and record its size, so an expected
// position is that origin plus the offset in the box, as in 3 + 12. The button hook records its
// arguments and returns answer, which lets a box finish without keys. The last test puts its own
// checks into the button and wait hooks, because they run while the box is still up.
class InfoBoxes : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    resetunder("base/upcalls/");
    resetstartup();
    resetunder("app/toolkit/");
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    defaultcolors();
    fakescreen().msgbox_ = [this](int w, int h, const std::string&, int& x, int& y) {
      x = 3, y = 2;
      opened.push_back({w, h});
    };
    fakeappdialogs().diabox_ = [this](int w, int h, const std::string&, int& x, int& y) {
      x = 3, y = 2;
      opened.push_back({w, h});
    };
    fakescreen().closebox_ = [this] { ++closed; };
    fakeappdialogs().readbutton_ = [this](int x, int y, const std::string& b, int def, int page) {
      buttons.push_back({x, y, b, def});
      help.push_back(page);
      return answer;
    };
    fakeappdialogs().wait_ = [this] { ++waits; };
  }
  void TearDown() override
  {
    closeresource();
    resetunder("base/upcalls/");
    resetstartup();
    resetunder("app/toolkit/");
    resetcolours();
    // betamessage can set this global, and later tests must not start with it set.
    quit = false;
    InoutUi::TearDown();
  }

  // Reads n characters from one screen row, starting at column x, without their colours.
  static std::string text(int x, int y, int n)
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(pagecell(x + i, y).ch);
    return s;
  }

  struct Size {
    int w, h;
  };
  struct Button {
    int x, y;
    std::string buttons;
    // The default button. The help page of the same call goes into help instead.
    int def;
  };
  std::vector<Size> opened;
  std::vector<Button> buttons;
  std::vector<int> help;
  // answer is the button number that the hook returns, 1 unless a test changes it.
  int closed = 0, waits = 0, answer = 1;
};

TEST_F(InfoBoxes, StarsSwitchTheHighlight)
{
  // A star takes up no cell: "one" fills columns 5 to 7, "two" 8 to 10 in the second colour, and
  // "three" starts at 11 in the first again.
  writestarred(5, 10, "one*two*three", 0x07, 0x0e);
  EXPECT_EQ(text(5, 10, 11), "onetwothree");
  EXPECT_EQ(pagecell(5, 10).attr, 0x07);
  EXPECT_EQ(pagecell(8, 10).attr, 0x0e);
  EXPECT_EQ(pagecell(10, 10).attr, 0x0e);
  EXPECT_EQ(pagecell(11, 10).attr, 0x07);
  // An unclosed star highlights to the end.
  writestarred(5, 11, "a*b", 0x07, 0x0e);
  EXPECT_EQ(text(5, 11, 2), "ab");
  EXPECT_EQ(pagecell(6, 11).attr, 0x0e);
}

TEST_F(InfoBoxes, AboutLayout)
{
  // Up to 28 characters the width stays 34. Beyond that it grows in steps of 2, and shift by 1 for
  // each step, so 29 and 30 give 36 and 31 gives 38. vcol centres the text, rounding down: (34 -
  // 21) / 2 = 6.
  struct Case {
    int len, width, shift, vcol;
  };
  const Case cases[] = {
      {20, 34, 0, 7}, {21, 34, 0, 6}, {27, 34, 0, 3}, {28, 34, 0, 3},
      {29, 36, 1, 3}, {30, 36, 1, 3}, {31, 38, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    const AboutLayout l = aboutlayout(std::string(static_cast<size_t>(c.len), 'v'));
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.shift, c.shift);
    EXPECT_EQ(l.vcol, c.vcol);
  }
}

TEST_F(InfoBoxes, AboutDialog)
{
  showaboutdialog();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].w, 34);
  EXPECT_EQ(opened[0].h, 18);
  const std::string v = "Tamrix " + verstr + " beta";
  // The column comes from aboutlayout, so the check follows the version text. The width of 34
  // above still requires that text to have at most 28 characters.
  const int vcol = aboutlayout(v).vcol;
  EXPECT_EQ(text(3 + vcol, 2 + 5, static_cast<int>(v.size())), v);
  EXPECT_EQ(pagecell(3 + vcol, 7).attr, col.colmboxhigh);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].x, 3 + 12);
  EXPECT_EQ(buttons[0].y, 2 + 15);
  EXPECT_EQ(buttons[0].buttons, "*   ^OK   ");
  EXPECT_EQ(closed, 1);

  // A long version moves logo and button.
  verstr = "12345.67890123456";
  // Cleared so that index 0 below means the second box.
  buttons.clear();
  opened.clear();
  showaboutdialog();
  const AboutLayout l = aboutlayout("Tamrix " + verstr + " beta");
  EXPECT_EQ(opened[0].w, l.width);
  EXPECT_EQ(buttons[0].x, 3 + 12 + l.shift);
}

TEST_F(InfoBoxes, InformationBox)
{
  // Entry 0 of the resource holds the number of text lines, and the box height and button row
  // follow from it. The test therefore still holds when lines are added to the resource.
  const int n = static_cast<int>(ival(getres2(520, 0)));
  tamrixinfo();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].w, 70);
  EXPECT_EQ(opened[0].h, n + 8);
  // Line 1 at row 4 + 1, stars dropped.
  std::string line1 = getres2(520, 1);
  std::string plain;
  for (char c : line1)
    if (c != '*') plain += c;
  // The expected text has lost its stars, because the box uses them to switch colours and does not
  // print them.
  EXPECT_EQ(text(3 + 3, 2 + 5, static_cast<int>(plain.size())), plain);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].x, 3 + 3);
  EXPECT_EQ(buttons[0].y, 2 + n + 6);
  EXPECT_EQ(buttons[0].buttons, "*" + getres2(520, 30));
  EXPECT_EQ(help, (std::vector<int>{1550}));
  EXPECT_EQ(closed, 1);
}

TEST_F(InfoBoxes, BetaNoticeAnswer)
{
  const int n = static_cast<int>(ival(getres2(530, 0)));
  struct Case {
    int answer;
    bool quit;
  };
  // Button 1 alone lets the program go on; button 2 and 0, which is Escape, both set quit.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{0, true}}) {
    SCOPED_TRACE(c.answer);
    answer = c.answer;
    buttons.clear();
    // Reset for every case, or a true left by the case before would hide a missing change.
    quit = false;
    betamessage();
    EXPECT_EQ(quit, c.quit);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].x, 3 + 45);
    EXPECT_EQ(buttons[0].y, 2 + n + 5);
    EXPECT_EQ(buttons[0].def, 1);
    EXPECT_EQ(opened.back().w, 73);
    EXPECT_EQ(opened.back().h, n + 7);
  }
}

TEST_F(InfoBoxes, WelcomeBox)
{
  // Here the number of lines comes from res2anz, not from an entry 0 as in the two boxes above.
  const int n = res2anz(511);
  dw32welcome();
  EXPECT_EQ(opened.back().w, 62);
  EXPECT_EQ(opened.back().h, n + 6);
  // The two reps calls fill the placeholders in turn, first the name and then the version, so
  // their order matters.
  const std::string head = reps(reps(getres2(511, 1), "Tamrix"), verstr + " beta");
  EXPECT_EQ(text(3 + 3, 2 + 2, static_cast<int>(head.size())), head);
  // The box covers rows 2 to n + 7, so this prompt stands in the last row above the lower border.
  EXPECT_EQ(text(3 + 3, 2 + n + 4, static_cast<int>(getres(12).size())), getres(12));
  // This box waits for a key through the wait hook and shows no buttons.
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(closed, 1);
}

// Every box that shows texts keeps them inside its frame, in both
// languages: while the box waits, nothing outside its inside has changed
// (the test's box hooks open no window, so the screen around is a marker).
TEST_F(InfoBoxes, EveryBoxTextFitsItsBox)
{
  struct Box {
    const char* name;
    void (*show)();
  };
  const Box boxes[] = {
      {"information", tamrixinfo},  {"about", showaboutdialog}, {"beta notice", betamessage},
      {"welcome", dw32welcome},     {"passwords", editpassword},
  };
  std::vector<std::string> overruns;
  const auto check = [&](const char* box) {
    ASSERT_FALSE(opened.empty());
    const Size b = opened.back();
    // The box stands at (3, 2); its inside from column 4 to 3 + w - 2.
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        // The frame itself counts as outside. A box 34 wide and 18 high may write to columns 4 to
        // 35 and rows 3 to 18.
        const bool inside = x >= 4 && x <= 3 + b.w - 2 && y >= 3 && y <= 2 + b.h - 2;
        // The screen was filled with '#' before the box was shown, so any other character out here
        // was written by the box.
        if (!inside && pagecell(x, y).ch != '#')
          overruns.push_back(std::string(box) + ": (" + std::to_string(x) + ", " + std::to_string(y) + ")");
      }
  };
  // The hooks are called from inside show and are not told which box is up, so the loop leaves the
  // name here.
  const char* current = "";
  fakeappdialogs().readbutton_ = [&](int, int, const std::string&, int, int) {
    check(current);
    return 1;
  };
  fakeappdialogs().wait_ = [&] { check(current); };
  // Reports a break at once, so a box that asks through this hook does not wait for input.
  fakeappdialogs().readit_ = [](int, const std::string&, const std::string&, int, bool& brk) {
    brk = true;
    return 0;
  };
  for (const std::string& res : {std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES", std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES"}) {
    closeresource();
    openresource(res);
    for (const Box& box : boxes) {
      // Filled afresh for each box, because nothing removes the texts of the one before.
      for (int y = 1; y <= 25; ++y) fwrt(1, y, std::string(80, '#'));
      opened.clear();
      current = box.name;
      box.show();
    }
  }
  // The message is built after a failure only, so front() is never called on an empty list.
  EXPECT_TRUE(overruns.empty()) << overruns.front() << " and " << overruns.size() - 1 << " more";
  menurestart = false;
}

}  // namespace
}  // namespace dunrik
