// The hooks of the application frame (see base/hook.h for the pattern):
// services that the server parameter files and the file helpers need of
// units that sit beside or above them and are installed at start-up (the
// file selector, the button row of the forms,
// the archive-kind test of the archive viewer). resetapphooks() puts every
// one back to its fallback.
#pragma once

#include <cstdint>
#include <string>

#include "base/hook.h"

namespace dunrik {

struct AppHooks {
  AppHooks();
  void reset();

  // The file selector on a mask such as "C:\DATA\*.*": the chosen file's
  // name, empty on Escape; changedir lets the user change directories.
  // Fallback: empty (nothing chosen).
  Hook<std::string(const std::string& mask, bool changedir)> file_box;
  // A row of buttons at x, y ("^" before each hot key, comma-separated);
  // the chosen button from 1, 0 on Escape. def is the preselected button,
  // help the help page. Fallback: 0 (Escape).
  Hook<int(int x, int y, const std::string& buttons, int def, int help)> readbutton;
  // The archive kind of a file by its contents: 1 ARC, 2 LZH, 3 ZOO, 4 ZIP,
  // 5 ARJ, 6 PAK, 7 DWC, 8 HYP, 9 SQZ, 10 tar, 11 RAR, 12 UC2, 0 none,
  // negative for a self-extracting archive. Fallback: arctype()
  // (app/archive.h).
  Hook<int8_t(const std::string& fn)> arctype;
  // What the start-up, the start password and the information boxes need
  // of the dialog toolkit. The fallbacks keep a start going without it
  // and say so in the debug log: the yes/no question answers its default,
  // the question box with buttons its default button, the dialog box is a
  // message box, the wait reads one key, the shell lock does nothing.
  Hook<bool(const std::string& text, bool def)> readjn;
  // A box of width with the text and a row of buttons; brk on Escape.
  Hook<int(int width, const std::string& text, const std::string& buttons, int def, bool& brk)> readit;
  // A box in the dialog colours; x, y its top-left corner.
  Hook<void(int width, int height, const std::string& title, int& x, int& y)> diabox;
  // Waits for a key.
  Hook<void()> wait;
  // false: the shell key is refused until true comes.
  Hook<void(bool allowed)> dosallowed;
};

extern AppHooks apphooks;

// Every hook of the application frame back to its fallback.
void resetapphooks();

}  // namespace dunrik
