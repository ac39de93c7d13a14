#include "app/dbhandles.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "platform/dosfile.h"
#include "platform/screen.h"
#include "ui/menu.h"

namespace dunrik {

void initdw1unit()
{
  static bool armed = false;
  if (armed) return;
  armed = true;
  // A fatal end closes the tables too, before the clean-up installed so far.
  addfatalcleanup([] {
    try {
      exitdw1unit();
    } catch (...) {
      // The program ends anyway; the tables are left to their recovery.
    }
  });
}

void exitdw1unit()
{
  static bool running = false;
  if (running) return;
  running = true;
  ioresult();
  if (!closed) closedatabases();
  syssetbackintensity();
  freemain();
  running = false;
}

std::string aufnahme_string()
{
  const std::string s = getres2(108, std::min<int>(useraufnahme, 3));
  freeres();
  return s;
}

bool notempty(std::string& s)
{
  if (s.find_first_not_of(' ') != std::string::npos) return true;
  errsound();
  return false;
}

}  // namespace dunrik
