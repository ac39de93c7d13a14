// The menu texts of both language files against the table of entries the
// dispatcher carries out: every dispatched number stands in its menu, every
// entry that returns a number is dispatched, the tree is reachable from the
// bar, and the texts keep the engine's limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/resource.h"
#include "ui/menu.h"
#include "ui/menu_entries.h"

namespace dunrik {
namespace {

class MenuTexts : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override
  {
    if (resisopen()) closeresource();
    openresource(std::string(std::string(DUNRIK_BINARY_DIR) + "/") + GetParam());
    resetmenus();
    resetsettings();
    // Show every entry the engine may hide.
    savetype = 1;
    deutsch = pardebug = languageopt = true;
    for (int i = 0; i <= 42; ++i) menu[i] = getres2(10, i);
    // What the extra menu is built from, instead of the placeholder.
    menu[2] = "Zusatz," + getres2(10, 100) + "," + getres2(10, 101);
    freeres();
  }
  void TearDown() override
  {
    closeresource();
    resetmenus();
    resetsettings();
  }
  static std::vector<mprec> parse(int nr)
  {
    menuarray ma(1);
    std::int32_t n = 0;
    splitmenu(static_cast<std::uint8_t>(nr), ma, n, true);
    return std::vector<mprec>(ma.begin() + 1, ma.begin() + 1 + n);
  }
};

// Menus whose entries the menu itself or their caller handles.
bool handledelsewhere(int menu) { return menu == menu_vorlagen || menu == menu_format || menu == menu_zeilen; }

TEST_P(MenuTexts, DispatchedEntriesStandInTheirMenusAndNoOthersReturnNumbers)
{
  std::set<int> dispatched;
  for (const MenuCommand& c : kMenuCommands)
    for (int item = c.from; item <= c.to; ++item)
      if (!(c.flags & kMenuBuilt)) dispatched.insert(c.menu * 16 + item);
  std::set<int> present;
  for (int m = 1; m <= 42; ++m)
    for (const mprec& e : parse(m)) {
      SCOPED_TRACE(menu[m] + ": " + e.mstr);
      if (e.chain > 0 || e.mstr == "-") continue;
      EXPECT_EQ(e.mpnr >> 4, m) << "entry number of another menu";
      present.insert(e.mpnr);
      if (!handledelsewhere(m)) {
        EXPECT_TRUE(dispatched.count(e.mpnr)) << std::hex << e.mpnr << " is not dispatched";
      }
    }
  // Entries the engine always hides stand in the texts all the same.
  for (int m = 1; m <= 42; ++m) {
    static const std::regex number(",([0-9A-Fa-f]{3})");
    for (std::sregex_iterator it(menu[m].begin(), menu[m].end(), number), end; it != end; ++it) {
      const int nr = std::stoi((*it)[1], nullptr, 16);
      if (menuhidden(nr)) present.insert(nr);
    }
  }
  for (int nr : dispatched) EXPECT_TRUE(present.count(nr)) << std::hex << nr << " has no menu entry";
}

TEST_P(MenuTexts, TreeLimitsAndHotKeys)
{
  // Reachable from the bar, at most four pull-down levels deep.
  std::map<int, int> depth{{0, 0}};
  std::vector<int> todo{0};
  while (!todo.empty()) {
    const int m = todo.back();
    todo.pop_back();
    for (const mprec& e : parse(m))
      if (e.chain > 0 && !depth.count(e.chain)) {
        depth[e.chain] = depth[m] + 1;
        EXPECT_LE(depth[e.chain], 4) << e.chain;
        todo.push_back(e.chain);
      }
  }
  for (const MenuCommand& c : kMenuCommands) EXPECT_TRUE(depth.count(c.menu)) << "menu " << int(c.menu) << " unreachable";
  for (int m : {int(menu_vorlagen), int(menu_format), int(menu_extrakt)}) EXPECT_TRUE(depth.count(m)) << m;

  for (int m = 0; m <= 42; ++m) {
    SCOPED_TRACE(menu[m]);
    const auto entries = parse(m);
    EXPECT_LE(entries.size(), 22u);
    std::set<char> keys;
    for (const mprec& e : entries) {
      EXPECT_LE(e.mstr.size(), 30u);
      if (e.hkey != '\xff') {
        EXPECT_TRUE(keys.insert(e.hkey).second) << "hot key twice: " << e.mstr;
      }
    }
  }
  // The bar: at most ten entries, clear of the clock in column 74.
  parse(0);
  showmain(0);
  EXPECT_LE(main_n, 10);
  EXPECT_LT(mainrange[main_n].last, 74);
  // Menu names are the program's own and the same in every language.
  EXPECT_EQ(getres2(10, 12).substr(0, 8), "Extrakt,");
  EXPECT_EQ(getres2(10, 2).substr(0, 7), "Zusatz,");
  // The screen-lines menu: numbers only.
  for (const mprec& e : parse(menu_zeilen)) EXPECT_GE(std::atoi(e.mstr.c_str()), 25) << e.mstr;
}

TEST_P(MenuTexts, ExtractFormatsAndHotKeyLines)
{
  const int w = std::atoi(getres2(104, 2).c_str());
  ASSERT_GT(w, 0);
  EXPECT_GE(static_cast<int>(getres2(104, 3).size()), 5 * w);
  EXPECT_EQ(getres2(104, 1).substr(0, 3), "0C6");
  EXPECT_EQ(parse(menu_format).size(), 5u);
  // The five hot-key lines hold the views' keys, one character (or ^ and a
  // letter) each, one separator between.
  const int counts[] = {19, 15, 33, 8, 6};
  for (int line = 1; line <= 5; ++line) {
    const std::string s = getres2(22, line);
    int n = 0;
    for (std::size_t p = 0; p < s.size(); p += 2, ++n)
      if (s[p] == '^') ++p;
    EXPECT_EQ(n, counts[line - 1]) << s;
  }
  // The template titles.
  for (int item = 1; item <= 14; ++item) EXPECT_NE(getres2(132, item).substr(0, 6), "fehlt:") << item;
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuTexts, ::testing::Values("TAMRIX-D.RES", "TAMRIX-E.RES"));

}  // namespace
}  // namespace dunrik
