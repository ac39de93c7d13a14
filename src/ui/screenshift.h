// The screen's own coordinates for what belongs to the screen rather than
// to a window (the clock, the menu bar, the key lines): a window that
// moved when the screen changed size shifts the drawing done while it is
// on top (setdrawshift); this lifts that shift for the scope.
#pragma once

#include <cstdint>

#include "ui/screenoutput.h"

namespace dunrik {

class ScreenCoordinates {
 public:
  ScreenCoordinates() : x_(drawshiftx()), y_(drawshifty()) { setdrawshift(0, 0); }
  ~ScreenCoordinates() { setdrawshift(x_, y_); }
  ScreenCoordinates(const ScreenCoordinates&) = delete;
  ScreenCoordinates& operator=(const ScreenCoordinates&) = delete;

 private:
  std::int32_t x_, y_;
};

}  // namespace dunrik
