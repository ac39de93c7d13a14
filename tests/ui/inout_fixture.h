// The headless screen and keyboard with the input unit, the mouse layer and
// the window unit at their start, on a fake clock that stands at 12:00:00
// on 1 January 2024 and moves only when something waits.
#pragma once

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/settings.h"
#include "platform/screen.h"
#include "platform/clock.h"
#include "screen_fixture.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::test {

class InoutUi : public HeadlessUi {
 protected:
  // The input unit, the window unit and the mouse at their start again,
  // for a test that runs several cases in a row.
  void startunits()
  {
    initinoutunit();
    initwindwunit();
    resetmouse();
  }

  // A change of the display's size as the program's frame takes it: the
  // screen under the windows built anew at the new size (all dots), the
  // windows laid out again on it.
  static void dotsunderwindows()
  {
    screenresizehook = [](int cols, int lines) {
      wrelayout([&](const std::vector<std::uint8_t>&, int, int) {
        screenwidth = cols;
        screenlines = lines;
        syssetscreensize(lines, cols);
        textattr = 7;
        for (int y = 1; y <= lines; ++y) fwrt(1, y, std::string(static_cast<std::size_t>(cols), '.'));
      });
    };
  }

  // Seconds the fake clock has moved since the test began.
  double elapsed() { return toseconds(fake.now().time_since_epoch()); }

  // The n characters on screen from (x, y) rightwards.
  static std::string cells(std::int32_t x, std::int32_t y, int n)
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += copychr(x + i, y);
    return s;
  }
  // The attribute of the cell at (x, y).
  static std::uint16_t attrat(std::int32_t x, std::int32_t y)
  {
    char c;
    std::uint16_t a;
    getscreenchar(x, y, c, a);
    return a;
  }

  // Whether the debug log's recent lines hold one ending in text.
  static bool logged(const std::string& text)
  {
    for (const auto& line : lastlogmessages())
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
        return true;
    return false;
  }

  FakeClock fake{2024, 1, 1, 12, 0, 0};
  ClockGuard guard{fake};
};

}  // namespace dunrik::test
