// Group statistics: messages and bytes of every board group, over every
// message of the base, sorted by size.
#include <algorithm>
#include <fstream>
#include <ostream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/uihooks.h"
#include "browser/statistics.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Upper bound on the rows gruppenstatcount reads from the group table. Groups after the first 1000
// in index order get no row, and boards of such groups add nothing to the totals.
constexpr std::size_t kMaxGroups = 1000;

// The small dialog that asks only whether to post the report.
void readstatbrett(const std::string& txt, bool& brk)
{
  int x = 0, y = 0;
  dialog(33, 3, getreps(2605, txt), x, y);
  // Set before the field is added, so the question starts out as yes on every call, whatever was
  // answered last time.
  dwstat::statbrett = true;
  maddbool(3, 2, getres(2606), dwstat::statbrett);
  readmask(brk);
  enddialog();
}

}  // namespace

// Sorts the caller's rows in place and takes both totals from them alone. The percentages
// therefore relate to the counted groups, not to messages whose board matched no row.
void writegruppenstat(std::ostream& out, std::vector<GroupRow>& rows, const std::string& today)
{
  // Larger groups come first, and equal sizes are ordered by message count. Rows equal in both
  // keep the order they were read in, because the sort is stable.
  std::stable_sort(rows.begin(), rows.end(), [](const GroupRow& a, const GroupRow& b) {
    return a.size != b.size ? a.size > b.size : a.msgs > b.msgs;
  });
  int64_t msum = 0, bsum = 0;
  for (const GroupRow& r : rows) {
    msum += r.msgs;
    bsum += r.size;
  }
  const std::string rule(63, '-');
  out << "\n" << getreps2(2608, 2, today) << "\n\n" << getres2(2608, 3) << "\n" << rule << "\n";
  int i = 0;
  for (const GroupRow& r : rows) {
    // With no bytes at all the share is 0 instead of a division by zero. Otherwise 512 of 2048
    // bytes gives 25.0.
    const double p = bsum == 0 ? 0.0 : static_cast<double>(r.size) * 100.0 / static_cast<double>(bsum);
    // Sizes are cut to whole units of 1024 bytes per row, while the total is cut only after
    // summing. Two groups of 1536 bytes print 1 each, but the total line prints 3.
    out << statnum(++i, 4) << "   " << forms(r.name, 25) << " " << statnum(r.size / 1024, 6) << statnum(r.msgs, 13)
        << strsrn(p, 8, 1) << "\n";
  }
  out << rule << "\n"
      << getres2(2608, 4) << std::string(17, ' ') << statnum(bsum / 1024, 10) << statnum(msum, 13)
      << strsrn(100.0, 8, 1) << "\n"
      << rule << "\n\n";
}

// Fills rows with one entry per group, then walks the boards and adds up each board's messages.
// False means the user broke off; rows then holds partial counts and should not be reported.
bool gruppenstatcount(std::vector<GroupRow>& rows)
{
  rows.clear();
  {
    DbTable d(msgbasefile("GRUPPEN"), dbFlagIndexed);
    dbsetindex(d, 1);
    dbgotop(d);
    while (!dbeof(d) && rows.size() < kMaxGroups) {
      GroupRow r;
      r.grnr = dbreadint(d, "int_nr");
      r.name = dbreadstr(d, "name");
      rows.push_back(r);
      dbnext(d);
    }
    d.close();
  }
  KeepPosition keepb(bbase);
  KeepPosition keepm(mbase);
  dbsetindex(bbase, 1);
  dbsetindex(mbase, 1);
  dbgotop(bbase);
  bool brk = false;
  while (!dbeof(bbase) && !brk) {
    const int32_t gr = dbreadintn(bbase, bb_gruppe);
    // Searches from the end, so if two rows carried the same group number the later one would take
    // the counts. A board whose group has no row is skipped.
    auto row = std::find_if(rows.rbegin(), rows.rend(), [gr](const GroupRow& r) { return r.grnr == gr; });
    const std::string name = dbreadnstr(bbase, bb_brettname);
    if (row != rows.rend() && !name.empty()) {
      // The key is built from the first letter of the name, which is why an empty name is ruled
      // out above. Messages with one key lie together in this index, so the loop below can stop at
      // the first different key.
      const std::string code = mbrettd(name[0], bbase);
      dbseek(mbase, 1, code);
      while (!dbeof(mbase) && !brk && dbreadnstr(mbase, mb_brett) == code) {
        row->msgs += 1;
        // The cast keeps a size with the top bit set from being subtracted: a field read as -1
        // adds 4294967295.
        row->size += static_cast<uint32_t>(dbreadintn(mbase, mb_groesse));
        // One break ends both loops, since each tests brk.
        dw_testbrk(brk);
        dbnext(mbase);
      }
    }
    dbnext(bbase);
  }
  return !brk;
}

void gruppenstat()
{
  if (nomsgs()) return;
  bool brk = false;
  readstatbrett(getres(2607), brk);
  if (brk) return;
  int x = 0, y = 0;
  msgbox(46, 5, getres2(2608, 1), x, y);
  std::vector<GroupRow> rows;
  const bool done = gruppenstatcount(rows);
  // Closed before the result is tested, so the box also goes away after a break.
  closebox();
  if (!done) return;
  moment();
  std::string fn = temps(5000);
  {
    const std::string d = date();
    // The stream lives only in this block, so the report is flushed and closed before showstat
    // opens it.
    std::ofstream out(dospath(fn), std::ios::binary);
    // Leaves out the seventh and eighth characters, the century: DD.MM.YYYY becomes DD.MM.YY.
    writegruppenstat(out, rows, d.substr(0, 6) + d.substr(8, 2));
  }
  closebox();
  showstat(fn, getres(2607));
}

}  // namespace dunrik
