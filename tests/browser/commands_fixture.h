// The browser's commands on the fixture base: the stand-ins of other
// units record their call ("name(arg, arg)") in browsercalls without a
// box, and a table case starts afresh with again().
#pragma once

#include <algorithm>

#include "app/colours.h"
#include "browser/commands.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"
#include "routinesfake.h"

namespace dunrik::test {

class Commands : public BrowserFixture {
 protected:
  void SetUp() override
  {
    BrowserFixture::SetUp();
    // The stand-ins record their call without a box.
    fakeroutines().notinstalled_ = [](View&, const std::string& call) { browsercalls.push_back(call); };
  }
  int cursorline(int ya)
  {
    for (int n = 1; n <= bs.actgl; ++n) {
      const auto a = attrat(3, n + 3 + ya);
      if (a == col.colbretterinv || a == col.colmsgsinv || a == col.colmsgsinvuser) return n;
    }
    return 0;
  }
  bool called(const std::string& call) const
  {
    return std::find(browsercalls.begin(), browsercalls.end(), call) != browsercalls.end();
  }
  bool onscreen(const std::string& text) const
  {
    for (int y = 1; y <= screenlines; ++y)
      if (row(y).find(text) != std::string::npos) return true;
    return false;
  }
  // A fresh start for the next case of a table.
  void again()
  {
    resetbrowserstate();
    browsercalls.clear();
    resetmarks();
    beeps = 0;
    quit = false;
    autocrash.clear();
  }
  std::function<void(View&)> plainhotkeys = viewhotkeys;
};

}  // namespace dunrik::test
