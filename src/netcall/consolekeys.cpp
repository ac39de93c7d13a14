#include "netcall/consolekeys.h"

#include "ui/keys.h"

namespace dunrik {

TKeySource uikeysource()
{
  return {[] { return keypressed(); }, [] { return readkey(); }};
}

bool escapefromkeyboard()
{
  bool esc = false;
  while (keypressed()) {
    char c = readkey();
    if (c == '\0') {
      if (keypressed()) readkey();  // the scan code of an extended key
    } else if (c == '\x1b') {
      esc = true;
    }
  }
  return esc;
}

}  // namespace dunrik
