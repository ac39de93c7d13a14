// Every menu entry has its help page in the help file of its language: the
// menus set page 10000 + menu × 100 + item for the entry under the bar, so
// an entry without a page would show the "no help" page. The entries are
// read from the menu texts of the compiled language file, together with
// the entries the program builds itself (the extra menu's programs and its
// empty line, whose number is 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/resource.h"
#include "ui/helpview.h"
#include "ui/menu.h"
#include "ui/menu_entries.h"

namespace dunrik {
namespace {

struct Entry {
  std::string where;
  int nr;
};

// The entry numbers of one menu text: the fields after the menu's name
// (withname) or all fields, each beginning with three hex digits; "-" is a
// separator line.
std::vector<Entry> menuentries(const std::string& text, bool withname, const std::string& where)
{
  std::vector<Entry> out;
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string field = text.substr(start, end - start);
    if (!(first && withname) && field != "-") {
      const bool hex = field.size() >= 3 && std::all_of(field.begin(), field.begin() + 3, [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                       });
      out.push_back({where + ": " + field, hex ? std::stoi(field.substr(0, 3), nullptr, 16) : -1});
    }
    first = false;
    start = end + 1;
  }
  return out;
}

TEST(MenuHelpPages, EntriesAreReadFromTheMenuTexts)
{
  const auto e = menuentries("Haupt,001^Dunrik∙1,-,0F5^Relogin,08E!^Datei ...", true, "x");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].nr, 0x001);
  EXPECT_EQ(e[1].nr, 0x0f5);
  EXPECT_EQ(e[2].nr, 0x08e);
  EXPECT_EQ(menuentries("021^Kalender", false, "x").at(0).nr, 0x021);
  EXPECT_EQ(menuentries("Haupt,^Kaputt", true, "x").at(0).nr, -1);
  EXPECT_EQ(menuhelppage(0x2a4), 14204);
  EXPECT_EQ(menuhelppage(0x0c2), 11202);
}

class MenuHelpPagesOf : public ::testing::TestWithParam<char> {};

TEST_P(MenuHelpPagesOf, EveryMenuEntryHasItsPage)
{
  const std::string dir = std::string(DUNRIK_BINARY_DIR) + "/";
  if (resisopen()) closeresource();
  openresource(dir + "TAMRIX-" + GetParam() + ".RES");
  std::vector<Entry> entries;
  for (int i = 0; i <= 42; ++i) {
    const auto found = menuentries(getres2(10, i), true, "10." + std::to_string(i));
    entries.insert(entries.end(), found.begin(), found.end());
  }
  for (int i : {100, 101}) {
    const auto found = menuentries(getres2(10, i), false, "10." + std::to_string(i));
    entries.insert(entries.end(), found.begin(), found.end());
  }
  freeres();
  closeresource();
  ASSERT_GT(entries.size(), 200u);
  // The extra menu's programs (entry numbers 025h to 02Eh) and its empty line.
  for (int nr = 0x025; nr <= 0x02e; ++nr) entries.push_back({"extra program", nr});
  entries.push_back({"empty line of the extra menu", 0});

  ASSERT_TRUE(inithelp(dir + "TAMRIX-" + GetParam() + ".HLP", 1, 1, false, false, false));
  const auto pages = helppages();
  releasehelp();
  for (const Entry& e : entries) {
    ASSERT_GE(e.nr, 0) << e.where << ": no entry number";
    EXPECT_TRUE(std::binary_search(pages.begin(), pages.end(), menuhelppage(e.nr)))
        << e.where << ": help page " << menuhelppage(e.nr) << " is missing";
  }
}

// The Help menu and its Special menu open fixed topic pages (keys, menus,
// usage; nets, addresses, Fido, licence): the dispatcher's table runs
// do_help with the page of each item.
TEST_P(MenuHelpPagesOf, TheHelpMenusTopicPagesExist)
{
  std::vector<Entry> topics;
  for (const MenuCommand& c : kMenuCommands) {
    if (std::string(c.command) != "do_help") continue;
    EXPECT_EQ(c.from, c.to) << "one page per item";
    ASSERT_NE(c.args[0], nullptr);
    topics.push_back({"menu " + std::to_string(c.menu) + " item " + std::to_string(c.from), std::stoi(c.args[0])});
  }
  ASSERT_EQ(topics.size(), 7u);

  ASSERT_TRUE(inithelp(std::string(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-") + GetParam() + ".HLP", 1, 1, false, false, false));
  const auto pages = helppages();
  releasehelp();
  for (const Entry& e : topics)
    EXPECT_TRUE(std::binary_search(pages.begin(), pages.end(), e.nr)) << e.where << ": help page " << e.nr
                                                                      << " is missing";
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuHelpPagesOf, ::testing::Values('D', 'E'));

}  // namespace
}  // namespace dunrik
