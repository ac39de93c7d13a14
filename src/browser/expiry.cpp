// The expiry scan: which messages of every board and address-book user
// have outlived their hold time, which MSGS rows are defective, and per
// store whether it needs packing and how many bytes stay in it.
#include <algorithm>
#include <memory>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/commands.h"
#include "browser/reorg.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "base/resets.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "services/mausnet.h"

namespace dunrik {

// The scan takes the boards first and then the address-book users, and testdel walks the MSGS rows
// of each through index 1. All results gather in this shared object: the running counts, the
// stores to pack and the bytes that stay in each. msgreorgscan clears it and loads the store sizes
// before the first row, since testdel checks each row's position against them. Messages are only
// flagged here, with hold flag 2, and not removed. A run without del still writes: defective rows
// are flagged and type M becomes T.
ReorgScan reorgscan;

namespace {
const ResetRegistration registeredreset{"browser/expiry", [] { reorgscan = ReorgScan{}; }};

constexpr int kNtZcAblage = 10;  // stores 10 to 19 hold ZConnect headers

// The settings of one run, handed to testdel for each board or user. brk refers to the caller's
// variable, so an abort confirmed inside testdel also ends the loops of msgreorgscan.
struct Scan {
  bool del = false, repair = false;
  bool& brk;
  int x = 0, y = 0, wdt = 0;
  // A number of days, or in countmode a number of messages; 0 sets no limit in either case.
  int16_t haltezeit = 0;
  bool countmode = false;
};

// Draws the totals of the whole run, not of the current board. Bytes are shown as whole KB,
// rounded down, so 2047 bytes appear as 1.
void display(const Scan& s)
{
  attrtxt(col.colmboxhigh);
  const ReorgCounts& c = reorgscan.counts;
  const int64_t n[3] = {c.seen, c.del, c.defect}, b[3] = {c.seenbytes, c.delbytes, c.defectbytes};
  for (int i = 0; i < 3; ++i) {
    wrt(s.x + s.wdt + 3, s.y + 4 + i, rforms(std::to_string(n[i]), 7));
    wrt(s.x + s.wdt + 12, s.y + 4 + i, rforms(std::to_string(b[i] / 1024), 7));
  }
}

// Only logs; testdel sets the flag afterwards. The later lines read the current MSGS row, so this
// has to run before the position moves. hd is null when the header was not looked at, and its line
// is then left out.
void dumpdefect(int reason, int32_t groesse, int32_t msize, int32_t ablage, int32_t adresse, char typ,
                int32_t hflags, int32_t netztyp, const THeader* hd, bool hdread)
{
  auto log = [](const std::string& s) { debuglog("dw4o", s, 2); };
  log("MsgReorgScan::testdel, Nachricht defekt, reason: " + std::to_string(reason));
  log("   Werte des aktuellen MSGS.DB1-Satzes");
  log("   groesse        : " + std::to_string(groesse));
  log("   msize          : " + std::to_string(msize));
  log("   ablage         : " + std::to_string(ablage));
  log("   ablagen        : " + std::to_string(ablagen));
  log("   mb_adresse     : " + std::to_string(adresse));
  // The store-size table has 20 entries: nothing is read outside it.
  log("   ablsize[ablage]: " +
      (ablage >= 0 && ablage < ablagen ? std::to_string(ablsize[static_cast<size_t>(ablage)]) : std::string("-")));
  log("   typ            : <" + std::string(1, typ) + ">");
  log("   hflags         : " + std::to_string(hflags));
  log("   mb_netztyp     : " + std::to_string(netztyp));
  log(std::string("   ntZCablage     : ") + (ablage >= kNtZcAblage ? "True" : "False"));
  if (hd) log(hdread ? "    hdp.groesse: " + std::to_string(hd->groesse) : "    Header aus MPUFFER konnte nicht gelesen werden");
  log("   absender       : " + dbreadnstr(mbase, mb_absender));
  log("   INT_NR         : " + std::to_string(dbreadintn(mbase, 0)));
  log("   brett          : " + dbreadnstr(mbase, mb_brett));
  log("   edat           : " + longdat(dbreadintn(mbase, mb_empfdatum)));
  log("   dat            : " + longdat(dbreadintn(mbase, mb_origdatum)));
  log("   MID(intern)    : " + dbreadnstr(mbase, mb_msgid));
  log("setze hflags:=2");
}

// Tests the rows of one board key. With a hold time in days it walks forward from the first row;
// in countmode it walks backward from the last, so that position tells how many rows from the end
// a message stands. A key without rows ends at the comparison with brett inside the loop.
void testdel(Scan& s, const std::string& brett)
{
  if (s.countmode) {
    // The two FF bytes make a key behind the board's rows, so one step back lands on its last one.
    // If nothing follows the board, the end of the index is that place already.
    dbseek(mbase, 1, brett + "\xFF\xFF");
    if (dbeof(mbase)) dbgoend(mbase);
    else dbskip(mbase, -1);
    // Rows with bit 8 at the end of the board are passed over before counting starts. With a limit
    // of 3 and two such rows last, the three before them take positions 1 to 3 and stay.
    while (!dbbof(mbase) && !dbeof(mbase) && dbreadnstr(mbase, mb_brett) == brett &&
           (dbreadintn(mbase, mb_unversandt) & 8))
      dbskip(mbase, -1);
    if (dbbof(mbase)) return;
  } else {
    dbseek(mbase, 1, brett);
    if (dbeof(mbase)) return;
  }
  const int32_t cutoff = s.countmode ? 0 : gethdat(s.haltezeit);
  int32_t position = 1;
  auto hd = std::make_unique<THeader>();
  ReorgCounts& c = reorgscan.counts;
  do {
    // seen runs on across boards, so the keyboard is polled once per hundred messages of the whole
    // run. A confirmed abort leaves before the current row is counted.
    if (c.seen % 100 == 0) {
      bool esc = false;
      testbrk(esc);
      if (esc) s.brk = readjn(getres(s.del ? 446 : 447), true);
      if (s.brk) break;
    }
    if (dbreadnstr(mbase, mb_brett) != brett) break;
    ++c.seen;
    const int32_t msize = dbreadintn(mbase, mb_msgsize);
    c.seenbytes += msize;
    const int32_t groesse = dbreadintn(mbase, mb_groesse);
    const int32_t ablage = dbreadintn(mbase, mb_ablage);
    const char typ = static_cast<char>(dbreadintn(mbase, mb_typ));
    int32_t hflags = dbreadintn(mbase, mb_halteflags);
    const int32_t adresse = dbreadintn(mbase, mb_adresse);
    const int32_t netztyp = dbreadintn(mbase, mb_netztyp);
    // Computed in 64 bits, because a damaged row can hold values whose difference doesn't fit 32
    // bits.
    const int64_t hdsize = int64_t{msize} - groesse;
    int reason = 0;
    // Tests whether the row's fields can be true together. The header must take at least 14 bytes:
    // size 1000 in a total of 1200 leaves 200 and passes, while a total of 1010 fails. The store
    // number is tested before it picks a limit from ablsize, and the end of the message must lie
    // within that store.
    if (groesse < 0 || msize < 0 || int64_t{groesse} + 14 > msize || ablage < 0 || ablage >= ablagen ||
        hdsize > (ablage >= kNtZcAblage ? 1000000 : 8000) ||
        int64_t{adresse} + msize > ablsize[static_cast<size_t>(std::clamp(ablage, 0, ablagen - 1))] ||
        (typ != 'T' && typ != 'B' && typ != 'M') || hflags > 2 || adresse < 0 || netztyp < 0)
      reason = 1;
    bool hdread = false;
    // Only rows with plausible fields get their header read from the store, as position and length
    // must make sense first.
    if (reason == 0 && s.repair) {
      if (dbreadintn(mbase, mb_gelesen) > 1) dbwritenint(mbase, mb_gelesen, 0);
      int32_t hds = 0;
      readheader(*hd, hds, false);
      hdread = hds != 1;
      // An hds of 1 means the header could not be read. Otherwise its length and the size it
      // states must both agree with the row.
      if (hds == 1 || hds != hdsize || groesse != hd->groesse) {
        reason = 2;
        debuglog("dw4o",
                 "MsgReorgScan::testdel, Nachricht defekt wg.: (hds=1) or (hds<>msize-groesse) or "
                 "(groesse<>hdp.groesse)",
                 2);
      }
      hflags = dbreadintn(mbase, mb_halteflags);  // readheader flags a header it rejects
    }
    if (reason != 0) {
      dumpdefect(reason, groesse, msize, ablage, adresse, typ, hflags, netztyp, reason == 2 ? hd.get() : nullptr,
                 hdread);
      // The local copy is set along with the field, because the decision below uses hflags. This
      // happens whatever del says.
      hflags = 2;
      dbwritenint(mbase, mb_halteflags, 2);
      if (s.repair) msgaddmark();
      ++c.defect;
      c.defectbytes += msize;
    }
    if (typ == 'M') dbwritenint(mbase, mb_typ, 'T');
    bool timeout = false;
    // Position counts from 1, so a limit of 50 keeps the last 50 rows and the 51st from the end is
    // the first to time out.
    if (s.countmode) timeout = s.haltezeit > 0 && position > s.haltezeit;
    else timeout = cutoff != 0 && smdl(dbreadintn(mbase, mb_empfdatum), cutoff);
    // A message waiting for resubmission stays whatever its date says.
    if (!s.countmode && (dbreadintn(mbase, mb_unversandt) & 8)) timeout = false;
    const bool unsent = (dbreadintn(mbase, mb_unversandt) & 1) != 0;
    // An empty row goes in any case. Otherwise an unsent message stays, hold flag 2 goes, and hold
    // flag 1 stays even when timed out; the rest follow the time limit.
    const bool todelete = msize == 0 || (!unsent && (hflags == 2 || (hflags != 1 && timeout)));
    // A defective row may name a store that doesn't exist, and the per-store arrays must not be
    // indexed with it.
    const bool inrange = ablage >= 0 && ablage < ablagen;
    if (todelete) {
      ++c.del;
      c.delbytes += msize;
      if (s.del && hflags != 2) dbwritenint(mbase, mb_halteflags, 2);
      // Set in a counting run too, so the caller learns which stores would need packing.
      if (inrange) reorgscan.reobuf[static_cast<size_t>(ablage)] = true;
    } else if (inrange) {
      reorgscan.bufsiz[static_cast<size_t>(ablage)] += msize;
    }
    if (s.countmode) dbskip(mbase, -1);
    else dbnext(mbase);
    ++position;
    if (c.seen % 20 == 0) display(s);
  } while (!s.brk && !dbeof(mbase) && !dbbof(mbase));
}

void showname(const Scan& s, const std::string& name)
{
  attrtxt(col.colmboxhigh);
  wrt(s.x + 3, s.y + 2, forms(name, 40));
}

}  // namespace

// brk is a result: true after an abort, and also when MSGS has no rows. A repair run ends by
// showing the defective messages it marked, the others by showing the totals.
void msgreorgscan(bool del, bool repair, bool& brk)
{
  if (dbreccount(mbase) == 0) {
    boxes::rfehler(420);
    brk = true;
    return;
  }
  // Older copies of MausNet info files are flagged first.
  if (!repair) mausinforeorg();
  Scan s{del, repair, brk};
  s.wdt = static_cast<int>(getres2(448, 4).size());
  boxes::msgbox(std::max(45, s.wdt + 33), del ? 9 : 10, getres2(448, repair ? 2 : del ? 1 : 3), s.x, s.y);
  attrtxt(col.colmbox);
  for (int i = 4; i <= 6; ++i) wrt(s.x + 3, s.y + i, getres2(448, i) + "        /        KB");
  reorgscan.counts = {};
  // Has to come before the first testdel, which compares each message's end with these store
  // sizes.
  getablsizes();
  brk = false;
  reorgscan.reobuf.fill(false);
  reorgscan.bufsiz.fill(0);
  // Cleared so that the list shown at the end holds just this run's defects.
  if (repair) marked.clear();
  {
    KeepIndex keepb(bbase);
    KeepIndex keepm(mbase);
    dbsetindex(mbase, 1);
    dbsetindex(bbase, 1);
    for (dbgotop(bbase); !brk && !dbeof(bbase); dbnext(bbase)) {
      const std::string name = dbreadnstr(bbase, bb_brettname);
      // The empty name is sorted out first, as substr(1) below would throw on it.
      if (name.empty() || name.rfind("$/T", 0) == 0) continue;
      s.haltezeit = static_cast<int16_t>(dbreadintn(bbase, bb_haltezeit));
      s.countmode = boardflag(bbase, BoardFlag::holdmsgs);
      showname(s, name.substr(1));
      testdel(s, mbrettd(name[0], bbase));
    }
    dbsetindex(ubase, 2);
    // Starting at key byte 1 passes over users whose key in this index begins with a zero byte.
    for (dbseek(ubase, 2, "\x01"); !brk && !dbeof(ubase); dbnext(ubase)) {
      if (isdistlist(ubase)) continue;
      s.haltezeit = static_cast<int16_t>(dbreadintn(ubase, ub_haltezeit));
      // The last board may have left this on; a user's hold time is in days.
      s.countmode = false;
      showname(s, dbreadnstr(ubase, ub_username));
      testdel(s, mbrettd('U', ubase));
    }
  }
  dbsetindex(mbase, 1);
  display(s);
  if (repair) {
    boxes::closebox();
    // The scan's box is closed by now, so the notice or the list of marked messages is not covered
    // by it.
    if (marked.empty()) boxes::hinweis(getres2(448, 7));
    else select(kViewMarked);
  } else {
    // After an abort the box closes at once. A deleting run pauses without asking for a key, and a
    // counting run waits for one so that the totals can be read.
    if (!brk) {
      if (del) {
        wkey(1, false);
      } else {
        boxes::signal();
        attrtxt(col.colmbox);
        wrt(s.x + 2, s.y + 8, " " + getres(12));
        dunrik::wait(curoff);
      }
    }
    boxes::closebox();
  }
  freeres();
  aufbau = true;
}

}  // namespace dunrik
