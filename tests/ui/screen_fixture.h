// A headless screen and keyboard for user-interface tests: an 80 × 25
// page, keys pushed as the terminal would send them, every unit of the
// screen and the keys back at its start.
#pragma once

#include <gtest/gtest.h>

#include "base/settings.h"
#include "platform/keys_console.h"
#include "platform/screen.h"
#include "platform/screen_headless.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"

namespace dunrik::test {

class HeadlessUi : public ::testing::Test {
 protected:
  void SetUp() override { resetall(); }
  void TearDown() override { resetall(); }

  void resetall()
  {
    resetscreenpage();
    resetconsolekeys();
    setscreenbackend(&screen);
    screen.reset();
    initkeysunit();
    initcharsetsystem(437);
    textattr = 7;
    gotoxy(1, 1);
    screenwidth = 80;
    screenlines = 25;
  }

  HeadlessScreen screen;
};

}  // namespace dunrik::test
