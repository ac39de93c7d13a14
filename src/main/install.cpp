#include "main/install.h"

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/config.h"
#include "app/extramenu.h"
#include "app/language.h"
#include "app/hooks.h"
#include "app/infoboxes.h"
#include "app/startchecks.h"
#include "app/startpassword.h"
#include "app/runstate.h"
#include "app/startup.h"
#include "base/debug.h"
#include "msgbase/hooks.h"
#include "msgbase/schema.h"
#include "platform/conskey.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"

namespace dunrik {

void installprogramhooks()
{
  installmsgbasehooks();
  installappmsgbasehooks();
  installappboxes();
  apphooks.readjn.install([](const std::string& text, bool def) { return readjn(text, def); });
  apphooks.readit.install([](int width, const std::string& text, const std::string& buttons, int def, bool& brk) {
    return readit(width, text, buttons, def, brk);
  });
  apphooks.diabox.install([](int width, int height, const std::string& title, int& x, int& y) {
    diabox(width, height, title, x, y);
  });
  apphooks.wait.install([] { dunrik::wait(curon); });
  msgbasehooks.initpwsystem.install([] { initpwsystem(); });
  msgbasehooks.dw32welcome.install([] { dw32welcome(); });
  confighooks.readmenus.install([] {
    setmenus();
    readmenudat();
  });
  // The first-server dialog belongs to the configuration dialogs, which
  // are not built yet: a first start goes on without a server.
  startcheckhooks.get_first_box.install(
      [](DB) { debuglog("start", "get_first_box: the first-server dialog is not built yet", 2); });
  // The language question comes before the full screen is open.
  languagehooks.key.install([] { return rawconsolekey(); });
  runhooks.cfgsave.install([] { cfgsave(); });
  appscreenhooks.dispfunctionkeys = [](bool editor) { dispfunctionkeys(editor); };
}

}  // namespace dunrik
