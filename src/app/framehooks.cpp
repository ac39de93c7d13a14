#include "app/framehooks.h"

#include "base/debug.h"
#include "base/uihooks.h"
#include "ui/keyloop.h"

namespace dunrik {

FrameHooks framehooks;

FrameHooks::FrameHooks()
    : readbutton([](int, int, int, const std::string& buttons, int def, bool, taste&) {
        // retkey is left as the caller set it.
        debuglog("start", "button row not built yet, default taken: " + buttons, 2);
        return def;
      }),
      readjn([](const std::string& text, bool def) {
        debuglog("start", "yes/no question not built yet, default taken: " + text, 2);
        return def;
      }),
      readit([](int, const std::string& text, const std::string&, int def, bool& brk) {
        debuglog("start", "question box not built yet, default taken: " + text, 2);
        // Cleared so that the default counts as an answer and not as Esc.
        brk = false;
        return def;
      }),
      pushhp([](int) {}),
      pophp([] {}),
      diabox([](int width, int height, const std::string& title, int& x, int& y) {
        msgbox(width, height, title, x, y);
      }),
      wait([] {
        taste t;
        get(t, curon);
      }),
      dosallowed([](bool) {})
{
}

void FrameHooks::reset()
{
  readbutton.reset();
  readjn.reset();
  readit.reset();
  pushhp.reset();
  pophp.reset();
  diabox.reset();
  wait.reset();
  dosallowed.reset();
}

}  // namespace dunrik
