/*
 * Holds the replaceable services of the application frame in one global, apphooks, with a fallback
 * for each. Callers go through the hook and need not know whether a real service is installed;
 * resetapphooks() undoes all installations at once.
 */
#include "app/hooks.h"

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/filehelpers.h"
#include "app/printjob.h"
#include "app/unpack.h"
#include "base/debug.h"
#include "base/printer.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "ui/keyloop.h"
#include "base/resets.h"

namespace dunrik {

// The archive test calls dunrik::arctype with its namespace because the plain name would find the
// hook member of the same name.
AppHooks::AppHooks()
    : file_box([](const std::string&, bool) { return std::string(); }),
      readbutton([](int, int, const std::string&, int, int) { return 0; }),
      arctype([](const std::string& fn) { return dunrik::arctype(fn); }),
      readjn([](const std::string& text, bool def) {
        debuglog("start", "hook not installed: readjn, default taken: " + text, 2);
        return def;
      }),
      readit([](int, const std::string& text, const std::string&, int def, bool& brk) {
        debuglog("start", "hook not installed: readit, default taken: " + text, 2);
        // The default then counts as a chosen button and not as Escape.
        brk = false;
        return def;
      }),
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

void AppHooks::reset()
{
  file_box.reset();
  readbutton.reset();
  arctype.reset();
  readjn.reset();
  readit.reset();
  diabox.reset();
  wait.reset();
  dosallowed.reset();
}

// Objects in one file are constructed in order, so the hooks exist before registeredreset
// registers their reset.
AppHooks apphooks;

void resetapphooks() { apphooks.reset(); }

namespace {

const ResetRegistration registeredreset{"app/hooks", resetapphooks};

}  // namespace

}  // namespace dunrik
