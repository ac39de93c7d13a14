// The reset registry: every linked unit's reset, lower layers first, and
// state a test leaves behind back at its start.
#include "base/resets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/seam.h"
#include "base/settings.h"
#include "platform/screen.h"
#include "ui/menu.h"

namespace dunrik {
namespace {

std::vector<std::string> calls;

TEST(Resets, LowerLayersFirstThenByName)
{
  registerreset("ui/zz-test", [] { calls.push_back("ui"); });
  registerreset("base/zz-test", [] { calls.push_back("base"); });
  registerreset("zz-nofolder", [] { calls.push_back("last"); });
  // A second registration of a name replaces the first.
  registerreset("base/zz-test", [] { calls.push_back("base again"); });
  calls.clear();
  resetall();
  EXPECT_EQ(calls, (std::vector<std::string>{"base again", "ui", "last"}));

  const std::vector<std::string> names = resetnames();
  auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  for (const char* n : {"platform/screen", "base/settings", "database/dberror", "msgbase/store", "ui/menu",
                        "ui/screenoutput", "app/menudispatch", "app/config"})
    EXPECT_LT(at(n), static_cast<long>(names.size())) << n << " is not registered";
  EXPECT_LT(at("platform/screen"), at("base/settings"));
  EXPECT_LT(at("base/settings"), at("ui/cursor"));
  EXPECT_LT(at("ui/cursor"), at("ui/menu"));
  EXPECT_LT(at("ui/menu"), at("app/config"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "base/zz-test"), 1);
}

TEST(Resets, StateLeftBehindComesBack)
{
  screenwidth = 132;
  menu[10] = "left behind";
  syssetscreensize(50, 80);
  if (!resisopen()) openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
  resetall();
  EXPECT_EQ(screenwidth, 80);
  EXPECT_TRUE(menu[10].empty());
  EXPECT_EQ(pagelines(), 25);
  EXPECT_FALSE(resisopen());
}

class Greeter {
 public:
  virtual ~Greeter() = default;
  virtual std::string greet() = 0;
};
class NullGreeter : public Greeter {
 public:
  std::string greet() override { return "null"; }
};
class OtherGreeter final : public Greeter {
 public:
  std::string greet() override { return "other"; }
};

Seam<Greeter> greeter(nullimpl<NullGreeter>(), "base/zz-seamtest/greeter");
Seam<Greeter> neighbour(nullimpl<NullGreeter>(), "base/zz-seamtest2/neighbour");

// A named seam enrolls its own reset: resetall() and a reset of its unit
// bring the null implementation back, and a reset of another unit leaves
// it alone. A scoped implementation gives way to the one before it.
TEST(Resets, NamedSeamsResetThemselves)
{
  OtherGreeter other;
  greeter.set(&other);
  neighbour.set(&other);
  resetunder("base/zz-seamtest/");
  EXPECT_EQ(greeter->greet(), "null");
  EXPECT_EQ(neighbour->greet(), "other");
  {
    ScopedSeam<Greeter> scoped(greeter, other);
    EXPECT_EQ(greeter->greet(), "other");
  }
  EXPECT_EQ(greeter->greet(), "null");
  greeter.set(&other);
  resetall();
  EXPECT_EQ(greeter->greet(), "null");
  EXPECT_EQ(neighbour->greet(), "null");
  EXPECT_EQ(&nullimpl<NullGreeter>(), greeter.current());
  const std::vector<std::string> names = resetnames();
  for (const char* n : {"base/zz-seamtest/greeter", "app/upcalls/appstartup", "msgbase/upcalls/mbdialogs",
                        "send/upcalls/sendlists", "app/toolkit/appdialogs"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

}  // namespace
}  // namespace dunrik
