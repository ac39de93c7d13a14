// The menu texts from the language file, the extra menu built from the
// user's programs, and the menu file of hidden entries.
#include "app/extramenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "ownpath_scope.h"
#include "app/cmdline.h"
#include "base/resource.h"
#include "base/settings.h"
#include "ui/menu.h"

namespace dunrik {
namespace {

class ExtraMenu : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetmenus();
    resetcmdline();
    resetsettings();
  }
  void TearDown() override
  {
    resetmenus();
    resetcmdline();
    resetsettings();
  }
  static void prog(int set, int i, const std::string& label) { fkeys[set][i - 1].menue = label; }
  void menufile(const std::vector<int>& words)
  {
    std::string s;
    for (int w : words) {
      s += static_cast<char>(w & 0xff);
      s += static_cast<char>((w >> 8) & 0xff);
    }
    dir.put("DWMENU.DAT", s);
  }

  test::EnglishTexts texts;
  test::Scratch dir;
  test::OwnPathScope own{dir.path()};
};

TEST_F(ExtraMenu, TextsFromTheLanguageFile)
{
  setmenus();
  EXPECT_EQ(menu[0], getres2(10, 0));
  EXPECT_EQ(menu[42], getres2(10, 42));
  // No programs: the two fixed entries, padded to 14 + 4, and no separator.
  EXPECT_EQ(menu[2], "Zusatz,021^Calendar      @K,022^File viewer");
  EXPECT_EQ(menu[43], "");
  EXPECT_EQ(extraprogs(), 0);
  freemenus();
  for (const auto& m : menu) EXPECT_EQ(m, "");
}

TEST_F(ExtraMenu, ProgramsOnBothPages)
{
  struct Case {
    std::vector<std::pair<int, std::string>> first, second;
    int lines;
    std::string menu2, menu43;
  };
  const Case cases[] = {
      // A long label widens the fixed entry; the first page ends in a separator.
      {{{1, "^Long program label"}, {3, "Mail"}},
       {},
       25,
       "Zusatz,021^Calendar        @K,022^File viewer,025^Long program label,027Mail,-",
       ""},
      // Only the second page: its entries end with the separator.
      {{}, {{2, "^Two"}, {5, "Five"}}, 25, "Zusatz,021^Calendar      @K,022^File viewer", ",026^Two,029Five,-"},
      // Both pages: no separator after the second.
      {{{1, "^One"}}, {{1, "^Eins"}}, 25, "Zusatz,021^Calendar      @K,022^File viewer,025^One,-", ",025^Eins"},
      // On 25 lines the tenth entry of the second page is left out.
      {{}, {{10, "^Ten"}}, 25, "Zusatz,021^Calendar      @K,022^File viewer", ""},
      {{}, {{10, "^Ten"}}, 50, "Zusatz,021^Calendar      @K,022^File viewer", ",02E^Ten,-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu2 + "|" + c.menu43);
    resetsettings();
    for (const auto& [i, l] : c.first) prog(0, i, l);
    for (const auto& [i, l] : c.second) prog(4, i, l);
    screenlines = c.lines;
    zusatz_menue();
    EXPECT_EQ(menu[2], c.menu2);
    EXPECT_EQ(menu[43], c.menu43);
    EXPECT_EQ(extraprogs(), static_cast<int>(c.first.size()));
  }
}

TEST_F(ExtraMenu, MenuFile)
{
  struct Case {
    std::vector<int> words;
    bool option;
    std::vector<int16_t> hidden;
  };
  std::vector<int> claims600{1, 600};
  std::vector<int16_t> first300;
  for (int i = 0; i < 300; ++i) {
    claims600.push_back(0x300 - i);
    first300.push_back(static_cast<int16_t>(0x300 - 299 + i));
  }
  const Case cases[] = {
      {{1, 3, 0x458, 0x012, 0x1ca}, false, {0x012, 0x1ca, 0x458}},  // sorted
      {claims600, false, first300},                                 // no more than the file holds
      {{2, 2, 0x12, 0x13}, false, {}},                              // another version
      {{1, -4, 0x12}, false, {}},                                   // a negative count
      {{1, 2, 0x12, 0x13}, true, {}},                               // /menu
      {{1}, false, {}},                                             // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    menufile(c.words);
    parmenu = c.option;
    anzhidden = 7;
    readmenudat();
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(anzhidden, static_cast<int16_t>(c.hidden.size()));
  }
  // More than 500: the first 500 count.
  std::vector<int> many{1, 700};
  for (int i = 0; i < 700; ++i) many.push_back(i);
  menufile(many);
  parmenu = false;
  readmenudat();
  EXPECT_EQ(anzhidden, 500);
  EXPECT_EQ(hidden.back(), 499);
  EXPECT_TRUE(menuhidden(0x10));
  EXPECT_FALSE(menuhidden(500));
}

}  // namespace
}  // namespace dunrik
