// The headless screen and keyboard with the input unit, the mouse layer and
// the window unit at their start, on a fake clock that stands at 12:00:00
// on 1 January 2024 and moves only when something waits.
#pragma once

#include <string>

#include "base/debug.h"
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
