// The board order and the address book: alphabetical order, separator
// lines in the board list and the address book, moving boards before
// another board and users into another user's group, and the ordering
// numbers for boards put before a board.
#include <algorithm>

#include "app/boxes.h"
#include "app/config.h"
#include "app/startchecks.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserstate.h"
#include "browser/listtools.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boards.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/buttons.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

constexpr int kSeparator = 2731;
constexpr int kMaxMove = 90;

// The separator form; false on Esc.
bool separatorform(std::string& komm)
{
  bool brk = false;
  int32_t x = 0, y = 0;
  boxes::dialog(50, 5, getres2(kSeparator, 1), x, y);
  maddstring(3, 2, getres2(kSeparator, 2), trennchar, 1, 1, range(32, 254));
  mhnr(620);
  for (const unsigned char c : {196, 205, 240, 176, 177, 175, 174, 250, 254})
    mappsel(false, std::string(1, static_cast<char>(c)));
  mnotrim();
  msetvfunc(tnotempty);
  maddstring(3, 4, getres2(kSeparator, 3), komm, 30, 30, "");
  readmask(brk);
  enddialog();
  return !brk;
}

void savechar(const std::string& before)
{
  if (trennchar != before) saveconfig();
}

// The marked entries may move: not more than kMaxMove, and the question
// answered yes. True without marks.
bool maymove()
{
  if (bmarked.empty()) return true;
  if (!readjn(getreps(bmarked.size() == 1 ? 2732 : 2733, strs(bmarked.size())), true)) return false;
  if (bmarked.size() > kMaxMove) {
    rfehler(2710);
    return false;
  }
  return true;
}

}  // namespace

bool tnotempty(std::string& s)
{
  if (!s.empty()) return true;
  errsound();
  return false;
}

void getindexnr(int32_t anz, int32_t& nr, int32_t& step)
{
  const int32_t rec = dbrecno(bbase);
  const uint16_t ix = dbgetindex(bbase);
  const int32_t n = dbreadintn(bbase, bb_index);
  dbsetindex(bbase, 4);
  dbgo(bbase, rec);
  dbskip(bbase, -1);
  if (dbbof(bbase)) {
    if (n < 200) {
      reorgbrettindex();
      dbgo(bbase, rec);
      nr = dbreadintn(bbase, bb_index) - anz * 50;
      step = 50;
    } else {
      step = std::min(n / (anz + 1), 100);
      nr = n - step * anz;
    }
  } else {
    const int32_t prev = dbrecno(bbase);
    const int32_t p = dbreadintn(bbase, bb_index);
    if (n - p < anz + 5) {
      reorgbrettindex();
      step = 100 / (anz + 1);
      dbgo(bbase, prev);
      nr = dbreadintn(bbase, bb_index) + step;
    } else {
      step = (n - p) / (anz + 1);
      nr = p + step;
    }
  }
  dbsetindex(bbase, ix);
  dbgo(bbase, rec);
  aufbau = true;
}

void _alphabrettindex()
{
  if (!readjn(getres(2730), true)) return;
  alphabrettindex();
  aufbau = true;
}

void bretttrennung()
{
  const std::string before = trennchar;
  std::string komm;
  if (!separatorform(komm)) return;
  // The number is found before the row exists: a new row has no place yet
  // and would stand first in the order.
  int32_t nr = 0, step = 0;
  getindexnr(1, nr, step);
  const uint16_t ix = dbgetindex(bbase);
  addnewbrett("$/T" + trennchar, komm, "", 0, locgruppe, 0);
  dbwritenint(bbase, bb_index, nr);
  dbflush(bbase);
  dbsetindex(bbase, ix);
  aufbau = true;
  savechar(before);
}

void usertrennung()
{
  const std::string before = trennchar;
  std::string komm;
  if (!separatorform(komm)) return;
  const int32_t adr = dbreadintn(ubase, ub_adrbuch);
  dbappend(ubase);
  dbwritenstr(ubase, ub_username, std::string("\0$/T", 4) + trennchar);
  dbwritenstr(ubase, ub_kommentar, komm);
  dbwritenstr(ubase, ub_pollbox, std::string(1, '\0'));
  dbwritenint(ubase, ub_adrbuch, adr);
  dbflush(ubase);
  aufbau = true;
  savechar(before);
}

void movebretter()
{
  if (!maymove()) return;
  const int32_t cur = dbrecno(bbase);
  KeepIndex keep(bbase);
  bs.wlpos = cur;
  bs.wltrenn = true;
  select(kViewBoardPick);
  if (bs.selpos == 0) return;
  dbgo(bbase, bs.selpos);
  int32_t nr = 0, step = 0;
  getindexnr(bmarked.empty() ? 1 : static_cast<int32_t>(bmarked.size()), nr, step);
  if (bmarked.empty()) {
    dbgo(bbase, cur);
    dbwritenint(bbase, bb_index, nr);
  } else {
    rmessage(105);
    // The marked boards in their order in the list, then numbered.
    std::vector<int32_t> order;
    dbsetindex(bbase, 4);
    for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1))
      if (ubmarked(dbrecno(bbase))) order.push_back(dbrecno(bbase));
    for (const int32_t rec : order) {
      dbgo(bbase, rec);
      dbwritenint(bbase, bb_index, nr);
      nr += step;
    }
    closebox();
  }
  dbflush(bbase);
  aufbau = true;
}

void moveuser()
{
  if (!maymove()) return;
  const int32_t cur = dbrecno(ubase);
  const std::vector<int32_t> marks = bmarked;
  bs.wltrenn = true;
  {
    KeepIndex keep(ubase);
    select(kViewUserPickBook);
  }
  bmarked = marks;
  if (bs.selpos == 0) return;
  dbgo(ubase, bs.selpos);
  const int32_t g = dbreadintn(ubase, ub_adrbuch);
  if (marks.empty()) {
    dbgo(ubase, cur);
    dbwritenint(ubase, ub_adrbuch, g);
  } else {
    rmessage(105);
    for (const int32_t rec : marks) {
      dbgo(ubase, rec);
      dbwritenint(ubase, ub_adrbuch, g);
    }
    closebox();
  }
  dbflush(ubase);
  aufbau = true;
}

}  // namespace dunrik
