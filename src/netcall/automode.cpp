#include "netcall/automode.h"

#include "app/cmdline.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "msgbase/import.h"

namespace dunrik {

bool automode()
{
  debuglog("start", "AutoMode", 5);
  // A buffer to import as received mail of the default server; the file
  // stays.
  if (!parpuffer.empty() && existf(parpuffer))
    puffereinlesen(parpuffer, defaultbox, parpufed, false, parempfbest, 0);
  if (!parsendbuf.empty()) debuglog("start", "automode: sending a buffer (/ips:) is not built yet", 2);
  pargelesen = false;
  return false;
}

}  // namespace dunrik
