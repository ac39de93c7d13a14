// A headless screen and keyboard for user-interface tests: an 80 × 25
// page, keys pushed as the terminal would send them, every unit back at its
// start (the reset registry) before and after each test. The screen is
// installed for the test only: the back end in use before comes back
// before the screen ends.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/resets.h"
#include "base/settings.h"
#include "platform/keys_console.h"
#include "platform/screen.h"
#include "platform/screen_headless.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"

namespace dunrik::test {

class HeadlessUi : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetall();
    installed.emplace(screen);
  }
  void TearDown() override
  {
    installed.reset();
    resetall();
  }

  // A blank page and screen again (still installed), the cursor at (1, 1):
  // for a test that runs several cases in a row.
  void restartscreen()
  {
    installed.reset();
    resetscreenpage();
    screen.reset();
    installed.emplace(screen);
    resetscreenoutput();
  }

  HeadlessScreen screen;
  std::optional<ScreenBackendScope> installed;
};

}  // namespace dunrik::test
