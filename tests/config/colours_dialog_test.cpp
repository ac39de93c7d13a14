// The colour dialog, its previews and the function-key programs on the
// headless screen: every colour a group offers shows in its preview (and
// nothing else changes), the previews' fixed places at 80x25 and 132x50,
// the colour table's keys, the menus of the left panel, a colour chosen
// and saved that reads back through the reader, and the function-key list
// and form.
#include "config/colours/cfgcolors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/colours.h"
#include "app/config.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "config/colours/fkeyedit.h"
#include "config/colours/previews.h"
#include "config_fixture.h"
#include "msgbase/viewstate.h"
#include "platform/screen.h"
#include "ui/keyhelp.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"

namespace dunrik {
namespace {

using namespace colourcfg;
using test::chars;
using test::operator+;

class ColourDialog : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    size(80, 25);
  }
  void size(int cols, int lines)
  {
    screenwidth = cols;
    screenlines = lines;
    screen.setdisplaysize(cols, lines);
    syssetscreensize(lines, cols);
  }
  // The preview of group g as the dialog draws it: the main screen, then
  // the group's own.
  static void draw(int g)
  {
    at(7);
    clrscr();
    showcol();
    grouppreview(g)();
  }
  struct Cell {
    char ch;
    std::uint16_t attr;
    bool operator==(const Cell&) const = default;
  };
  static std::vector<Cell> snapshot()
  {
    std::vector<Cell> v;
    for (int y = 1; y <= screenlines; ++y)
      for (int x = 1; x <= screenwidth; ++x) v.push_back({copychr(x, y), attrat(x, y)});
    return v;
  }
};

// Every colour the dialog offers, changed to a value no field holds, shows
// in its group's preview in that value and changes no other cell; the
// fields no preview shows change nothing.
TEST_F(ColourDialog, EveryOfferedColourShowsInItsPreviewAndNothingElseChanges)
{
  const ColRec& c = col;
  const std::set<const std::uint8_t*> unshown = {
      &c.colmenudis[0],    &c.colmenuseldis[0], &c.colmenuseldis[1], &c.colmenuseldis[2], &c.colmenuseldis[3], &c.colarcstat,
      &c.colmapsbest,      &c.colmsgsuser,      &c.colmsgsinvuser,   &c.colmsgsprio1,     &c.colmsgsprio2,
      &c.colmsgsprio4,     &c.colmsgsprio5,     &c.colsel2high,      &c.collistheaderhigh};
  constexpr std::uint8_t kNew = 0xFD;
  for (auto [cols, lines] : {std::pair{80, 25}, {132, 50}}) {
    size(cols, lines);
    for (int g = 1; g <= 18; ++g) {
      std::vector<int> hot;
      const int items = static_cast<int>(menuitems(g, hot).size());
      for (int item = 1; item <= items; ++item) {
        const ColourField f = colourfield(g, item);
        ASSERT_TRUE(f.one != nullptr || f.quotes != nullptr) << g << "." << item;
        std::vector<std::pair<std::uint8_t*, bool>> fields;  // field, shown
        if (f.one) fields.push_back({f.one, !unshown.count(f.one) && !(f.one == &col.collistsignatur && lines < 28)});
        else
          for (int l = 1; l <= 9; ++l) fields.push_back({f.quotes + l, !(f.quotes == col.coleditquote.data() && l > 3)});
        for (auto [field, shown] : fields) {
          SCOPED_TRACE(testing::Message() << cols << "x" << lines << " group " << g << " item " << item);
          defaultcolors();
          draw(g);
          const auto before = snapshot();
          *field = kNew;
          draw(g);
          const auto after = snapshot();
          int changed = 0;
          for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] == after[i]) continue;
            ++changed;
            EXPECT_EQ(after[i].ch, before[i].ch) << "cell " << i % cols + 1 << "," << i / cols + 1;
            EXPECT_EQ(after[i].attr, kNew) << "cell " << i % cols + 1 << "," << i / cols + 1;
          }
          EXPECT_EQ(changed > 0, shown) << changed << " cells changed";
        }
      }
    }
  }
}

// The fixed places of the previews, at both screen sizes: text from a
// column and the colour it stands in.
TEST_F(ColourDialog, PreviewPlacesAtBothSizes)
{
  struct Spot {
    std::function<void()> preview;
    int x, y;  // y <= 0: counted from the last row (0 the last)
    std::string text;
    std::function<std::uint8_t()> colour;
  };
  const ColRec& c = col;
  auto is = [](const std::uint8_t& v) { return [&v] { return v; }; };
  for (auto [cols, lines] : {std::pair{80, 25}, {132, 50}}) {
    size(cols, lines);
    defaultcolors();
    const int len = cols - 30;
    const Spot spots[] = {
        {showcol, 33, 1, dw_dw.substr(0, 1), is(c.colmenuhigh[0])},
        {showcol, 34, 1, dw_dw.substr(1, 5) + "  ", is(c.colmenu[0])},
        {showcol, 41, 1, "T", is(c.colmenuhigh[0])},
        {showcol, 72, 1, "E", is(c.colmenuhigh[0])},
        {showcol, 47, 2, "e", is(c.colkeyshigh)},
        {showcol, 31, 3, std::string(len, '\xDF'), is(c.coltline)},
        {showcol, 31, -1, std::string(len, '\xDC'), is(c.coltline)},
        {showcol, 31, 10, "  " + std::string(cols - 48, '-') + " separator line ", is(c.colbrettertr)},
        {showcol, 31, 13, std::string(len, ' '), is(c.colbretter)},
        {showcol, 31, -2, std::string(len, ' '), is(c.colbretter)},
        {showcol, 31, 0, "F1", is(c.colkeyshigh)},
        {showcol, 51, 0, "F9", is(c.colkeyshigh)},
        {showcol, cols - 9, 0, std::string(10 - dw_dw.size(), ' ') + dw_dw, is(c.colkeys)},
        {skeys, 64, 2, " ", is(c.colkeysact)},
        {skeys, 65, 2, "S", is(c.colkeysacthi)},
        {showmsgs, 31, 7, "\xFE", is(c.colmsgshigh)},
        {showmsgs, 31, 13, std::string(len, ' '), is(c.colmsgs)},
        {showmenus0, 33, 1, " ", is(c.colmenuinv[0])},
        {showmenus0, 35, 1, dw_dw.substr(1, 5) + " ", is(c.colmenuinv[0])},
        {showmenus0, 34, 1, dw_dw.substr(0, 1), is(c.colmenuinvhi[0])},
        {showmenus1, 32, 9, "\xC3\xC4", is(c.colmenu[1])},
        {showmenus1, 34, 4, "I", is(c.colmenuinvhi[1])},
        {showmenus1, 43, 8, "F9", is(c.colmenu[1])},
        {showmenus2, 34, 10, "\xC3", is(c.colmenu[2])},
        {showmenus3, 36, 12, "\xDA", is(c.colmenu[3])},
        {smsgbox, 42, 10, " Message ", is(c.colmboxrahmen)},
        {smsgbox, 43, 13, "highlighted text", is(c.colmboxhigh)},
        {sdialog, 71, 16, "\x10", is(c.coldiaarrows)},
        {sdialog, 72, 16, "\x19", is(c.coldialog)},
        {sdialog, 57, 18, " Pick text no. 1   ", is(c.coldiaselbar)},
        {sdialog, 35, 18, " [x] ", is(c.coldiabuttons)},
        {sel1, 50, 12, "\xFB", is(c.colselbar)},
        {sel1, 51, 13, "B", is(c.colselhigh)},
        {sel2, 33, 17, "\xC3\xC4", is(c.colsel2rahmen)},
        {sel2, 35, 18, "\x10", is(c.colbuttonarr)},
        {sel2, 41, 18, "\x11", is(c.colbuttonarr)},
        {sel2, 54, 18, "M", is(c.colbuttonhigh)},
        {subox, 40, 16, "inverse text", is(c.colutiinv)},
        {shelp, 47, 14, "highlighted", is(c.colhelphigh)},
        {shelp, 37, 16, "selected", is(c.colhelpslqvw)},
        {slister, 31, 1, "    1    20       \x1F    F1-Help", is(c.colliststatus)},
        {slister, 57, 8, "highlighted", is(c.collistqhigh[9])},
        {slister, 31, 16, "> Quote level 1", is(c.collistquote[1])},
        {slister, 31, 6, std::string(len - 1, '-'), is(c.collistheader)},
        {slister, cols, 6, "\xDB", is(c.collistscroll)},
        {slister, cols, 0, "\xB0", is(c.collistscroll)},
        {slister, 39, 24, "word", is(c.collistfound)},
        {slister, 31, 25, "highlighted", is(c.collisthigh)},
        {seditor, 31, 14, "\x04", is(c.coleditendmark)},
        {seditor, 59, 8, "B", is(c.coledithiinv)},
        {seditor, 59, 15, "C", is(c.coleditmenuhi)},
        {seditor, 59, 18, "Q", is(c.coleditmenuhi)},
        {seditor, 57, 13, "\xC3", is(c.coleditmenu)},
        {smailer, 31, 8, "\xC3", is(c.colmailer)},
        {smailer, 33, 7, "\x10 ", is(c.colmailerhi2)},
        {smailer, 65, 9, "CRC-32", is(c.colmailerhigh)},
        {smailer, 33, 16, std::string(20, '\xB1'), is(c.colmailerhigh)},
    };
    for (const Spot& s : spots) {
      const int y = s.y > 0 ? s.y : lines + s.y;
      SCOPED_TRACE(testing::Message() << cols << "x" << lines << " at " << s.x << "," << y);
      at(7);
      clrscr();
      showcol();
      s.preview();
      EXPECT_EQ(cells(s.x, y, static_cast<int>(s.text.size())), s.text);
      for (int i = 0; i < static_cast<int>(s.text.size()); ++i) EXPECT_EQ(attrat(s.x + i, y), s.colour());
    }
    // The lister's signature needs 28 rows; the lower part of its scroll
    // bar runs from row 11 to the last.
    at(7);
    clrscr();
    slister();
    EXPECT_EQ(cells(31, 27, 2) == "--", lines >= 28);
    EXPECT_EQ(cells(cols, 11, 1), "\xB0");
    EXPECT_EQ(cells(cols, 10, 1), "\xDB");
  }
}

// In both languages the previews show the language's texts: the hot
// letters of the menu bar, the hot-key line, the function keys, the
// pull-down menus and the editor's menu stand where the texts put them,
// and no preview leaves a frame open or runs past the right edge.
TEST_F(ColourDialog, PreviewTextsAndHotKeysInBothLanguages)
{
  // The letter after the first "^" of each entry of a text.
  auto hots = [](int n) {
    std::string h;
    const std::string t = getres2(244, n) + ",";
    for (std::size_t from = 0, end; (end = t.find(',', from)) != std::string::npos; from = end + 1)
      if (const auto p = t.find('^', from); p < end) h += t.substr(p + 1, 1);
    return h;
  };
  // The characters of row y (from column 31) drawn in attribute a.
  auto inattr = [](int y, std::uint8_t a) {
    std::string s;
    for (int x = 31; x <= screenwidth; ++x)
      if (attrat(x, y) == a) s += copychr(x, y);
    return s;
  };
  for (const char* lang : {"E", "D"}) {
    closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-" + lang + ".RES");
    SCOPED_TRACE(lang);
    defaultcolors();
    col.colmenuhigh[0] = 0x5A;  // colours of their own, to find the letters by
    col.colkeyshigh = 0x5B;
    col.colmenuhigh[1] = 0x5C;
    col.coleditmenuhi = 0x5D;
    at(7);
    clrscr();
    showcol();
    EXPECT_EQ(inattr(1, 0x5A), dw_dw.substr(0, 1) + hots(1));
    EXPECT_EQ(inattr(2, 0x5B), hots(2));
    EXPECT_EQ(inattr(screenlines, 0x5B), "F1F6F9");
    showmenus1();
    std::string h = hots(9);
    EXPECT_EQ(inattr(5, 0x5C) + inattr(6, 0x5C) + inattr(7, 0x5C) + inattr(8, 0x5C) + inattr(10, 0x5C), h.substr(2));
    seditor();
    h.clear();
    for (int y = 9; y <= 18; ++y) h += inattr(y, 0x5D);
    const std::string menu = hots(43);
    EXPECT_EQ(h, menu.substr(1));  // the first entry stands in the bar
    // Every preview's texts inside the screen, frames closed.
    for (int g = 1; g <= 18; ++g) {
      SCOPED_TRACE(g);
      draw(g);
      for (int y = 1; y <= screenlines; ++y) {
        const std::string r = cells(1, y, screenwidth);
        EXPECT_EQ(std::count(r.begin(), r.end(), '\xDA'), std::count(r.begin(), r.end(), '\xBF')) << r;
      }
    }
    EXPECT_NE(cells(31, 1, 50).find(getres2(244, 1).substr(1, 3)), std::string::npos);
  }
}

// The colour table: keys from a start value to the value kept.
TEST_F(ColourDialog, ColourTableKeys)
{
  struct Case {
    std::uint8_t start;
    std::vector<taste> keys;
    std::uint8_t kept;
  };
  const Case cases[] = {
      {0x07, {keyup, keycr}, 0x06},
      {0x00, {keyup, keycr}, 0x0F},           // foreground wraps
      {0x0F, {keydown, keycr}, 0x00},
      {0x35, {keyhome, keycr}, 0x30},
      {0x35, {keyend, keycr}, 0x3F},
      {0x07, {keyrght, keycr}, 0x17},
      {0xF7, {keyrght, keycr}, 0xF7},          // nothing right of 15
      {0x07, {keyleft, keycr}, 0x07},
      {0x77, {keyrght, keycr}, 0x87},          // the window moves on
      {0x27, {keycrgt, keycr}, 0xF7},
      {0xC7, {keyclft, keycr}, 0x07},
      {0x37, {keytab, keycr}, 0xB7},
      {0xB7, {keytab, keycr}, 0x37},
      {0x1E, {keyup, keyrght, keyesc}, 0x1E},  // Esc restores
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.start));
    std::uint8_t b = k.start;
    play(k.keys);
    cset(b);
    EXPECT_EQ(b, k.kept);
  }
}

// Where the table stands: from row lines - 16, the window shifted so that
// a bright background stays visible, a frame around the chosen cell.
TEST_F(ColourDialog, ColourTablePlace)
{
  for (auto [lines, start, y0, shifted] :
       {std::tuple{25, 0x07, 9, false}, {50, 0x07, 34, false}, {25, 0xC3, 9, true}}) {
    SCOPED_TRACE(lines);
    size(80, lines);
    std::uint8_t b = static_cast<std::uint8_t>(start);
    std::vector<Cell> seen;
    play({keycr}, [&] { seen = snapshot(); });
    cset(b);
    auto at_ = [&](int x, int y) { return seen[static_cast<std::size_t>((y - 1) * 80 + x - 1)]; };
    const int shift = shifted ? 8 : 0, fg = start & 15, column = (start >> 4) - shift;
    EXPECT_EQ(at_(4, y0).ch, '*');
    EXPECT_EQ(at_(4, y0).attr, shift * 16);
    EXPECT_EQ(at_(25, y0 + 15).attr, (shift + 7) * 16 + 15);
    EXPECT_EQ(at_(2 + 3 * column, y0 + fg).ch, '\xB3');
    EXPECT_EQ(at_(2 + 3 * column, y0 + fg - 1).ch, '\xDA');
    EXPECT_EQ(at_(2 + 3 * column, y0 + fg).attr, 15);
    EXPECT_EQ(at_(1, y0 + 7).ch, shifted ? '\x11' : ' ');
    EXPECT_EQ(at_(28, y0 + 7).ch, shifted ? ' ' : '\x10');
  }
}

// The panel's menus: drawn from row 3, the chosen item inverse and the
// other hot letters bright; Up wraps, a hot letter chooses, Esc gives 0;
// each menu keeps its position.
TEST_F(ColourDialog, PanelMenus)
{
  std::vector<int> hot;
  const auto items = menuitems(0, hot);
  ASSERT_EQ(items.size(), 21u);
  std::vector<Cell> seen;
  play({keyup, keycr}, [&] {
    if (seen.empty()) seen = snapshot();
  });
  EXPECT_EQ(readmenu(0), 21);
  EXPECT_EQ(seen[2 * 80 + 2].attr, 112);                           // item 1 chosen, row 3
  EXPECT_EQ(seen[3 * 80 + 1 + hot[1]].attr, 15);                   // item 2's hot letter
  EXPECT_EQ(seen[3 * 80 + 1 + hot[1]].ch, items[1][hot[1] - 1]);
  play({keyesc});
  EXPECT_EQ(readmenu(0), 0);
  play({keydown, keycr});
  EXPECT_EQ(readmenu(0), 1);  // from 21 round to 1
  const std::string letter(1, static_cast<char>(std::tolower(static_cast<unsigned char>(items[6][hot[6] - 1]))));
  play({letter});
  EXPECT_EQ(readmenu(0), 7);
  play({keycr});
  EXPECT_EQ(readmenu(5), 1);  // another menu starts at 1
}

// A colour chosen in the dialog is kept after it, written by Save and
// read back the same: a group's colour, quote levels of the lister and
// the editor, a pull-down menu's colour.
TEST_F(ColourDialog, ChosenColoursAreSavedAndReadBack)
{
  std::vector<int> hot;
  const auto items = menuitems(0, hot);
  auto key = [&](int i) { return std::string(1, items[i - 1][hot[i - 1] - 1]); };
  auto pick = [](int item) {
    std::vector<taste> k(static_cast<std::size_t>(item - 1), keydown);
    k.push_back(keycr);
    return k;
  };
  struct Case {
    int group, item, level;  // level 0: no quote levels
    taste change;
    std::function<std::uint8_t&()> field;
    int delta;
  };
  const Case cases[] = {
      {7, 1, 0, keyrght, []() -> std::uint8_t& { return col.colbretter; }, 0x10},
      {16, 10, 5, keyup, []() -> std::uint8_t& { return col.collistquote[5]; }, -1},
      {17, 4, 9, keydown, []() -> std::uint8_t& { return col.coleditquote[9]; }, 1},
      {4, 5, 0, keyleft, []() -> std::uint8_t& { return col.colmenudis[3]; }, -0x10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "group " << k.group << " item " << k.item);
    defaultcolors();
    resetcolourdialog();  // every menu from its first item
    std::filesystem::remove(dir + "/DUNRIK.COL");
    const std::uint8_t chosen = static_cast<std::uint8_t>(k.field() + k.delta);
    std::vector<taste> keys = std::vector<taste>{key(k.group)} + pick(k.item);
    if (k.level) keys = keys + pick(k.level);
    keys = keys + std::vector<taste>{k.change, keycr};
    if (k.level) keys.push_back(keyesc);
    keys = keys + std::vector<taste>{keyesc, key(20)};
    // The boards' rows of the preview while the colour is chosen.
    std::uint16_t previewed = 0;
    play(keys, [&] {
      if (next == 3) previewed = attrat(33, 4);
    });
    cfgcolors();
    if (k.group == 7) {
      EXPECT_EQ(previewed, chosen);
    }
    EXPECT_EQ(k.field(), chosen);
    EXPECT_FALSE(menurestart);
    EXPECT_TRUE(aufbau);
    const ColRec written = col;
    defaultcolors();
    readcolors();
    EXPECT_EQ(col, written);
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(ColourDialog, LeavingWithEscKeepsTheColourButWritesNothing)
{
  std::vector<int> hot;
  const auto items = menuitems(0, hot);
  const std::string boards(1, items[6][hot[6] - 1]);
  play({boards, keycr, keydown, keycr, keyesc, keyesc});
  cfgcolors();
  EXPECT_EQ(col.colbretter, 0x08);
  EXPECT_TRUE(menurestart);
  EXPECT_FALSE(std::filesystem::exists(dir + "/DUNRIK.COL"));
  // The defaults item asks, then resets and saves.
  play({std::string(1, items[18][hot[18] - 1]), keycr});
  cfgcolors();
  EXPECT_EQ(col.colbretter, 0x07);
  EXPECT_TRUE(std::filesystem::exists(dir + "/DUNRIK.COL"));
}

// On 25 lines the colour table covers the lower items of a long submenu;
// they come back when the table is left.
TEST_F(ColourDialog, LongSubmenuComesBackAfterTheTable)
{
  std::vector<int> hot, subhot;
  const auto items = menuitems(0, hot);
  const auto sub = menuitems(8, subhot);
  ASSERT_EQ(sub.size(), 10u);
  std::string during, after;
  play({std::string(1, items[7][hot[7] - 1]), keyend, keycr, keycr, keyesc, keyesc}, [&] {
    if (next == 3) during = cells(1, 12, 28);
    if (next == 4) after = cells(1, 12, 28);
  });
  cfgcolors();
  EXPECT_EQ(during.find(sub[9]), std::string::npos) << during;
  EXPECT_NE(after.find(sub[9]), std::string::npos) << after;
}

// --- function-key programs ----------------------------------------------------

TEST_F(ColourDialog, FunctionKeyRows)
{
  struct Case {
    std::uint8_t typ;
    int p;
    FKeyEntry e;
    std::string row;
  };
  const std::string kNone(67, ' ');
  const std::string v = "\xFB";
  const Case cases[] = {
      {1, 3, {}, " Shift-F3  " + kNone},
      {0, 12, {}, " 12 " + kNone},
      {2, 10, {"Liste", "", false, false, 0, false, 0, false, false},
       " Ctrl-F10  Liste" + sp(9) + sp(27) + " no header" + sp(1) + sp(14)},
      {3, 1, {"", "*NETCALL", false, false, 0, false, 0, false, true},
       " Alt-F1  " + sp(16) + "*NETCALL" + sp(18) + sp(18) + v + sp(6)},
      {1, 2, {"Pack", "zip -r x $FILE", true, true, 2, true, 300, false, true},
       " Shift-F2  " + std::string(" Pack") + sp(10) + " zip -r x $FILE" + sp(12) + " buffer    " + " " + v + " " + v + " " +
           v + " " + v + sp(6)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    (k.typ == 0 && k.p > 10 ? fkeys[4][k.p - 11] : fkeys[k.typ][k.p - 1]) = k.e;
    EXPECT_EQ(fkeyrow(k.typ, k.p), k.row);
  }
}

// The extra menu lists 19 entries on 25 lines and 20 on more; leaving
// without a form changes nothing and marks nothing for saving.
TEST_F(ColourDialog, ExtraMenuListLength)
{
  savetype = 1;
  for (auto [lines, count] : {std::pair{25, 19}, {50, 20}}) {
    size(80, lines);
    fkeys[4][8].menue = "Nineteen";
    fkeys[4][9].menue = "Twenty";
    std::string shown;
    play({keyesc}, [&, lines = lines] {
      for (int y = 1; y <= lines; ++y) shown += row(y) + "\n";
    });
    editfkeys(0);
    EXPECT_EQ(fkeycount(0), count);
    EXPECT_NE(shown.find("Nineteen"), std::string::npos);
    EXPECT_EQ(shown.find("Twenty") != std::string::npos, count == 20);
    EXPECT_FALSE(cfgmodified);
  }
}

// An entry with memory 0 shows 600 and keeps it; the change marks the
// configuration for saving.
TEST_F(ColourDialog, FunctionKeyFormKeepsMemory600)
{
  savetype = 1;
  fkeys[1][1] = {"Old", "prog", false, false, 1, false, 0, false, false};
  std::string field;
  play(std::vector<taste>{keydown, keycr} + chars("New") + std::vector<taste>(9, keycr) + std::vector<taste>{keyesc},
       [&] {
         if (next == 3 && field.empty()) field = row(rowof("Memory"));
       });
  editfkeys(1);
  EXPECT_NE(field.find("600"), std::string::npos) << field;
  EXPECT_EQ(fkeys[1][1].speicher, 600);
  EXPECT_EQ(fkeys[1][1].ntyp, 1);
  EXPECT_TRUE(cfgmodified);
}

}  // namespace
}  // namespace dunrik
