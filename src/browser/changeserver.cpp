// Moving every board, user, automatic message and pseudonym from one
// server to another in one pass, with the counts on screen.
#include <algorithm>
#include <functional>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/dbhandles.h"
#include "base/resource.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/keyhelp.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kChange = 2734;
constexpr uint8_t kFido = 30;

void showcount(int32_t x, int32_t y, int32_t n)
{
  attrtxt(col.coldiahigh);
  wrt(x, y, strsn(n, 4));
}

// Every row of table d (index 0, from the first) whose server is oldbox
// and that take() accepts gets newbox; the count on screen at (x, y).
int32_t walk(DB d, int pollfield, const std::string& oldbox, const std::string& newbox, int32_t x, int32_t y,
             const std::function<bool()>& take, const std::function<void()>& also)
{
  const uint16_t ix = dbgetindex(d);
  dbsetindex(d, 0);
  dbgotop(d);
  int32_t n = 0;
  while (!dbeof(d)) {
    if (upper437(pollfield >= 0 ? dbreadnstr(d, pollfield) : dbreadstr(d, "pollbox")) == oldbox && take()) {
      ++n;
      showcount(x, y, n);
      if (pollfield >= 0)
        dbwritenstr(d, pollfield, newbox);
      else
        dbwritestr(d, "pollbox", newbox);
      also();
    }
    dbnext(d);
  }
  dbflush(d);
  dbsetindex(d, ix);
  return n;
}

}  // namespace

void changepollbox()
{
  std::string oldbox, newbox;
  bool boards = true, users = true, maps = true, autos = true, pseudos = true;
  int32_t x = 0, y = 0;
  // As wide as the longest switch needs: "[x]" and its label from column 3.
  int32_t width = 38;
  for (const int line : {4, 5, 6, 9, 10})
    width = std::max<int32_t>(width, 12 + static_cast<int32_t>(getres2(kChange, line).size()));
  boxes::dialog(width, 13, getres2(kChange, 1), x, y);
  formstate.pb_field = 0;
  formstate.ntyp_y = 0;
  maddstring(3, 2, getres2(kChange, 2), oldbox, 15, 20, "");
  mhnr(780);
  mappcustomsel(boxselproc, false);
  msetvfunc(notempty);
  maddstring(3, 3, getres2(kChange, 3), newbox, 15, 20, "");
  mappcustomsel(boxselproc, false);
  msetvfunc(vtestpollbox);
  maddbool(3, 5, getres2(kChange, 4), boards);
  maddbool(3, 6, getres2(kChange, 5), users);
  maddbool(3, 7, getres2(kChange, 6), maps);
  maddbool(3, 8, getres2(kChange, 9), autos);
  maddbool(3, 9, getres2(kChange, 10), pseudos);
  bool brk = false;
  readmask(brk);
  closemask();
  if (brk || trim(newbox).empty()) {
    closebox();
    return;
  }
  oldbox = upper437(trim(oldbox));
  std::string mapsadr;
  uint8_t oldnt = 0;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, oldbox);
    if (!dbfound()) return;
    oldnt = static_cast<uint8_t>(dbreadint(d, "netztyp"));
    mapsadr = upper437(dbreadstr(d, "NameOMaps") + "@" + oldbox + ntautodomain(oldbox, true));
  });
  const uint8_t newnt = ntboxnetztyp(newbox);
  const bool rfc = hasflag(newbrettflags(newnt), BoardFlag::rfc);
  attrtxt(col.coldialog);
  wrt(x + 2, y + 10, getres2(kChange, 7));
  wrt(x + 2, y + 11, getres2(kChange, 8));
  wrt(x + 19, y + 10, getres2(kChange, 11));
  wrt(x + 19, y + 11, getres2(kChange, 12));
  const auto none = [] {};
  if (boards)
    walk(bbase, bb_pollbox, oldbox, newbox, x + 10, y + 10, [] { return true; },
         [rfc] { setboardflag(bbase, BoardFlag::rfc, rfc); });
  if (users) {
    const std::string own = "@" + oldbox;
    walk(ubase, ub_pollbox, oldbox, newbox, x + 10, y + 11,
         [&] {
           const std::string name = upper437(dbreadnstr(ubase, ub_username));
           if (maps && !mapsadr.empty() && name == mapsadr) return true;
           return name.find(own) == std::string::npos;
         },
         none);
  }
  if (autos) withtable("AUTOMSG", [&](DB d) { walk(d, -1, oldbox, newbox, x + 32, y + 10, [] { return true; }, none); });
  if (pseudos)
    withtable("PSEUDOS", [&](DB d) { walk(d, -1, oldbox, newbox, x + 32, y + 11, [] { return true; }, none); });
  if (boards && oldnt == kFido) {
    const std::string n = newnt == kFido ? newbox : std::string();
    withtable("GRUPPEN", [&](DB d) {
      dbsetindex(d, 0);
      for (dbgotop(d); !dbeof(d); dbnext(d)) {
        const std::string a = dbreadstr(d, "adresse");
        const std::size_t p = a.find(oldbox);
        if (p == std::string::npos) continue;
        dbwritestr(d, "adresse", n.empty() ? std::string() : a.substr(0, p) + n + a.substr(p + oldbox.size()));
      }
      dbflush(d);
    });
  }
  if (boards || users || autos || pseudos) {
    signal();
    wkey(2, false);
  }
  aufbau = true;
  closebox();
}

}  // namespace dunrik
