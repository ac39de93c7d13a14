#include "app/dbhandles.h"

#include <algorithm>
#include <cstdlib>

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
  static const bool installed = [] {
    std::atexit([] { exitdw1unit(); });
    return true;
  }();
  (void)installed;
}

void exitdw1unit()
{
  ioresult();
  if (!closed) closedatabases();
  syssetbackintensity();
  freemain();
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
