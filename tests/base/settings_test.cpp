/*
 * Checks the settings table as a whole: an entry joins a key, a pointer to its global variable, a
 * default and a range, and std::visit reaches the variable by its type. The first two tests walk
 * over every entry; the last swaps the shell hook for a fake and back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/upcalls.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/path.h"
#include "basefakes.h"

namespace dunrik {
namespace {

// Every entry of the table gets its default back, whatever it held.
TEST(Settings, ResetGivesEveryTableEntryItsDefault)
{
  for (const SettingDef& s : settingstable()) {
    std::visit(
        [](auto* var) {
          using T = std::remove_pointer_t<decltype(var)>;
          // The branches are chosen at compile time, as each compiles only for its own type. The
          // sum is cast back to T and may wrap in a narrow type, but still differs from the old
          // value.
          if constexpr (std::is_same_v<T, std::string>)
            *var = "changed";
          else if constexpr (std::is_same_v<T, bool>)
            *var = !*var;
          else
            *var = static_cast<T>(*var + 7);
        },
        s.var);
  }
  resetsettings();
  for (const SettingDef& s : settingstable()) {
    const auto def = settingdefault(s);
    std::visit(
        [&](auto* var) {
          using T = std::remove_pointer_t<decltype(var)>;
          if constexpr (std::is_same_v<T, std::string>) {
            EXPECT_EQ(*var, std::get<std::string>(def)) << s.key;
          } else if constexpr (std::is_same_v<T, bool>) {
            EXPECT_EQ(*var, std::get<bool>(def)) << s.key;
          } else {
            EXPECT_EQ(*var, std::get<int64_t>(def)) << s.key;
          }
        },
        s.var);
  }
  EXPECT_EQ(maxcrosspost, 10);
  EXPECT_EQ(empfbkennung, "##");
  EXPECT_EQ(druckprog, "lpt");
}

TEST(Settings, KeysAreUniqueAndDefaultsLieInTheirRange)
{
  std::set<std::string> keys;
  std::set<const void*> vars;
  for (const SettingDef& s : settingstable()) {
    // Entries without a key are left out. The others are compared in upper case, because lookup
    // ignores case, as "zc-mime" shows below.
    if (!s.key.empty()) {
      EXPECT_TRUE(keys.insert(fnupper(s.key)).second) << s.key;
    }
    // With two entries for one variable, the later would overwrite the earlier's default at a
    // reset.
    std::visit([&](auto* var) { EXPECT_TRUE(vars.insert(var).second) << s.key; }, s.var);
    if (const int64_t* d = std::get_if<int64_t>(&s.def)) {
      EXPECT_LT(s.min, s.max) << s.key;
      EXPECT_GE(*d, s.min) << s.key;
      EXPECT_LE(*d, s.max) << s.key;
    }
  }
  const SettingDef* z = findsetting("zc-mime");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(std::get<bool*>(z->var), &zc_mime);
  EXPECT_EQ(findsetting("NoSuchKey"), nullptr);
  EXPECT_EQ(findsetting(""), nullptr);
}

// The one shell hook: its fallback runs the command; resetunder("base/upcalls/")
// brings the fallback back after a fake.
TEST(Hooks, ShellRunsThroughTheOneHook)
{
  EXPECT_EQ(shell("exit 3", 0, 0), 3);
  std::string seen;
  fakeshell().shell_ = [&](const std::string& c, int, int) { seen = c; return 0L; };
  // The 0 comes from the fake; the real command would return 3.
  EXPECT_EQ(shell("exit 3", 0, 0), 0);
  EXPECT_EQ(seen, "exit 3");
  resetunder("base/upcalls/");
  EXPECT_EQ(shell("exit 4", 0, 0), 4);
}

}  // namespace
}  // namespace dunrik
