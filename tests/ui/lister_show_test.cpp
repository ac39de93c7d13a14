// The viewer's loop, headless: scripted keys in, screen cells and the
// lister's result out. Paging at the end of a text, the start position,
// marking with Space, the block keys and Ctrl-A with the count in the
// status line, searching with overlapping and off-page hits, horizontal
// shifting, line colours, Enter with and without ENDONCR, the empty list.
#include "ui/lister_show.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/numfmt.h"
#include "base/resource.h"
#include "inout_fixture.h"
#include "ui/lister.h"
#include "ui/mouse.h"
#include "ui/relayout.h"
#include "ui/windows.h"

namespace dunrik {
namespace {

const taste kF7{"\0\x41", 2};
const taste kF8{"\0\x42", 2};
const taste kCtrlA{"\x01", 1};
const taste kCtrlR{"\x12", 1};

class ListerShow : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    initlisterunit();
    listcolors = listcol{0x17, 0x30, 0x02, 0x32, 0x71, 0x03, 0x05, 0, 0, 0x0e};
    if (resisopen()) closeresource();  // a test before may have left German open
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
  }
  void TearDown() override
  {
    initlisterunit();
    InoutUi::TearDown();
  }

  // Pushes the keys and Esc (unless the keys end the viewer themselves)
  // and runs the viewer.
  static bool run(TLister& li, const std::vector<taste>& keys, bool addesc = true)
  {
    for (const taste& k : keys) pushkey(k);
    if (addesc) pushkey(keyesc);
    return li.show();
  }
  static void fill(TLister& li, int n, const std::string& stem = "line ")
  {
    for (int i = 0; i < n; ++i) li.addline(stem + std::to_string(i));
  }
};

std::vector<taste> typed(const std::string& s)
{
  std::vector<taste> v;
  for (char c : s) v.emplace_back(1, c);
  return v;
}

// The status line's fixed part for offset 1, no indicators.
std::string status(int top, int count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5d%6d", top, count);
  return std::string(buf) + std::string(8, ' ') + "   ";
}

TEST_F(ListerShow, PagingAndShifting)
{
  struct Case {
    const char* what;
    int start;
    std::vector<taste> keys;
    std::string firstrow;  // the text in the first list row
    std::string offset;    // the status line's offset piece
  } const cases[] = {
      {"down at the last page moves by one", 79, {keydown}, "line 80", "        "},
      {"page down at top 79 does nothing", 79, {keypgdn}, "line 79", "        "},
      {"end at top 79 does nothing", 79, {keyend}, "line 79", "        "},
      {"end from the top shows the last page", 0, {keyend}, "line 80", "        "},
      {"down twice at the last page stops", 79, {keydown, keydown}, "line 80", "        "},
      {"page up and home", 79, {keypgup, keyup, keyhome}, "line 0", "        "},
      {"left at offset 1 stays", 0, {keyleft}, "line 0", "        "},
      {"right once", 0, {keyrght}, "", "  +10   "},
      {"right 18 times reaches 181", 0, std::vector<taste>(18, keyrght), "", " +180   "},
      {"right 19 times stops at 181", 0, std::vector<taste>(19, keyrght), "", " +180   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLister li(1, 40, 1, 21, 1, "/F1/");
    fill(li, 100);
    li.fstartpos = c.start;
    EXPECT_TRUE(run(li, c.keys));
    EXPECT_EQ(li.fselline, -1);
    if (!c.firstrow.empty()) {
      EXPECT_EQ(cells(1, 2, 8), forms(c.firstrow, 8));
    }
    EXPECT_EQ(cells(12, 1, static_cast<int>(c.offset.size())), c.offset);
  }
  // Status: the top line and the count, right-aligned.
  TLister li(1, 40, 1, 21, 1, "/F1/");
  fill(li, 100);
  li.fstartpos = 79;
  run(li, {keydown});
  EXPECT_EQ(cells(1, 1, 31), status(81, 100) + " F1-Hilfe");
  // Shifted by 10: the text from its 11th character.
  TLister wide(1, 40, 1, 21, 1, "");
  wide.addline("0123456789abcdefghij");
  run(wide, {keyrght});
  EXPECT_EQ(cells(1, 2, 11), "abcdefghij ");
}

TEST_F(ListerShow, StartPositionAndBar)
{
  {
    TLister li(1, 40, 1, 26, 1, "");  // 25 lines a page
    fill(li, 100);
    li.fstartpos = 30;
    run(li, {});
    EXPECT_EQ(cells(1, 2, 7), "line 30");
  }
  {
    TLister li(1, 40, 1, 26, 1, "/SB/");
    fill(li, 100);
    li.fstartpos = 10;
    EXPECT_FALSE(run(li, {keycr}, false));
    EXPECT_EQ(cells(1, 2, 7), "line 0 ");
    EXPECT_EQ(attrat(1, 12), 0x30);  // the bar on line 10
    EXPECT_EQ(attrat(1, 11), 0x17);
    EXPECT_EQ(li.fselline, 10);
    EXPECT_EQ(li.getselection(), "line 10");
  }
  {
    // The bar pulls the page along; page down with a bar moves both.
    TLister li(1, 40, 1, 21, 1, "/SB/");
    fill(li, 100);
    EXPECT_FALSE(run(li, {keypgdn, keydown, keycr}, false));
    EXPECT_EQ(li.fselline, 21);
    EXPECT_EQ(cells(1, 2, 7), "line 20");
  }
}

TEST_F(ListerShow, MarkingAndBlocks)
{
  {
    // Space on a line the mark hook refuses: no mark, the bar stays.
    TLister li(1, 40, 1, 21, 1, "/SB/M/");
    fill(li, 12);
    li.FOnTestMark = [](const std::string&, bool) { return false; };
    EXPECT_FALSE(run(li, {" ", keycr}, false));
    EXPECT_EQ(li.fselline, 0);
    EXPECT_EQ(li.fselcount, 0);
  }
  {
    // Space marks and moves down.
    TLister li(1, 40, 1, 21, 1, "/SB/M/");
    fill(li, 12);
    EXPECT_FALSE(run(li, {" ", " ", keycr}, false));
    EXPECT_EQ(li.fselline, 2);
    EXPECT_EQ(li.fselcount, 2);
    EXPECT_TRUE(li.getmarked(0) && li.getmarked(1) && !li.getmarked(2));
    EXPECT_EQ(attrat(1, 2), 0x02);  // a marked line
  }
  struct Case {
    const char* what;
    std::vector<taste> keys;
    int marked;
    std::string tail;  // the status line after the indicators
  } const cases[] = {
      {"Ctrl-A marks all", {kCtrlA}, 12, "  [12] "},
      {"F7 and F8 on one line", {keydown, kF7, kF8}, 1, "  [1]  "},
      {"F8 then F7 below the end", {keydown, keydown, kF8, keydown, keydown, kF7}, 0, " F1-Hilfe"},
      {"F7 alone", {keydown, kF7}, 0, " F1-Hilfe"},
      {"a block of three", {keydown, kF7, keydown, keydown, kF8}, 3, "  [3]  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLister li(1, 40, 1, 21, 1, "/SB/M/F1/");
    fill(li, 12);
    run(li, c.keys);
    EXPECT_EQ(li.fselcount, c.marked);
    EXPECT_EQ(cells(1, 1, 22 + static_cast<int>(c.tail.size())), status(1, 12) + c.tail);
  }
}

TEST_F(ListerShow, Search)
{
  {
    // Overlapping hits: "aa" in "aaaa" first at 1, Tab finds it at 2.
    TLister li(1, 40, 1, 21, 1, "/S/");
    li.addline("xyz");
    li.addline("aaaa");
    auto keys = typed("saa");
    keys.push_back(keycr);
    run(li, keys);
    EXPECT_EQ(li.suchstr, "aa");
    EXPECT_FALSE(li.suchcase);
    EXPECT_EQ(attrat(1, 3), 0x71);
    EXPECT_EQ(attrat(2, 3), 0x71);
    EXPECT_EQ(attrat(3, 3), 0x17);
    run(li, {"/", keycr, keytab});
    EXPECT_EQ(attrat(1, 3), 0x17);
    EXPECT_EQ(attrat(2, 3), 0x71);
    EXPECT_EQ(attrat(3, 3), 0x71);
    EXPECT_EQ(attrat(4, 3), 0x17);
  }
  struct Case {
    const char* what;
    int hitline;
    std::string firstrow;
  } const cases[] = {
      {"six rows below the page: the hit line at the top", 25, "line 25"},
      {"just below the page: scroll by one", 20, "line 1"},
      {"on the page: stays", 7, "line 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLister li(1, 40, 1, 21, 1, "/S/");
    for (int i = 0; i < 100; ++i) li.addline("line " + std::to_string(i) + (i == c.hitline ? " Needle" : ""));
    auto keys = typed("sneedle");
    keys.push_back(keycr);
    keys.push_back("S");
    keys.push_back(keycr);  // the same again, case-sensitive: "needle" is not there
    run(li, keys);
    EXPECT_TRUE(li.suchcase);
    EXPECT_EQ(cells(1, 2, 8), forms(c.firstrow, 8));
    // The notice is still in the last row.
    EXPECT_EQ(cells(1, 21, 40), std::string(15, ' ') + "not found" + std::string(16, ' '));
  }
  {
    // A case-blind hit far right shifts the page to show it.
    TLister li(1, 40, 1, 21, 1, "/S/");
    li.addline(std::string(60, '.') + "END");
    auto keys = typed("send");
    keys.push_back(keycr);
    run(li, keys);
    EXPECT_EQ(cells(12, 1, 8), "  +30   ");
    EXPECT_EQ(cells(31, 2, 3), "END");
    EXPECT_EQ(attrat(31, 2), 0x71);
  }
  {
    // Esc in the prompt: nothing searched.
    TLister li(1, 40, 1, 21, 1, "/S/");
    fill(li, 30);
    run(li, {"s", keyesc});
    EXPECT_EQ(cells(1, 2, 7), "line 0 ");
  }
}

TEST_F(ListerShow, ColoursEnterAndEmpty)
{
  {
    TLister li(1, 40, 1, 21, 1, "/SIG/");
    fill(li, 8);
    li.signaturposition = 6;
    li.FOnColor = [](const std::string&, std::int32_t n) -> std::uint8_t { return n == 3 ? 0xff : n == 4 ? 0x4e : 0; };
    run(li, {});
    EXPECT_EQ(attrat(1, 2), 0x17);  // 0: the text colour
    EXPECT_EQ(attrat(1, 5), 0x11);  // FFh: text in its own background
    EXPECT_EQ(attrat(1, 6), 0x4e);
    EXPECT_EQ(attrat(1, 8), 0x0e);  // a signature line
    EXPECT_EQ(cells(1, 10, 8), std::string(8, ' '));
  }
  {
    int entered = 0;
    TLister li(1, 40, 1, 21, 1, "/CR/");
    fill(li, 5);
    li.FOnEnter = [&](const std::string&) { ++entered; };
    EXPECT_FALSE(run(li, {keycr}, false));
    EXPECT_EQ(entered, 0);
  }
  {
    std::string got;
    TLister li(1, 40, 1, 21, 1, "/SB/");
    fill(li, 5);
    li.FOnEnter = [&](const std::string& s) { got = s; };
    li.FOnKeyPressed = [](TLister&, taste& t) {
      if (t == "x") t = keydown;
    };
    EXPECT_TRUE(run(li, {"x", keycr}));  // Enter runs the event and the viewer stays
    EXPECT_EQ(got, "line 1");
  }
  {
    TLister li(1, 40, 1, 21, 1, "/SB/");
    EXPECT_FALSE(run(li, {keydown, " ", keycr}, false));
    EXPECT_EQ(li.fselline, -1);
    EXPECT_EQ(li.getselection(), "");
    TLister text(1, 40, 1, 21, 1, "");
    EXPECT_TRUE(run(text, {keydown, keycr}));
    EXPECT_EQ(cells(1, 1, 11), "    0     0");
  }
  {
    TLister li(1, 40, 1, 21, 1, "/ROT/");
    li.addline("Hello, World");
    run(li, {kCtrlR});
    EXPECT_EQ(cells(1, 2, 12), "Uryyb, Jbeyq");
    run(li, {kCtrlR, kCtrlR});
    EXPECT_EQ(std::string(li.flines[0]), "Uryyb, Jbeyq");
  }
}

TEST_F(ListerShow, MouseWheelAndRightButton)
{
  TLister li(1, 40, 1, 21, 1, "");
  fill(li, 100);
  listwheelstep = 3;
  pushkey(mauswheeldn);
  pushkey(mauswheeldn);
  pushkey(mausrup);  // the right button leaves
  EXPECT_TRUE(li.show());
  EXPECT_EQ(cells(1, 2, 7), "line 6 ");
}

// A lister in a window as high as the screen allows follows each change of
// the screen's size once it is on top: the window anew at the new height,
// the same first line and the same line selected, no frame of the old size
// left; the screen under it is the one built for the new size.
TEST_F(ListerShow, FollowsTheScreensSize)
{
  dotsunderwindows();
  const auto open = [] { wpush(5, 45, 3, screenlines - 2, ""); };
  open();
  TLister li(6, 44, 4, static_cast<std::uint8_t>(screenlines - 3), 1, "/SB/");
  fill(li, 100);
  li.followscreen(wpop, [&] {
    open();
    li.setsize(6, 44, 4, static_cast<std::uint8_t>(screenlines - 3));
  });
  struct Step {
    int cols, lines;
    std::vector<taste> before;  // keys before the change
    int top, bar;               // the first line shown and the selected one after it
    bool dialog;                // the change comes while a dialog is open over the list
  };
  const std::vector<Step> steps = {
      {132, 43, {keydown, keydown, keydown}, 0, 3, false},
      // 18 lines a page at 80x25: the bar on line 40 pulls the first line to 23.
      {80, 25, std::vector<taste>(37, keydown), 23, 40, false},
      {100, 30, {keyup}, 23, 39, true},
  };
  std::size_t next = 0;
  int phase = 0;  // 1: changed, 2: drawn before the new layout, then checked
  std::vector<std::string> failures;
  li.FOnKeyPressed = [&](TLister&, taste& t) {
    if (t != "r") return;
    if (steps[next].dialog) {
      // Laid out anew once the dialog over it has closed.
      wpush(30, 50, 10, 14, "");
      screen.setdisplaysize(steps[next].cols, steps[next].lines);
      if (relayoutdue()) failures.push_back("the list follows under the dialog");
      wpop();
    } else {
      screen.setdisplaysize(steps[next].cols, steps[next].lines);
    }
    phase = 1;
    t = taste();
  };
  li.FOnShowLines = [&](const std::string&) {
    if (phase == 1) {
      phase = 2;  // the change is seen at the next key
      return;
    }
    if (phase != 2) return;
    phase = 0;
    const Step& st = steps[next];
    const std::string at = std::to_string(st.cols) + "x" + std::to_string(st.lines) + ": ";
    const int bottom = st.lines - 2;
    if (cells(5, bottom, 2) != "\xC0\xC4" || cells(45, bottom, 1) != "\xD9")
      failures.push_back(at + "no bottom frame in row " + std::to_string(bottom));
    if (cells(46, bottom, 1) != "." || cells(5, bottom + 1, 2) != "..")
      failures.push_back(at + "not the screen under the window beside and below it");
    if (cells(6, 5, 8) != forms("line " + std::to_string(st.top), 8))
      failures.push_back(at + "the first line is " + cells(6, 5, 8));
    if (attrat(6, 5 + st.bar - st.top) != 0x30) failures.push_back(at + "the bar is not on line " + std::to_string(st.bar));
    for (int y = 6; y < bottom; ++y)
      if (cells(5, y, 1) != "\xB3" || cells(45, y, 1) != "\xB3") failures.push_back(at + "row " + std::to_string(y) + " is not inside the frame");
    if (++next < steps.size()) {
      for (const taste& k : steps[next].before) pushkey(k);
      pushkey("r");
    } else {
      pushkey(keyesc);
    }
  };
  for (const taste& k : steps[0].before) pushkey(k);
  pushkey("r");
  EXPECT_TRUE(li.show());
  EXPECT_EQ(next, steps.size());
  for (const std::string& f : failures) ADD_FAILURE() << f;
  wpop();
  EXPECT_EQ(wpp(), 0);
  EXPECT_EQ(cells(1, 10, 60), std::string(60, '.')) << "the window's place shows the screen under it";
}

}  // namespace
}  // namespace dunrik
