// Board and user name searches into the board/user mark list, the board's
// position number, and the step to the next board the read mode shows.
#include <climits>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/uihooks.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "browser/search.h"
#include "browser/searchpattern.h"
#include "browser/smallcommands.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/addresses.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

inline constexpr std::size_t kTermLen = 40;

// Changes a to z only; bytes outside ASCII stay as they are, whatever the locale.
std::string asciiupper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The walk of a name search over table d in its current order: the
// progress box, the hits into the mark list; better(rec) says whether the
// hit on the current record beats the best so far (none: true). Returns
// the best hit's record (0: none) and sets brk when broken off.
int32_t namewalk(DB d, int namefield, const std::string& title,
                 const std::function<bool()>& better, const std::function<void()>& onhit, bool& brk)
{
  int x = 0, y = 0;
  diabox(52, 7, title, x, y);
  attrtxt(col.coldialog);
  wrt(x + 2, y + 3, getres2(467, 3));
  attrtxt(col.coldiahigh);
  // At least 1, so that the percentage below never divides by zero. The product is formed in 64
  // bits because n * 100 would overflow 32 bits beyond some 21 million records.
  const int32_t total = std::max<int32_t>(1, dbreccount(d));
  dbgotop(d);
  int32_t n = 0, nf = 0, best = 0;
  brk = false;
  while (!dbeof(d) && !brk) {
    ++n;
    wrt(x + 12, y + 3, strsn(static_cast<int32_t>(static_cast<int64_t>(n) * 100 / total), 3));
    wrt(x + 34, y + 3, strsn(nf, 4));
    if (namematch(pat, dbreadnstr(d, namefield))) {
      ubaddmark(dbrecno(d));
      // better must be asked before onhit, since onhit moves the caller's best value and the hit
      // would then be compared with itself.
      const bool isbest = best == 0 || better();
      onhit();
      if (isbest) best = dbrecno(d);
      ++nf;
    }
    dbnext(d);
    // The break key is tested only at every 16th record. After a break the marks made so far stay,
    // and the best hit so far is returned.
    if (n % 16 == 0) testbrk(brk);
  }
  closebox();
  return best;
}

}  // namespace

bool namematch(const SearchPattern& p, const std::string& name)
{
  if (p.suchanz < 1) return false;
  // Only the name is raised to upper case here, so with igcase the terms must already be in upper
  // case.
  const std::string b = p.igcase ? asciiupper(name) : name;
  bool found = false, found_not = false;
  for (int j = 0; j < kMaxTerms; ++j) {
    const std::string term = p.term(j).substr(0, kTermLen);
    found = b.find(term) != std::string::npos;
    found_not = found && p.seeknot[j];
    // With suchand, a negated term that is absent counts as fulfilled. For SPORT and not TEST,
    // "SPORT/NEWS" passes both rounds, while "SPORT/TEST" sets found_not in the second and is
    // refused.
    if (p.suchand && !found && p.seeknot[j]) found = true;
    // An and-search stops at the first term that fails, an or-search at the first that is found. A
    // negated term that is present ends either one.
    if (j + 1 >= p.suchanz || found != p.suchand || found_not) break;
  }
  return found && !found_not;
}

void brettmarksuche()
{
  const int32_t start = dbeof(bbase) ? 0 : dbrecno(bbase);
  const std::string title = getres2(467, 5);
  if (!suche(title, "#", "")) return;
  // The cursor goes to the hit with the lowest bb_index, not the first one met: after 700, a hit
  // with 300 takes over.
  int32_t m = INT32_MAX;
  bool brk = false;
  const int32_t best = namewalk(
      bbase, bb_brettname, title, [&] { return dbreadintn(bbase, bb_index) < m; },
      [&] { m = std::min(m, dbreadintn(bbase, bb_index)); }, brk);
  if (best)
    dbgo(bbase, best);
  else if (start)
    dbgo(bbase, start);
  aufbau = true;
  if (!brk && best == 0) fehler(getres2(467, 6));
  freeres();
}

// The result does not say whether anything was found. It is true when allmode is off and at least
// one hit has 0 in ub_adrbuch.
bool usermarksuche(bool allmode)
{
  const int32_t start = dbeof(ubase) ? 0 : dbrecno(ubase);
  const std::string title = getres2(467, 1);
  if (!suche(title, "#", "")) return false;
  bool result = false, brk = false;
  std::string bestname;
  int32_t best = 0;
  {
    // The walk runs over index 0, and the block ends before the dbgo below, so the cursor is
    // placed with the caller's index back in force.
    KeepIndex keep(ubase);
    dbsetindex(ubase, 0);
    best = namewalk(
        ubase, ub_username, title, [&] { return dbreadnstr(ubase, ub_username) < bestname; },
        [&] {
          if (!allmode && dbreadintn(ubase, ub_adrbuch) == 0) result = true;
          const std::string name = dbreadnstr(ubase, ub_username);
          // An empty bestname means no hit yet; without that test no name could sort below it and
          // the first would never be taken.
          if (bestname.empty() || name < bestname) bestname = name;
        },
        brk);
  }
  if (best)
    dbgo(ubase, best);
  else if (start)
    dbgo(ubase, start);
  aufbau = true;
  if (!brk && best == 0) fehler(getres2(467, 4));
  freeres();
  return result;
}

void brettinfo()
{
  const int32_t idx = dbreadintn(bbase, bb_index);
  message(getres(468) + ": " + strs(idx));
  dunrik::wait(curoff);
  closebox();
  // Only a space, as the key that ended the message, goes on to the input form; other keys leave
  // the number unchanged.
  if (lastkey != taste(" ")) return;
  int32_t v = idx;
  int x = 0, y = 0;
  boxes::dialog(30, 1, "", x, y);
  maddint(3, 1, getres(468) + " ", v, 6, 8, 0, 99999999);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  dbwritenint(bbase, bb_index, v);
  aufbau = true;
}

void do_bseek(bool fwd)
{
  // Moves at least one record before testing, so the current board is never its own successor.
  // With no suitable board left it stops at the table's end or beginning, which the caller has to
  // check.
  do dbskip(bbase, fwd ? 1 : -1);
  while (!dbeof(bbase) && !dbbof(bbase) && !brettok(false));
}

}  // namespace dunrik
