// What the start-up, the password and the information boxes need of the
// dialog toolkit: the button row, the yes/no question, the question box
// with buttons, the help-page stack, the dialog box, the wait for a key and
// the shell key's lock. The fallbacks keep the program going without the
// toolkit (a button row answers its default, a question its default, the
// dialog box is a message box) and say so in the debug log; the program
// entry installs the real ones, tests install fakes.
#pragma once

#include <cstdint>
#include <string>

#include "base/hook.h"
#include "ui/keys.h"

namespace dunrik {

struct FrameHooks {
  FrameHooks();
  void reset();

  // Buttons separated by commas, "^" before the hot key; the chosen one
  // from 1, 0 on Esc.
  Hook<int(int x, int y, int abs, const std::string& buttons, int def, bool homeend, taste& retkey)>
      readbutton;
  Hook<bool(const std::string& text, bool def)> readjn;
  // A box of width with the text and a row of buttons; brk on Esc.
  Hook<int(int width, const std::string& text, const std::string& buttons, int def, bool& brk)> readit;
  Hook<void(int page)> pushhp;
  Hook<void()> pophp;
  // A box in the dialog colours; x, y its top-left corner.
  Hook<void(int width, int height, const std::string& title, int& x, int& y)> diabox;
  // Waits for a key with the normal cursor shape.
  Hook<void()> wait;
  // false: the shell key is refused until true comes.
  Hook<void(bool allowed)> dosallowed;
};
extern FrameHooks framehooks;

}  // namespace dunrik
