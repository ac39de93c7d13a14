/*
 * Recomputes each board's newest date and unread mark from index seeks in mbase instead of reading
 * all its messages. For every row of bbase the board key is built, then one seek finds the end of
 * the board's messages and another its start in read-state order. Both helpers move mbase, so the
 * walk runs over bbase alone.
 */
#include "msgbase/upcalls.h"
#include "msgbase/boarddates.h"

#include "base/appservices.h"
#include "base/settings.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"

namespace dunrik {


namespace {

bool ofboard(const std::string& key) { return !dbeof(mbase) && dbreadstrn(mbase, mb_brett).substr(0, 5) == key; }

}  // namespace

// Arrival date of the board's newest message, 0 for an empty board.
int32_t boardnewestdate(const std::string& key)
{
  // No message of the board sorts after key plus 0xFF, so the row before the landing place is its
  // last one, or belongs to another board if this one is empty; ofboard tells which.
  dbseek(mbase, 1, key + '\xff');
  if (dbeof(mbase))
    dbgoend(mbase);
  else
    dbskip(mbase, -1);
  if (dbbof(mbase)) return 0;
  return ofboard(key) ? dbreadintn(mbase, mb_empfdatum) : 0;
}

// The board's first row in read-state order tells whether any message is
// unread; a board without messages counts as read.
bool boardhasunread(const std::string& key)
{
  // Unread rows (0) sort first, so a read row here means none is unread.
  dbseek(mbase, 2, key + '\0');
  return ofboard(key) && dbreadintn(mbase, mb_gelesen) == 0;
}

void brettdatumsetzen(bool show, const std::function<void(const std::string&)>& progress)
{
  KeepIndex keepm(mbase);
  KeepIndex keepb(bbase);
  dbsetindex(bbase, 0);
  dbsetindex(mbase, 1);
  const int32_t n = dbreccount(bbase);
  int32_t k = 0;
  for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1)) {
    ++k;
    // The product is taken in 64 bits to avoid overflow in large tables; row 3 of 8 shows 37.
    if (show && progress) progress(strsn(static_cast<int32_t>(int64_t{k} * 100 / n), 3) + " %");
    const std::string name = dbreadstrn(bbase, bb_brettname);
    const std::string key = mbrettd(name.empty() ? ' ' : name[0], bbase);
    const int32_t date = boardnewestdate(key);
    // Only rows whose value differs are written.
    if (dbreadintn(bbase, bb_ldatum) != date) dbwritenint(bbase, bb_ldatum, date);
    const bool unread = boardhasunread(key);
    if (boardflag(bbase, BoardFlag::unread) != unread) setboardflag(bbase, BoardFlag::unread, unread);
  }
  dbflush(bbase);
  keepb.restore();
  keepm.restore();
  aufbau = true;
}

}  // namespace dunrik
