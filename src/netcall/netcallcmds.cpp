/*
 * Handles calls and mailings started by command: one routine waits for a set time and then starts
 * the netcall, another takes a finished message file into a server's outgoing buffer, and the rest
 * read stored times from TIMING.DAT. The wait polls timeleft until it reports zero, and the Space
 * key ends it early by moving the target to the present minute. It shares forcepoll with the
 * netcall services, set for that one call and cleared afterwards.
 */
#include "netcall/netcallcmds.h"

#include <fstream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/appscreen.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "msgbase/addresses.h"
#include "msgbase/buffercheck.h"
#include "msgbase/import.h"
#include "app/cmdline.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

std::string two(int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::string timeleft(const std::string& zeit)
{
  const std::string now = time();
  // Zero holds for the whole target minute, so a wait that looks a few seconds late still ends.
  // Without this test 06:30:01 against 06:30 would give 23:59:59.
  if (now.substr(0, 5) == zeit.substr(0, 5)) return "00:00:00";
  const int target = ival(zeit.substr(0, 2)) * 3600 + ival(zeit.substr(3, 2)) * 60;
  const int cur = ival(now.substr(0, 2)) * 3600 + ival(now.substr(3, 2)) * 60 + ival(now.substr(6, 2));
  int d = target - cur;
  // A time already past today means tomorrow: at 23:15:20 a target of 06:30 gives -60320 seconds,
  // plus 86400 makes 26080, shown as 07:14:40.
  if (d < 0) d += 86400;
  return two(d / 3600) + ":" + two(d / 60 % 60) + ":" + two(d % 60);
}

void netcall_at(std::string zeit, std::string boxname)
{
  if (zeit.empty()) {
    zeit = time().substr(0, 5);
    if (boxname.empty()) boxname = defaultbox;
    int x = 0, y = 0;
    dialog(36, 5, "", x, y);
    maddtime(3, 2, getres2(704, 1), zeit, false);
    maddtext(31, 2, getres2(704, 2), 0);
    maddstring(3, 4, getres2(704, 3), boxname, 15, 20, ">");
    bool brk = false;
    readmask(brk);
    enddialog();
    if (brk) return;
  }
  int x = 0, y = 0;
  msgbox(38, 7, "", x, y);
  attrtxt(col.colmbox);
  wrt(x + 3, y + 2, getres2(704, 4));
  attrtxt(col.colmboxhigh);
  wrt2(boxname);
  attrtxt(col.colmbox);
  wrt2(getres2(704, 5) + zeit);
  const std::string lead = getres2(704, 6);
  wrt(x + 3, y + 4, lead);
  const int cx = x + 3 + static_cast<int>(lead.size());
  bool abort = false;
  std::string shown;
  for (;;) {
    const std::string left = timeleft(zeit);
    // The clock is drawn when its text changes, not at each turn of the polling loop.
    if (left != shown) {
      attrtxt(col.colmboxhigh);
      wrt(cx, y + 4, left);
      shown = left;
    }
    if (left == "00:00:00") break;
    multi2();
    if (keypressed()) {
      // hotkeys is off while this one key is read and then gets its former value back, whatever
      // that was.
      const bool hk = hotkeys;
      hotkeys = false;
      taste t;
      get(t, curoff);
      hotkeys = hk;
      if (t == " ") {
        zeit = time().substr(0, 5);
        forcepoll = true;
      } else if (t == keyesc || t == std::string("\0\xf3", 2)) {
        abort = true;
        break;
      }
    } else {
      dwidle();
    }
  }
  closebox();
  // Space set forcepoll: the call starts whatever no-call window is open.
  if (!abort) netcall(true, boxname, false, false, false);
  // Cleared after an abort as well, so later calls respect the no-call windows again.
  forcepoll = false;
}

void autosend(const std::string& arg)
{
  std::string s = arg;
  const std::size_t p = s.find(':');
  if (p == std::string::npos) {
    trfehler(716, 30);
    return;
  }
  const std::size_t u = s.find('_');
  // An underscore stands for the colon of a numeric server name, since the first colon ends the
  // name: "21_100:OUT.PP" means server "21:100" and file "OUT.PP". The length stays the same, so p
  // still marks the split.
  if (u != std::string::npos && u < p && ival(s.substr(0, u)) > 0 && isnum(s.substr(0, u))) s[u] = ':';
  const std::string box = s.substr(0, std::min<std::size_t>(p, 20));
  if (!isbox(box)) {
    trfehler1(709, box, 30);
    return;
  }
  const std::string file = s.substr(p + 1);
  if (!existf(file)) return;
  // The file is deleted after it was both read into the base and appended to the server's buffer;
  // if either fails it stays.
  if (puffereinlesen(file, box, false, true, parempfbest, 0) && apppuffer(box, file))
    std::remove(dospath(file).c_str());
}

std::string timingdate(const std::string& key)
{
  std::ifstream f(dospath(ownpath + "TIMING.DAT"), std::ios::binary);
  if (!f) return "";
  std::string line;
  while (std::getline(f, line)) {
    if (line.find(key) == std::string::npos) continue;
    const std::size_t l = key.size();
    if (line.size() < l + 14) return "";
    // Positions count from 1, as pairs of characters behind the key. "REORG=AA.BB.CC DD:EE" comes
    // out as "CCBBAADDEE", an order in which results can be compared as strings. A line too short
    // for this gives an empty result and ends the search.
    auto at = [&](std::size_t pos) { return line.substr(pos - 1, 2); };
    return at(l + 7) + at(l + 4) + at(l + 1) + at(l + 10) + at(l + 13);
  }
  return "";
}

std::string reorgdate() { return timingdate("REORG="); }

}  // namespace dunrik
