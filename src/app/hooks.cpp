#include "app/hooks.h"

#include "app/unpack.h"

namespace dunrik {

AppHooks::AppHooks()
    : file_box([](const std::string&, bool) { return std::string(); }),
      readbutton([](int, int, const std::string&, int, int) { return 0; }),
      arctype([](const std::string& fn) { return archivekind(fn); })
{
}

void AppHooks::reset()
{
  saveconfig.reset();
  file_box.reset();
  readbutton.reset();
  arctype.reset();
}

AppHooks apphooks;

void resetapphooks() { apphooks.reset(); }

}  // namespace dunrik
