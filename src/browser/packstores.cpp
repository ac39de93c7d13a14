// Packing the message stores after an expiry scan: each store with
// something to drop (or with dead space noted in "REORG.DAT") is rewritten
// crash-safe by packstore (msgbase/storepack.h), with a progress line per
// store, a check of the free space, and a second pass for stores skipped
// for lack of space once another store has made room.
#include <algorithm>
#include <cstdio>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "app/fkeyprog.h"
#include "browser/browserhooks.h"
#include "browser/view.h"
#include "platform/dosfile.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/reorg.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boarddates.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/storepack.h"
#include "msgbase/timing.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {

int64_t (*reorgdiskfree)() = nullptr;

namespace {

int64_t freespace()
{
  if (reorgdiskfree) return reorgdiskfree();
  return diskfree(dospath(ownpath));
}

// State shared by msgreorg and the progress callback show. Either of them may set brk, and
// msgreorg tests it before it starts another store.
struct PackBox {
  int x = 0, y = 0;
  int line = 2;     // row of the next store line
  int px = 0;       // column of the percentage
  int shown = 101;  // percentage shown last
  bool brk = false;
};

void clw(PackBox& b)
{
  attrtxt(col.colmbox);
  for (int r = 1; r <= 13; ++r) wrt(b.x + 1, b.y + r, sp(48));
  b.line = 2;
}

// Called back by packstore while a store is packed. The callback returns nothing, so a confirmed
// Esc only sets brk: the current store is still finished, and msgreorg stops after it.
void show(PackBox& b, int32_t row, int32_t count)
{
  attrtxt(col.colmbox);
  // Multiplying in 64 bits keeps large row numbers from overflowing: 30 million times 100 does not
  // fit 32 bits. Row 50 of 200 gives 25, and a count of 0 is shown as 100.
  const int pct = count > 0 ? static_cast<int>(int64_t{row} * 100 / count) : 100;
  if (pct != b.shown) {
    b.shown = pct;
    char buf[12];
    std::snprintf(buf, sizeof buf, "%3d", std::min(pct, 100));
    wrt(b.px, b.y + b.line, buf);
  }
  if (b.brk) return;
  bool esc = false;
  testbrk(esc);
  if (esc && readjn(getres(449), true)) {
    b.brk = true;
    wrt(b.x + 2, b.y + 14, getres(450));
  }
}

// Locks one support board: writing to it is refused, replies go to the
// general board.
void rerout(bool znetz, const std::string& brett, bool sperre)
{
  const std::string base = znetz ? "/Z-NETZ/ALT/SUPPORT/DUNRIK/" : "/T-NETZ/SUPPORT/DUNRIK/";
  KeepIndex keep(bbase);
  if (!seekboardname("A" + base + brett)) return;
  if (sperre) setboardflag(bbase, BoardFlag::locked, true);
  dbwritenstr(bbase, bb_adresse, base + "ALLGEMEINES");
}

bool anyset() { return std::any_of(reorgscan.reobuf.begin(), reorgscan.reobuf.end(), [](bool b) { return b; }); }

}  // namespace

void msgreorg()
{
  closeablage();
  PackBox b;
  boxes::msgbox(50, 15, getres2(451, 1), b.x, b.y);
  const std::array<bool, 20> killed = testkilled();
  // A store is packed if either the scan or testkilled marks it; the flags are merged into
  // reorgscan.reobuf, from which every pass works.
  for (size_t i = 0; i < reorgscan.reobuf.size(); ++i) reorgscan.reobuf[i] = reorgscan.reobuf[i] || killed[i];
  const bool dos = disabledos;
  disabledos = true;
  bool packed = false;
  bool diskfull = false;
  // Another pass is worthwhile only if this one both skipped a store for space and packed another.
  // Each repeat has cleared at least one flag, so the loop comes to an end.
  do {
    // Measured once per pass, so room made by a store counts from the next pass on.
    const int64_t space = freespace();
    clw(b);
    diskfull = false;
    packed = false;
    for (int i = 0; i < ablagen && !b.brk; ++i) {
      // Stores 0 to 9 fill at most rows 2 to 11; from store 10 on the box is cleared and starts
      // again at row 2.
      if (i == 10) clw(b);
      if (!reorgscan.reobuf[static_cast<size_t>(i)]) continue;
      attrtxt(col.colmbox);
      wrt(b.x + 3, b.y + b.line, getreps2(451, 2, std::to_string(i)));
      int cx = b.x + 3 + static_cast<int>(getreps2(451, 2, std::to_string(i)).size());
      // The store needs its noted size plus a reserve of 50000 bytes, so 1,000,000 calls for
      // 1,050,000 free. Too little space leaves its flag set for a later pass.
      if (reorgscan.bufsiz[static_cast<size_t>(i)] + 50000 > space) {
        wrt(cx, b.y + b.line, getres2(451, 3));
        boxes::errsound();
        logerror(getreps2(451, 4, std::to_string(i)));
        diskfull = true;
        ++b.line;
        continue;
      }
      const std::string fn = msgbasefile(afile(static_cast<uint8_t>(i)));
      // A missing store is reported and replaced by an empty file that its owner alone can read,
      // and the run goes on with that.
      if (!existf(fn)) {
        debuglog("dw4o", "MsgReorg, Ablage fehlt: " + fn, 2);
        boxes::trfehler1(421, upper437(fn), 30);
        DosFile f(fn);
        f.rewrite(1, 0600);
        f.close();
        ioresult();
      }
      wrt(cx, b.y + b.line, getres2(451, 5));
      b.px = cx + static_cast<int>(getres2(451, 5).size()) - 5;
      // 101 lies outside the range 0 to 100, so the first report of each store is drawn even if it
      // equals the last one of the store before.
      b.shown = 101;
      const StorePack r = packstore(i, [&b](int32_t row, int32_t count) { show(b, row, count); });
      ++b.line;
      if (!r.done) {
        // Nothing changed; the store stays flagged for the next run.
        boxes::trfehler1(421, upper437(fn), 30);
        b.brk = true;
        break;
      }
      if (r.counterror) {
        debuglog("dw4o", "MsgReorg, Nachrichtendatenbank fehlerhaft - verwenden Sie /Wartung/Packen!", 2);
        boxes::trfehler(445, 30);
        // The store itself was packed, so its flags are still cleared below, but no further store
        // is started.
        b.brk = true;
      }
      clkilled(i);
      reorgscan.reobuf[static_cast<size_t>(i)] = false;
      packed = true;
    }
  } while (!b.brk && diskfull && packed && anyset());
  attrtxt(col.colmbox);
  if (packed) {
    wrt(b.x + 3, b.y + b.line + 2, getres2(451, 6));
    brettdatumsetzen(true);
  } else {
    wrt(b.x + 3, b.y + b.line + 2, getres2(451, 7));
  }
  disabledos = dos;
  boxes::signal();
  rerout(false, "MELDUNGEN", true);
  rerout(false, "UPDATES", true);
  rerout(true, "MELDUNGEN", true);
  rerout(true, "UPDATES", true);
  mdelay(500);
  boxes::closebox();
  freeres();
  wrtiming("REORG");
  marked.clear();
  aufbau = true;
  bs.xaufbau = true;
}

void reorg_stat(bool stat, bool repair)
{
  bool brk = false;
  // Without stat the scan supplies the flags that msgreorg works from, so packing follows only a
  // scan that was not broken off.
  msgreorgscan(!stat, repair, brk);
  if (stat) boxes::signal();
  else if (!brk) msgreorg();
  aufbau = true;
}

void installreorgcommands()
{
  // A missing argument counts as false, and so does anything other than the exact word true.
  auto flag = [](const CmdArgs& a, std::size_t i) { return i < a.size() && a[i] == "true"; };
  installbrowsercommand("reorg_stat", [flag](View& v, const CmdArgs& a) {
    reorg_stat(flag(a, 0), flag(a, 1));
    if (v.msgview()) bs.disprec[1] = 0;
  });
  installbrowsercommand("breorg", [flag](View&, const CmdArgs& a) { breorg(flag(a, 0), flag(a, 1)); });
  installbrowsercommand("dupekill", [flag](View&, const CmdArgs& a) { dupekill(flag(a, 0)); });
  installbrowsercommand("packall", [flag](View&, const CmdArgs& a) { packall(flag(a, 0)); });
}

}  // namespace dunrik
