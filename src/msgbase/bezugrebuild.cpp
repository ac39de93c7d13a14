/*
 * Rebuilds the reply links in bezbase by walking mbase and reading each stored header. Each
 * accepted message yields one record holding its own id number, that of its last reference, and a
 * date whose low bits carry the copy mark. The marks are settled during the walk, by comparing
 * each further copy with the records already added. Refilling the id keys runs first when asked
 * for, since the rebuild passes over rows without a key.
 */
#include "msgbase/bezugrebuild.h"

#include "base/appservices.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "msgbase/progressbox.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"

namespace dunrik {

namespace {

// The copy number is the top byte of the net type field; the unsigned shift keeps it within 0 to
// 255, so 0x03000002 gives 3.
int32_t copynumber() { return static_cast<int32_t>(static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24); }

// The mark of the current copy of a message stored once for several
// boards: 1 for the first copy found, 2 for the others; an earlier copy
// marked 1 whose copy number is higher hands its mark over. 0 when the id
// is known only from other texts.
int32_t beznr(int32_t idkey)
{
  // The search below moves mbase to other copies, while the caller's walk and addref need the
  // current row back.
  KeepPosition keep(mbase);
  const int32_t ablage = dbreadintn(mbase, mb_ablage), adresse = dbreadintn(mbase, mb_adresse);
  const int32_t copy = copynumber();
  const std::string key = dblongstr(idkey);
  dbseek(bezbase, 1, key);
  if (!dbfound()) return bez_firstcopy;
  // This stays the answer when records with this id exist but none marked first shares this
  // message's storage place (mb_ablage and mb_adresse).
  int32_t result = bez_single;
  for (; !dbeof(bezbase) && dbreadintn(bezbase, bezb_msgid) == idkey; dbskip(bezbase, 1)) {
    const int32_t datum = dbreadintn(bezbase, bezb_datum);
    if ((datum & 3) != bez_firstcopy) continue;
    const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    if (pos < 1 || pos > dbphysrecs(mbase) || dbdeleted(mbase, pos)) continue;
    dbgo(mbase, pos);
    if (dbreadintn(mbase, mb_ablage) != ablage || dbreadintn(mbase, mb_adresse) != adresse) continue;
    // copynumber() now reads the earlier copy, as dbgo moved mbase there. If copy 2 was met before
    // copy 1, the test 2 < 1 fails: copy 2's record is changed to mark 2 and copy 1 gets mark 1.
    if (copynumber() < copy) {
      result = bez_furthercopy;
    } else {
      dbwritenint(bezbase, bezb_datum, (datum & ~3) + bez_furthercopy);
      dbflush(bezbase);
      result = bez_firstcopy;
    }
    break;
  }
  return result;
}

// The reference record of the current MSGS record with the given mark.
void addref(const THeader& hd, int32_t mark)
{
  // The parent is the last entry of the references; 0 stands for a message without one.
  const int32_t own = msgidindex(hd.msgid);
  const std::string parent = hd.references.empty() ? std::string() : normalizebezug(hd.references.back());
  const int32_t ref = parent.empty() ? 0 : msgidindex(parent);
  // The low four bits of the date are cleared to take the mark, so a date ending in hex 57 with
  // mark 2 ends in 52.
  addnewbezug(dbrecno(mbase), own, ref, (dbreadintn(mbase, mb_origdatum) & ~0xF) + mark);
}

}  // namespace

void bezugneuaufbau()
{
  dbzap(bezbase);
  const int32_t count = dbreccount(mbase);
  {
    ProgressBox box(getres(472), 33);
    dbsetindex(mbase, 0);
    dbsetindex(bezbase, 1);
    int32_t n = 0;
    for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1)) {
      box.percent(n++, count);
      if (dbreadstrn(mbase, mb_msgid).empty()) continue;
      if (!ntkomkette(static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff))) continue;
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      if (hds <= 1 || hd.msgid.empty()) continue;
      // beznr runs before addref adds this message's record, so it finds only earlier ones.
      addref(hd, hd.empfaenger.size() == 1 ? bez_single : beznr(msgidindex(hd.msgid)));
    }
    box.text(-2, getres(473));
    dbsetindex(mbase, 1);
    dbflushclose(mbase);
    dbflushclose(bezbase);
    signal();
    box.linger(800);
  }
}

void bezugreadmids()
{
  {
    ProgressBox box(getres(474), 35);
    const int32_t count = dbreccount(mbase);
    dbsetindex(mbase, 0);
    int32_t n = 0;
    for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1)) {
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      // A row whose header gives a size of 1 or less keeps the key it had.
      if (hds > 1) dbwritenstr(mbase, mb_msgid, formmsgid(hd.msgid));
      box.percent(++n, count);
    }
  }
  dbsetindex(mbase, 1);
  dbflushclose(mbase);
  bezugneuaufbau();
}

}  // namespace dunrik
