// The menu table: what registers there runs, a later registration
// replaces an earlier one, an entry without an action reports so, and the
// program's start-up registers every entry that has a dialog.
#include "app/menudispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/debug.h"
#include "base/resets.h"
#include "main/install.h"

namespace dunrik {
namespace {

class MenuDispatch : public ::testing::Test {
 protected:
  void SetUp() override { resetall(); }
  void TearDown() override { resetall(); }
};

TEST_F(MenuDispatch, RegisteredActionsRunAndReplace)
{
  std::vector<int> ran;
  registermenuentries({{0x0a1, [&] { ran.push_back(1); }}, {0x0a2, [&] { ran.push_back(2); }}});
  registermenuentry(0x0a2, [&] { ran.push_back(3); });
  EXPECT_TRUE(runmenuentry(0x0a1));
  EXPECT_TRUE(runmenuentry(0x0a2));
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  // An action may register anew while it runs.
  registermenuentry(0x0a3, [&] { registermenuentry(0x0a3, [&] { ran.push_back(5); }); });
  EXPECT_TRUE(runmenuentry(0x0a3));
  EXPECT_TRUE(runmenuentry(0x0a3));
  EXPECT_EQ(ran.back(), 5);

  EXPECT_FALSE(menuentryregistered(0x0a4));
  EXPECT_FALSE(runmenuentry(0x0a4));
  const auto& log = lastlogmessages();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("menu entry 0A4"), std::string::npos) << log.back();

  resetmenuentries();
  EXPECT_FALSE(runmenuentry(0x0a1));
}

// The entries the frame, the help menu and the start-up wiring ran before
// there was one table.
TEST_F(MenuDispatch, StartUpRegistersEveryEntryWithADialog)
{
  installprogramhooks();
  for (std::int32_t e : {0x011, 0x018, 0x1c9, 0x298, 0x292, 0x293, 0x294, 0x295, 0x2a1, 0x2a2, 0x2a3, 0x2a4, 0x015,
                         0x016, 0x069, 0x1ca, 0x291})
    EXPECT_TRUE(menuentryregistered(e)) << std::hex << e;
  EXPECT_FALSE(menuentryregistered(0x0a1));
}

}  // namespace
}  // namespace dunrik
