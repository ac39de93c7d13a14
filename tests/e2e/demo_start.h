// The start shared by the demo programs that script tests drive on a real
// terminal: the terminal as the screen back end at 80 × 25, with the key,
// input and window units at their start.
#pragma once

#include <cstdio>
#include <string>

#include "base/settings.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keys.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"

namespace dunrik::test {

// False, with the reason on standard error under name, when the terminal
// cannot be opened.
inline bool startdemoscreen(const char* name)
{
  std::string error;
  if (!startterminalscreen(error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return false;
  }
  syssetscreensize(25, 80);
  screenwidth = 80;
  screenlines = 25;
  initinoutunit();
  initkeysunit();
  initwindwunit();
  return true;
}

}  // namespace dunrik::test
