#include "main/install.h"

#include "app/appscreen.h"
#include "app/config.h"
#include "app/hooks.h"
#include "app/infoboxes.h"
#include "app/startpassword.h"
#include "app/runstate.h"
#include "app/startup.h"
#include "msgbase/hooks.h"
#include "msgbase/schema.h"
#include "ui/keyhelp.h"

namespace dunrik {

void installprogramhooks()
{
  installmsgbasehooks();
  installappmsgbasehooks();
  msgbasehooks.initpwsystem.install([] { initpwsystem(); });
  msgbasehooks.dw32welcome.install([] { dw32welcome(); });
  runhooks.cfgsave.install([] { cfgsave(); });
  appscreenhooks.dispfunctionkeys = [](bool editor) { dispfunctionkeys(editor); };
}

}  // namespace dunrik
