/*
 * Turns the variables filled from the command line into actions, one after another. Each step is
 * guarded by its own variable, so one start may run several of them, and a step that reports an
 * error does not keep the later ones from running. The work itself lies in the netcall, timing,
 * import and browser routines; here only the order, the checks of the arguments and the decision
 * whether the program ends are kept.
 */
#include "netcall/automode.h"

#include "app/cmdline.h"
#include "app/fkeyprog.h"
#include "app/upcalls.h"
#include "app/runstate.h"
#include "app/startchecks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "msgbase/addresses.h"
#include "msgbase/import.h"
#include "netcall/netcallcmds.h"
#include "netcall/netcalldriver.h"
#include "netcall/timinglist.h"
#include "netcall/upcalls.h"
#include "ui/keys.h"

namespace dunrik {

// The result becomes true when the timing list of partiming returns true, when the archive viewer
// was asked for (even if its file is missing), or when parexit is set.
bool automode()
{
  debuglog("start", "AutoMode", 5);
  bool result = false;
  if (!parsetuser.empty()) appconfigdialogs->setusername(parsetuser);
  // A buffer to import as received mail of the default server; the file
  // stays.
  if (!parpuffer.empty() && existf(parpuffer))
    puffereinlesen(parpuffer, defaultbox, parpufed, false, parempfbest, 0);
  if (!parsendbuf.empty()) autosend(parsendbuf);
  if (!parnetcall.empty()) {
    // With parnspecial the argument is a number from 1 to 20, not a server name: "7" passes 7 to
    // autotiming, "21" gives error 749.
    if (parnspecial) {
      const std::int32_t n = ival(parnetcall);
      if (n >= 1 && n <= 20)
        autotiming(-1, true, false, true, static_cast<std::uint8_t>(n));
      else
        trfehler1(749, parnetcall, 60);
    } else if (parnetcall == "*") {
      autotiming(-1, true, false, false, 1);
    } else if (!isbox(parnetcall)) {
      trfehler1(717, parnetcall, 60);
    } else if (parnctime.empty()) {
      netcall(true, parnetcall, false, parrelogin, false);
    } else {
      netcall_at(parnctime, parnetcall);
    }
  }
  if (partiming > 0 && autotiming(partiming, false, false, false, 1)) result = true;
  if (parreorg) {
    bool brk = false;
    appbrowser->msgreorgscan(true, false, brk);
    if (!brk) appbrowser->msgreorg();
  }
  if (parpack || parxpack) ncmaintenance->pack(parxpfile, parxpack);
  if (!parav.empty()) {
    // A bare name is looked for in the directory the program started in.
    std::string fn = parav;
    if (fn.find_first_of("\\:/") == std::string::npos) {
      std::string dir = shellpath;
      if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '/';
      fn = dir + fn;
    }
    if (!existf(fn))
      trfehler1(718, fn, 60);
    else
      ncmaintenance->arcviewer(fn);
    result = true;
  }
  // The cast lets characters from 128 up through, which are negative where char is signed; blank
  // and control codes mean no key.
  if (static_cast<unsigned char>(parkey) > ' ') keyboard(std::string(1, parkey));
  if (parssaver) appbrowser->scsaver();
  if (parexit) result = true;
  pargelesen = false;
  return result;
}

}  // namespace dunrik
