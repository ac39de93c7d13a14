// The menu engine: parsing the menu texts, hidden and disabled entries, the
// bar and the pull-downs drawn into the headless screen, and the keys of a
// menu run (scripted keys in, the chosen number and cells out).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/settings.h"
#include "ui/keys.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "inout_fixture.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"
#include "../base/basefakes.h"
#include "menufake.h"

namespace dunrik {
namespace {


class Menus : public test::InoutUi {
 protected:
  test::MenuFake menuhooks;
  void SetUp() override
  {
    InoutUi::SetUp();
    resetmenus();
    resetunder("base/upcalls/");
    resetsettings();
    fakescreen().errsound_ = [this] { ++errsounds; };
    menuhooks.install();
    menuhooks.hlp = [this](int page) { pages.push_back(page); };
    // A menu still waiting when the scripted keys have run out fails the
    // test instead of idling for ever.
    multi3 = [] { throw std::runtime_error("the menu waits for more keys"); };
  }
  void TearDown() override
  {
    resetmenus();
    resetunder("base/upcalls/");
    resetsettings();
    InoutUi::TearDown();
  }

  // A small menu tree: the bar opens menus 10 and 12; menu 10 holds a
  // separator, a keeping entry, a disabled candidate and a sub-menu.
  void smalltree()
  {
    menu[0] = "Haupt,001^Eins\xf9" "10,002^Zwei\xf9" "12,003^Drei\xf9" "12";
    menu[10] = "Eins,0A1^Alpha,0A2^Beta,-,0A3^Gamma,0A4^Untermen\x81\xf9" "14";
    menu[12] = "Zwei,0C1^Xray,0C2^Yankee";
    menu[14] = "Unter,0E1^Oben,0E2^Unten";
  }

  std::vector<mprec> parse(std::uint8_t nr, bool nummern = true)
  {
    menuarray ma(1);
    std::int32_t n = 0;
    splitmenu(nr, ma, n, nummern);
    return std::vector<mprec>(ma.begin() + 1, ma.begin() + 1 + n);
  }

  std::int32_t run(std::uint8_t nr, const std::string& keys, const taste& enter = keyf10, int x = 0, int y = 0)
  {
    keyboard(keys);
    return getmenu(nr, enter, x, y);
  }

  static std::string k(const taste& t) { return t; }

  int errsounds = 0;
  std::vector<int> pages;
};

// Entries as "number:text" (hot key position after a slash, "!" for keep,
// ">n" for a sub-menu, "~" for disabled).
std::string show(const std::vector<mprec>& v)
{
  std::string s;
  for (const mprec& e : v) {
    char num[8];
    std::snprintf(num, sizeof num, "%03X", static_cast<unsigned>(e.mpnr));
    s += std::string(s.empty() ? "" : " ") + num + ":" + e.mstr;
    if (e.hpos) s += "/" + std::to_string(e.hpos) + e.hkey;
    if (e.keep) s += "!";
    if (e.chain) s += ">" + std::to_string(e.chain);
    if (!e.enabled) s += "~";
  }
  return s;
}

TEST_F(Menus, SplitmenuCases)
{
  struct Case {
    std::string text;
    bool nummern;
    std::string want;
  };
  const Case cases[] = {
      // Leading and doubled separators go, and the last one once 0F5h (always
      // hidden) has gone.
      {"Name,-,0A1Eins,-,-,0A2Zwei,-,0F5Drei", true, "0A1:Eins 000:- 0A2:Zwei"},
      // A final "-" is an empty entry with number 0 when numbers are read,
      // else a separator that is dropped.
      {"Name,0A1Eins,-", true, "0A1:Eins 000:"},
      {"Name,Eins,-", false, "000:Eins"},
      // Number, keep mark, hot key.
      {"Name,0a3!Sh^ow", true, "0A3:Show/3O!"},
      // The caret of the next entry does not count for this one.
      {"Name,0A1Eins,0A2^Zwei", true, "0A1:Eins 0A2:Zwei/1Z"},
      // A caret at the end marks no letter.
      {"Name,0A1Eins^", true, "0A1:Eins"},
      // Sub-menus: ".." added in a pull-down unless there; a number that
      // names no menu opens nothing.
      {"Name,0A4^Sub\xf9" "14,0A5Mehr..\xf9" "15,0A6Weg\xf9" "99", true, "0A4:Sub../1S>14 0A5:Mehr..>15 0A6:Weg.."},
      // No hex number: 0, the three characters go all the same.
      {"Name,xyzText,0A1", true, "000:Text 0A1:"},
      // Texts are cut to 30 characters, blanks kept.
      {"Name,0A1 " + std::string(40, 'x'), true, "0A1: " + std::string(29, 'x')},
      // Without numbers every entry is enabled and keeps its digits.
      {"Name,0A1^Eins", false, "000:0A1Eins/4E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    menu[10] = c.text;
    EXPECT_EQ(show(parse(10, c.nummern)), c.want);
  }
  // Disabled items show where numbers are read.
  menu[10] = "Name,0A1^Eins,0A2Zwei";
  menable[10] = 0x0002;
  EXPECT_EQ(show(parse(10)), "0A1:Eins/1E~ 0A2:Zwei");
  EXPECT_EQ(show(parse(10, false)), "000:0A1Eins/4E 000:0A2Zwei");
  // The bar adds no "..".
  menu[0] = "Haupt,001^Eins\xf9" "1";
  EXPECT_EQ(show(parse(0)), "001:Eins/1E>1");
}

TEST_F(Menus, ExtraMenuGetsItsSecondPageAppended)
{
  menu[2] = "Zusatz,021^Kalender,022^Viewer,025Prog,-";
  menu[43] = ",025Zweite";
  menable[43] = 1u << 5;
  EXPECT_EQ(show(parse(2)), "021:Kalender/1K 022:Viewer/1V 025:Prog 000: 025:Zweite~");
}

TEST_F(Menus, HiddenEntries)
{
  struct Case {
    int mpnr;
    bool hidden;
  };
  // The fixed rules.
  const Case fixed[] = {{0x000, false}, {0x001, false}, {0x011, false}, {0x017, true}, {0x0f5, true},
                        {0x0f6, true},  {0x125, true},  {0x1c7, true},  {0x069, true}, {0x11a, true},
                        {0x1ca, true},  {0x0a1, false}};
  for (const Case& c : fixed) EXPECT_EQ(menuhidden(c.mpnr), c.hidden) << std::hex << c.mpnr;
  savetype = 1;
  EXPECT_FALSE(menuhidden(0x069));
  deutsch = true;
  pardebug = true;
  EXPECT_FALSE(menuhidden(0x11a));
  deutsch = false;
  EXPECT_TRUE(menuhidden(0x11a));
  languageopt = true;
  EXPECT_FALSE(menuhidden(0x1ca));

  // The user's list, searched by halving: every member found, nothing else,
  // for lists of every length up to 40; 001 and 011 stay.
  for (int len = 1; len <= 40; ++len) {
    hidden.clear();
    for (int i = 0; i < len; ++i) hidden.push_back(static_cast<std::int16_t>(0x20 + 3 * i));
    hidden.push_back(0x001);
    hidden.push_back(0x011);
    std::sort(hidden.begin(), hidden.end());
    anzhidden = static_cast<std::int16_t>(hidden.size());
    for (int v = 0x18; v < 0x20 + 3 * len + 3; ++v) {
      const bool member = v >= 0x20 && (v - 0x20) % 3 == 0 && (v - 0x20) / 3 < len;
      ASSERT_EQ(menuhidden(v), member) << "len " << len << " value " << v;
    }
    EXPECT_FALSE(menuhidden(0x001));
    EXPECT_FALSE(menuhidden(0x011));
  }
  anzhidden = 0;
  EXPECT_FALSE(menuhidden(0x20));

  menu[10] = "Name,0A1Eins,0A2Zwei,001Drei";
  hidden = {0x001, 0x0a2};
  anzhidden = 2;
  EXPECT_EQ(show(parse(10)), "0A1:Eins 001:Drei");
}

TEST_F(Menus, BarCellsRangesAndMainKeys)
{
  smalltree();
  showmain(2);
  EXPECT_EQ(pagetext(1).substr(0, 19), "  Eins  Zwei  Drei ");
  // Entry 1: " Eins " from column 2 in the menu colour, the hot letter in its own.
  EXPECT_EQ(pagecell(2, 1).attr, 0x70);
  EXPECT_EQ(pagecell(3, 1).attr, 0x74);
  EXPECT_EQ(pagecell(4, 1).attr, 0x70);
  // Entry 2 highlighted.
  EXPECT_EQ(pagecell(8, 1).attr, 0x17);
  EXPECT_EQ(pagecell(9, 1).attr, 0x17);
  EXPECT_EQ(main_n, 3);
  EXPECT_EQ(hmpos[1], 3);
  EXPECT_EQ(hmpos[3], 15);
  EXPECT_EQ(mainrange[1].first, 2);
  EXPECT_EQ(mainrange[1].last, 7);
  EXPECT_EQ(mainrange[2].first, 8);
  EXPECT_EQ(mainkey(1), taste(1, '\0'));
  EXPECT_EQ(mainkey(2), "E");
  EXPECT_EQ(mainkey(7), "E");
  EXPECT_EQ(mainkey(8), "Z");
  EXPECT_EQ(mainkey(19), "D");
  EXPECT_EQ(mainkey(20), taste(1, '\0'));

  // In the view of the automatic messages main entry 3 is greyed out.
  menuhooks.aktdispmode = [] { return 20; };
  showmain(0);
  EXPECT_EQ(pagecell(15, 1).attr, 0x78);
  EXPECT_EQ(pagecell(14, 1).attr, 0x78);
  EXPECT_EQ(menable[0] & 8, 8);
  EXPECT_EQ(run(0, "D" + k(keyesc)), 0);  // its hot key does nothing
  menuhooks.aktdispmode = [] { return 10; };
  showmain(0);
  EXPECT_EQ(menable[0] & 8, 0);
}

TEST_F(Menus, KeysOnTheBarAndInPullDowns)
{
  smalltree();
  struct Case {
    std::string keys;
    taste enter;
    std::int32_t want;
  };
  const Case cases[] = {
      {k(keydown) + k(keycr), keyf10, 0xa1},                        // Down opens, Enter takes Alpha
      {k(keydown) + k(keydown) + k(keycr), keyf10, 0xa2},           // Beta
      {k(keydown) + k(keydown) + k(keydown) + k(keycr), keyf10, 0xa3},  // the separator is passed over
      {k(keydown) + k(keytab) + k(keytab) + k(keycr), keyf10, 0xa3},    // Tab moves on too
      {k(keydown) + k(keyup) + k(keycr) + k(keycr), keyf10, 0xe1},  // Up wraps round to the sub-menu
      {k(keydown) + "g", keyf10, 0xa3},                             // hot key in the pull-down
      {"a", taste("e"), 0xa1},                                      // the menu letter opens at once
      {k(keyrght) + k(keycr) + "y", keyf10, 0xc2},                  // Right on the bar, Enter opens
      {"y", taste("z"), 0xc2},
      {k(keyrght) + "x", taste("e"), 0xc1},     // Right in a pull-down opens the next one
      {k(keyleft) + "y", taste("e"), 0xc2},     // Left from the first wraps to the last
      {k(keyesc), taste("e"), 0},               // Esc in a first pull-down closes everything
      {k(keyf10), keyf10, 0},                   // F10 on the bar is Esc
      {k(keyend) + k(keycr) + k(keyhome) + k(keycr), keyf10, 0xc1},  // End, Home
      {"\x94" + k(keyesc), taste("z"), 0},      // a key that is no hot key does nothing
      {" " + k(keycr) + k(keycr), keyf10, 0xc1}, // blank moves on where no check mark is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    menupos.fill(1);
    EXPECT_EQ(run(0, c.keys, c.enter), c.want);
    EXPECT_TRUE(forwardkeys.empty());
    EXPECT_EQ(wpp(), 0);
  }
  EXPECT_EQ(errsounds, 0);
}

TEST_F(Menus, UmlautHotKeysCompareUpperCased)
{
  menu[0] = "Haupt,001Gr\x99\xe1" "e,002^\x99l";  // hot key O umlaut (99h)
  menu[10] = "Eins,0A1^\x8e" "nderung,0A2Z^\x81gel";
  EXPECT_EQ(run(0, "\x94", keyf10), 0x002);  // lower-case o umlaut picks it
  EXPECT_EQ(run(10, "\x81", keyf10, 10, 5), 0xa2);
  EXPECT_EQ(run(10, "\x84", keyf10, 10, 5), 0xa1);
  // The search of the bar for the opening key does the same.
  menu[0] = "Haupt,001^\x99l\xf9" "10";
  freemain();
  EXPECT_EQ(run(0, k(keycr), taste("\x94")), 0xa1);
}

// The page's cells whenever a menu waits for a key.
struct Snapshots {
  std::vector<std::vector<ScreenCell>> pages;
  void take() { pages.emplace_back(pagecells(), pagecells() + pagecols() * pagelines()); }
  std::uint8_t attr(std::size_t i, int x, int y) const { return pages.at(i).at((y - 1) * pagecols() + x - 1).attr; }
  std::uint8_t ch(std::size_t i, int x, int y) const { return pages.at(i).at((y - 1) * pagecols() + x - 1).ch; }
};

TEST_F(Menus, DisabledEntriesSoundAndStayOpen)
{
  smalltree();
  setenable(10, 3, false);  // 0A3 Gamma
  EXPECT_EQ(menable[10], 8);
  Snapshots s;
  menuhooks.hlp = [&](int) { s.take(); };
  // Pull-down at 10, 5: Alpha row 6, Beta 7, separator 8, Gamma 9; check
  // column 11, text from 12, the hot letter at 11 + its position.
  EXPECT_EQ(run(10, k(keydown) + k(keydown) + k(keycr) + k(keyesc), keyf10, 10, 5), 0);
  EXPECT_EQ(errsounds, 1);
  ASSERT_EQ(s.pages.size(), 4u);  // Alpha, Beta, Gamma, Gamma after Enter
  EXPECT_EQ(s.attr(0, 11, 6), 0x17);  // Alpha selected
  EXPECT_EQ(s.attr(0, 12, 6), 0x17);
  EXPECT_EQ(s.attr(0, 12, 9), 0x78);  // Gamma: disabled colour, no hot-key colour
  EXPECT_EQ(s.attr(0, 13, 9), 0x78);
  EXPECT_EQ(s.ch(0, 11, 9), ' ');
  EXPECT_EQ(s.attr(2, 12, 9), 0x13);  // Gamma selected: selected-disabled colour
  EXPECT_EQ(s.attr(2, 11, 6), 0x70);  // Alpha plain, its hot letter in the hot-key colour
  EXPECT_EQ(s.attr(2, 12, 6), 0x74);
  EXPECT_EQ(s.attr(2, 13, 6), 0x70);
  EXPECT_EQ(s.ch(2, 10, 8), 0xc3);    // the separator joins the frame
  EXPECT_EQ(s.ch(2, 11, 8), 0xc4);
  EXPECT_EQ(s.ch(2, 24, 8), 0xb4);
  EXPECT_EQ(s.pages[3], s.pages[2]);  // Enter changed nothing
  // The bar passes over a disabled main entry.
  setenable(0, 2, false);
  freemain();
  EXPECT_EQ(run(0, k(keyrght) + k(keycr) + k(keycr), keyf10), 0xc1);  // Drei, not Zwei
  EXPECT_EQ(errsounds, 1);
}

// The layout of a pull-down and the help page of its wait live on as the
// cases menu_pulldown_layout and menu_pulldown_escape (tests/ui/cases).
TEST_F(Menus, HelpPageOfAnEntry)
{
  EXPECT_EQ(menuhelppage(0x2a3), 14203);
  EXPECT_EQ(menuhelppage(0x001), 10001);
}

TEST_F(Menus, PullDownNearTheRightEdgeStaysWithin78Columns)
{
  for (int width : {80, 100}) {
    SCOPED_TRACE(width);
    screen.setdisplaysize(width, 25);
    syssetscreensize(25, width);
    ASSERT_EQ(pagecols(), width);
    screenwidth = width;
    menu[10] = "Eins,0A1" + std::string(20, 'x') + ",0A2^Kurz";
    int left = 0;
    menuhooks.hlp = [&](int) {
      for (int x = 1; x <= width && !left; ++x)
        if (pagecell(x, 4).ch == 0xda) left = x;
    };
    EXPECT_EQ(run(10, k(keyesc), keyf10, 70, 4), 0);
    EXPECT_EQ(left, 56);
  }
}

// A pull-down taller than the room below its entry moving up, and one that
// fits staying under it: the cases menu_tall_pulldown_* and
// menu_short_pulldown_* (tests/ui/cases).

TEST_F(Menus, SubMenusOpenBesideTheirEntry)
{
  smalltree();
  int subleft = 0, subtop = 0;
  menuhooks.hlp = [&](int page) {
    if (page / 100 != 114 || subleft) return;
    for (int y = 1; y <= 25 && !subleft; ++y)
      for (int x = 1; x <= 80; ++x)
        if (pagecell(x, y).ch == 0xda && y > 7) {
          subleft = x, subtop = y;
          break;
        }
  };
  // Under the bar: Eins's pull-down at (hmpos - 1, 2) = (2, 2); Untermenü is
  // its fifth row, so menu 14 opens at (2 + 2, 2 + 1 + 5).
  EXPECT_EQ(run(0, k(keydown) + k(keyend) + k(keycr) + k(keydown) + k(keycr), keyf10), 0xe2);
  EXPECT_EQ(subleft, 4);
  EXPECT_EQ(subtop, 8);
  EXPECT_EQ(menustack[0], 1);
  EXPECT_EQ(menustack[1], 5);
  EXPECT_EQ(menustack[2], 2);
  EXPECT_EQ(menulast, 2);
  EXPECT_EQ(menupos[10], 5);
  EXPECT_EQ(menupos[14], 2);
  // Esc in the sub-menu goes back to its parent; Right in it closes the
  // parent too and opens the next main entry.
  EXPECT_EQ(run(0, k(keydown) + k(keyend) + k(keycr) + k(keyesc) + k(keyup) + k(keycr), keyf10), 0xa3);
  EXPECT_EQ(run(0, k(keydown) + k(keyend) + k(keycr) + k(keyrght) + "x", keyf10), 0xc1);
  EXPECT_EQ(wpp(), 0);
}

TEST_F(Menus, ReplayOfTheLastPath)
{
  smalltree();
  EXPECT_EQ(run(0, k(keydown) + k(keyend) + k(keycr) + k(keycr), keyf10), 0xe1);
  // The replay opens Eins and Untermenü by itself and stops at Oben.
  menurestart = true;
  keyboard(k(keydown) + k(keycr));
  EXPECT_EQ(getmenu(0, keyf10, 0, 0), 0xe2);
  EXPECT_FALSE(menurestart);
}

TEST_F(Menus, AltF4QuitsAndMouseOutsideIsTheCallersClick)
{
  smalltree();
  EXPECT_EQ(run(0, k(keydown) + k(keyaltf4), keyf10), -2);
  EXPECT_TRUE(quit);
  EXPECT_EQ(wpp(), 0);
  quit = false;
  // Without a driver the pointer stands at cell 1, 1: outside every menu.
  EXPECT_EQ(run(0, k(keydown) + k(mausleft), keyf10), -3);
  EXPECT_EQ(run(10, k(mausleft), keyf10, 10, 5), -3);
  EXPECT_EQ(run(10, k(mausright), keyf10, 10, 5), 0);
  EXPECT_EQ(wpp(), 0);
}

TEST_F(Menus, EmptyMenuReturnsAtOnce)
{
  menu[10] = "Leer,-,0F5Weg,-,0F6Auch";
  const std::string before = pagedump();
  EXPECT_EQ(getmenu(10, keyf10, 10, 5), 0);
  EXPECT_EQ(pagedump(), before);
}

TEST_F(Menus, ExtraMenuResultsBeyondTheProgramsAreLongCodes)
{
  menu[2] = "Zusatz,021^Kalender,022^Viewer,025^Prog,-";
  menu[43] = ",025^Zweite";
  menuhooks.extraprogs = [] { return 1; };
  EXPECT_EQ(run(2, "p", keyf10, 10, 5), 0x025);
  EXPECT_EQ(run(2, "z", keyf10, 10, 5), 0x025 + 0x1000 - 4);
}

TEST_F(Menus, KeepingEntriesAndCheckMarks)
{
  if (resisopen()) closeresource();
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
  for (int i = 0; i <= 42; ++i) menu[i] = getres2(10, i);
  extrakttyp = 1;
  setextraktmenu();
  const std::string formats = getres2(104, 3);
  const int w = std::atoi(getres2(104, 2).c_str());
  EXPECT_NE(menu[12].find(getres2(104, 1) + formats.substr(w, w) + "\xf9" "13"), std::string::npos) << menu[12];
  // Menu 13: Enter on the third format keeps the menu open, moves the
  // check mark and rewrites the entry of menu 12.
  Snapshots snap;
  menuhooks.hlp = [&](int) { snap.take(); };
  EXPECT_EQ(run(13, k(keydown) + k(keydown) + k(keycr) + k(keyesc), keyf10, 10, 5), 0);
  EXPECT_EQ(extrakttyp, 2);
  EXPECT_EQ(checker[13], 3);
  ASSERT_EQ(snap.pages.size(), 4u);
  EXPECT_EQ(snap.ch(0, 11, 7), 0xfb);  // the check mark at the second format at first
  EXPECT_EQ(snap.ch(3, 11, 8), 0xfb);  // at the third after Enter
  EXPECT_EQ(snap.ch(3, 11, 7), ' ');
  EXPECT_NE(menu[12].find(getres2(104, 1) + formats.substr(2 * w, w) + "\xf9" "13"), std::string::npos);
  // Blank in a menu with a check mark sets it.
  EXPECT_EQ(run(13, " " + k(keyesc), keyf10, 10, 5), 0);
  EXPECT_EQ(checker[13], 3);  // at the entry the menu opened on
  // Template entries open their window and edit their file.
  std::vector<std::string> edited;
  menuhooks.editfile = [&](const std::string& fn) {
    edited.push_back(fn + "|" + pagetext(1).substr(0, 10));
  };
  menuhooks.sigedit = [&](const std::string& fn) { edited.push_back("sig " + fn); };
  menuhooks.readfilename = [](const std::string&, const std::string& mask, std::string& fn) {
    fn = mask == "*.DWS" ? "EIGEN" : "";
    return true;
  };
  EXPECT_EQ(run(8, "k" + k(keyesc), keyf10, 10, 5), 0);
  EXPECT_EQ(run(8, "s" + k(keyesc), keyf10, 10, 5), 0);
  EXPECT_EQ(run(8, "d" + k(keyesc), keyf10, 10, 5), 0);
  ASSERT_EQ(edited.size(), 3u);
  EXPECT_EQ(edited[0], "HEADER.DWS| " + getres2(132, 1).substr(0, 9));
  EXPECT_EQ(edited[1], "sig SIGNATUR.DWS");
  EXPECT_EQ(edited[2].substr(0, 10), "EIGEN.DWS|");
  closeresource();
}

}  // namespace
}  // namespace dunrik
