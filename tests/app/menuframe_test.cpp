// The entries the application frame runs itself: the help menu's pages
// (keys, menus, usage, the special pages) and its last page, shown in the
// help box from the program's compiled help file.
#include "app/menuframe.h"

#include "app/menudispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "../ui/inout_fixture.h"
#include "base/resource.h"
#include "base/settings.h"
#include "ui/helpkeys.h"
#include "ui/helpview.h"
#include "ui/keys.h"
#include "ui/windows.h"

namespace dunrik {
namespace {

class MenuFrame : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    resethelpkeys();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    olddocdir = docdir;
    docdir = std::string(DUNRIK_BINARY_DIR) + "/";
    helpfile = "TAMRIX-E.HLP";
    registerframemenuentries();
  }
  void TearDown() override
  {
    resethelpkeys();
    docdir = olddocdir;
    closeresource();
    InoutUi::TearDown();
  }
  std::string olddocdir;
  // Runs the entry from the menu table; one without an action is noted.
  void run(std::int32_t entry)
  {
    if (!runmenuentry(entry)) unhandled.push_back(entry);
  }
  std::vector<std::int32_t> unhandled;
};

TEST_F(MenuFrame, HelpMenuEntriesShowTheirPages)
{
  struct Case {
    std::int32_t entry;
    int page;
  };
  const Case cases[] = {{0x293, 2},    {0x294, 3},  {0x295, 13},    {0x2a1, 1010},
                        {0x2a2, 12},   {0x2a3, 30100}, {0x2a4, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    keyboard(std::string(keyesc));
    run(c.entry);
    EXPECT_EQ(helpcurrentpage(), c.page);
    EXPECT_EQ(wpp(), 0);
  }
  // The last page: the help box opens again on the page shown before.
  keyboard(std::string(keyesc));
  run(kMenuLastHelpPage);
  EXPECT_EQ(helpcurrentpage(), 11);
  EXPECT_FALSE(keypressed());  // the box took the Esc
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace dunrik
