// The board and user clean-up: boards without messages, users the import
// created that hold no messages and stand outside the address book, or
// (the address-book form) users without messages taken out of the
// address book. Every change is written at once; a break keeps what was
// done.
#include <algorithm>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/reorg.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

bool hasmsgs(const std::string& key)
{
  KeepIndex keep(mbase);
  dbseek(mbase, 1, key);
  return dbfound() || (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == key);
}

void unmark(int32_t rec)
{
  bmarked.erase(std::remove(bmarked.begin(), bmarked.end(), rec), bmarked.end());
}

}  // namespace

void bu_reorg(bool user, bool adrbuch)
{
  bool brk = false;
  const bool confirm = readjnesc(getres2(445, adrbuch ? 5 : user ? 4 : 3), !adrbuch, brk);
  if (brk) return;
  DB d = user ? ubase : bbase;
  int x = 0, y = 0;
  boxes::msgbox(25, 4, "", x, y);
  attrtxt(col.colmbox);
  int cx = 0;
  if (adrbuch) {
    wrt(x + 3, y + 1, getres2(445, 7));
    wrt(x + 3, y + 2, getres2(445, 8));
    cx = x + 16;
  } else {
    wrt(x + 3, y + 1, forms(getres2(445, user ? 2 : 1), 8) + ":");
    wrt(x + 3, y + 2, getres2(445, 6));
    cx = x + 13;
  }
  int32_t seen = 0, done = 0;
  auto wrstat = [&] {
    attrtxt(col.coldiahigh);
    wrt(cx, y + 1, rforms(std::to_string(seen), 5));
    wrt(cx, y + 2, rforms(std::to_string(done), 5));
  };
  const int32_t dm = aktdispmode;
  const bool showsusers = dm >= 1 && dm <= 4, showsboards = dm == 0 || dm == -1;
  KeepIndex keep(d);
  if (adrbuch) {
    dbsetindex(ubase, 2);
    dbseek(ubase, 2, "\x01");
  } else {
    dbsetindex(d, 1);
    dbgotop(d);
  }
  while (!dbeof(d) && !brk) {
    ++seen;
    const std::string name = dbreadnstr(d, user ? ub_username : bb_brettname);
    const std::string key = user ? mbrettd('U', ubase) : mbrettd(name.empty() ? 'A' : name[0], bbase);
    bool next = true;
    if (!hasmsgs(key) && !(!user && name.rfind("$/T", 0) == 0)) {
      const std::string shown = user ? name : name.substr(std::min<size_t>(1, name.size()), 80);
      const uint8_t flags = user ? userflags(ubase) : 0;
      if (adrbuch) {
        if (!hasflag(flags, UserFlag::distlist) && trim(dbreadxstr(ubase, "adresse")).empty()) {
          bool esc = false;
          if (!confirm || readjnesc(getreps2(445, 9, shown.substr(0, 55)), true, esc)) {
            const int32_t cur = dbrecno(ubase);
            dbnext(ubase);
            const int32_t following = dbeof(ubase) ? 0 : dbrecno(ubase);
            dbgo(ubase, cur);
            dbwritenint(ubase, ub_adrbuch, 0);
            ++done;
            next = false;
            if (following) dbgo(ubase, following);
            else {
              dbgoend(ubase);
              dbnext(ubase);
            }
          }
          if (esc) brk = true;
        }
      } else if (!user || (dbreadintn(ubase, ub_adrbuch) == 0 && (flags & 1) && !(flags & 4))) {
        bool esc = false;
        if (!confirm || readjnesc(getreps2(445, 10, shown.substr(0, 60)), true, esc)) {
          if ((user && showsusers) || (!user && showsboards)) unmark(dbrecno(d));
          dbdelete(d);
          ++done;
          next = false;
        }
        if (esc) brk = true;
      }
    }
    if (next) dbnext(d);
    wrstat();
    if (seen % 16 == 0 && !brk) {
      bool esc = false;
      testbrk(esc);
      if (esc) brk = readjn(getres(446), true);
    }
  }
  wrstat();
  boxes::closebox();
  freeres();
}

void breorg(bool user, bool adrbuch)
{
  bu_reorg(user, adrbuch);
  boxes::signal();
  bs.disprec[1] = 0;
  aufbau = true;
}

}  // namespace dunrik
