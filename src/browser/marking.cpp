// Marking lines, the hold flags of messages, the quick search by name,
// the jumps to the next separator line and to a marked user, and
// switching between the two user lists.
#include <algorithm>

#include "app/boxes.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/commands.h"
#include "browser/view.h"
#include "browser/writing.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/keys.h"

namespace dunrik {

namespace {

constexpr std::size_t kMaxSearch = 30;

bool boardview(int8_t dm) { return dm == kViewBoardPick || dm == kViewBoards; }

void refused(bool msgs)
{
  const int max = msgs ? maxmark : maxbmark;
  boxes::fehler(getreps(msgs ? 419 : 420, std::to_string(max)));
}

// The match stands on the top line under the cursor.
void suchok(View& v, const std::string& n, int32_t rec)
{
  v.level().suchst = n;
  bs.disprec[1] = rec;
  v.setp(1);
  aufbau = true;
}

bool startsupper(const std::string& s, const std::string& prefix)
{
  return upper437(s).compare(0, prefix.size(), upper437(prefix)) == 0;
}

// The type letters of the boards a search looks through, in this order:
// public boards, private-mail boards, the program's own boards.
constexpr char kBoardTypes[] = {'A', '1', '$'};

// The first board of type typ whose name (without its type letter) begins
// with n, the table on it and its name in name; false when there is none.
// Separator lines are not boards.
bool seekboard(char typ, const std::string& n, std::string& name)
{
  dbseek(bbase, 1, std::string(1, typ) + upper437(n));
  for (; !dbeof(bbase); dbskip(bbase, 1)) {
    const std::string full = dbreadnstr(bbase, bb_brettname);
    if (full.empty() || full[0] != typ || !startsupper(full.substr(1), n)) return false;
    if (full.compare(0, 3, "$/T") == 0) continue;
    name = full.substr(1);
    return true;
  }
  return false;
}

// The first board of any type whose name begins with n.
bool seekanyboard(const std::string& n, std::string& name)
{
  for (char typ : kBoardTypes)
    if (seekboard(typ, n, name)) return true;
  return false;
}

void searchboards(View& v, std::string n, char ch)
{
  std::string name;
  if (!seekanyboard(n, name)) {
    boxes::errsound();
    return;
  }
  if (ch != '/') {
    suchok(v, n, dbrecno(bbase));
    return;
  }
  // A further "/" completes the text to the next level of the board's name.
  const std::size_t slash = name.find('/', n.size());
  if (slash != std::string::npos) {
    suchok(v, name.substr(0, slash + 1), dbrecno(bbase));
    return;
  }
  std::string deeper;
  if (seekanyboard(name + "/", deeper))
    suchok(v, name + "/", dbrecno(bbase));
  else
    boxes::errsound();
}

void searchusers(View& v, const std::string& n)
{
  const std::string key = upper437(n);
  dbseek(ubase, 1, key);
  if (dbeof(ubase)) return;
  const int8_t dm = v.dispmode();
  if (dm == kViewUsersBook || dm == kViewUserPickBook) {
    // Users outside the shown groups are passed in name order.
    const uint16_t ix = dbgetindex(ubase);
    dbsetindex(ubase, 1);
    while (!dbeof(ubase) && dbreadintn(ubase, ub_adrbuch) < bs.adrbtop &&
           startsupper(dbreadnstr(ubase, ub_username), key))
      dbskip(ubase, 1);
    const bool end = dbeof(ubase);
    const int32_t rec = end ? 0 : dbrecno(ubase);
    dbsetindex(ubase, ix);
    if (end) {
      boxes::errsound();
      return;
    }
    dbgo(ubase, rec);
  }
  if (startsupper(dbreadnstr(ubase, ub_username), key))
    suchok(v, n, dbrecno(ubase));
  else
    boxes::errsound();
}

bool usernotinbook() { return dbreadintn(ubase, ub_adrbuch) == 0; }

}  // namespace

void _mark_(View& v)
{
  BrowserLevel& l = v.level();
  const bool msgs = v.msgview();
  const int p = l.p;
  v.gop();
  if (bs.markflag[p] == kLineMarked) {
    if (msgs)
      msgunmark();
    else
      ubunmark(bs.disprec[p]);
  } else if (msgs ? marked.size() >= static_cast<std::size_t>(maxmark)
                  : bmarked.size() >= static_cast<std::size_t>(maxbmark))
    refused(msgs);
  else if (msgs)
    msgaddmark();
  else
    ubaddmark(bs.disprec[p]);
  // The line shows its mark anew, drawn from its record.
  v.gop();
  v.redispline();
  // Marking or not, the cursor then moves down one line.
  l.t = keydown;
  l.lastt.clear();
}

void _mark_group(View& v)
{
  const bool users = v.dispmode() >= 1 && v.dispmode() <= 4;
  DB d = users ? ubase : bbase;
  boxes::moment();
  v.gop();
  const int32_t g = dbreadintn(d, users ? ub_adrbuch : bb_gruppe);
  dbgotop(d);
  while (!dbeof(d) && bmarked.size() < static_cast<std::size_t>(maxbmark)) {
    if (dbreadintn(d, users ? ub_adrbuch : bb_gruppe) == g) ubaddmark(dbrecno(d));
    dbskip(d, 1);
  }
  boxes::closebox();
  if (bmarked.size() >= static_cast<std::size_t>(maxbmark)) refused(false);
  aufbau = true;
}

void _unmark_(View& v)
{
  if (v.msgview())
    marked.clear();
  else
    bmarked.clear();
  aufbau = true;
}

void setmstat(View& v, int newstat)
{
  v.gop();
  if (dbreadintn(mbase, mb_halteflags) == newstat) newstat = 0;
  dbwritenint(mbase, mb_halteflags, newstat);
  v.redispline();
  dbflush(mbase);
  godown(v);
}

void markedunmark(View& v)
{
  BrowserLevel& l = v.level();
  v.gop();
  msgunmark();
  aufbau = true;
  if (l.p != 1) return;
  const auto count = static_cast<int32_t>(marked.size());
  if (l.markpos >= count) {
    l.markpos = std::max(0, l.markpos - l.gl);
    l.p = std::max(1, std::min(l.gl, count));
  }
  bs.disprec[1] = count == 0 ? 0 : marked[std::min(l.markpos, count - 1)].recno;
}

void testsuche(View& v)
{
  BrowserLevel& l = v.level();
  if (l.t != taste("/") && l.t != taste(".")) return;
  l.suchen = true;
  l.suchst = boardview(l.dispmode) ? "/" : "";
}

void suchchar(View& v, char ch)
{
  BrowserLevel& l = v.level();
  const bool boards = boardview(l.dispmode);
  std::string n = l.suchst;
  if (ch == '\x08') {
    if (n.empty() || (boards && n == "/")) {
      boxes::errsound();
      return;
    }
    n.pop_back();
  } else {
    if (n.size() >= kMaxSearch) {
      boxes::errsound();
      return;
    }
    if (!(boards && ch == '/')) n += upcase437(ch);
  }
  if (boards)
    searchboards(v, n, ch);
  else
    searchusers(v, n);
}

void trennzeilensuche(View& v)
{
  const bool users = v.dispmode() >= 1 && v.dispmode() <= 4;
  v.gopos(1);
  while (v.forth()) {
    const std::string name = dbreadnstr(bs.dispdat, users ? ub_username : bb_brettname);
    if (upper437(name).find("$/T") != std::string::npos) {
      bs.disprec[1] = dbrecno(bs.dispdat);
      aufbau = true;
      return;
    }
  }
  // None further: the list stays as it is.
  v.nosuccess();
}

void user_suche(View& v)
{
  v.gopos(1);
  bs.cmdok = false;
  runcommand(v, "usermarksuche", {arg(v.dispmode() == kViewUsersByName)});
  const bool found = bs.cmdok;
  const int32_t rec = dbrecno(ubase);
  if (found) userswitch(v);
  if (!dbeof(ubase) && !dbbof(ubase)) bs.disprec[1] = rec;
  aufbau = true;
}

void usersprung(View& v, bool vor)
{
  BrowserLevel& l = v.level();
  v.gop();
  int steps = 0;
  bool box = false;
  for (;;) {
    dbskip(ubase, vor ? 1 : -1);
    if (vor ? dbeof(ubase) : dbbof(ubase)) break;
    if (++steps == l.gl) {
      boxes::rmessage(432);
      box = true;
    }
    if (ubmarked(dbrecno(ubase))) break;
    if (!vor && l.dispmode == kViewUsersBook && usernotinbook()) break;
  }
  if (!dbeof(ubase) && !dbbof(ubase) && ubmarked(dbrecno(ubase))) {
    const int32_t rec = dbrecno(ubase);
    int shown = 0;
    for (int i = 1; i <= l.gl && !shown; ++i)
      if (bs.disprec[i] == rec) shown = i;
    if (shown)
      l.p = shown;
    else {
      bs.disprec[1] = rec;
      l.p = 1;
      aufbau = true;
    }
  }
  if (box) boxes::closebox();
}

void userswitch(View& v)
{
  BrowserLevel& l = v.level();
  const int8_t old = l.dispmode;
  const bool toall = old == kViewUsersBook || old == kViewUserPickBook;
  const bool wasempty = bs.empty || bs.disprec[1] == 0;
  const int32_t top = bs.disprec[1];
  const std::string topname = wasempty ? std::string() : (dbgo(ubase, top), dbreadnstr(ubase, ub_username));
  l.dispmode = static_cast<int8_t>(old == kViewUsersBook ? kViewUsersByName
                                   : old == kViewUsersByName ? kViewUsersBook
                                   : old == kViewUserPickBook ? kViewUserPickByName
                                                              : kViewUserPickBook);
  aktdispmode = l.dispmode;
  v.setall();
  if (wasempty) {
    v.gostart();
  } else if (toall) {
    // In the old order: the user before the top line, or the first one.
    dbsetindex(ubase, usersortbox ? 4 : 2);
    dbgo(ubase, top);
    dbskip(ubase, -1);
    if (dbbof(ubase)) dbgotop(ubase);
    const bool outside = usernotinbook();
    v.setall();
    if (outside)
      v.gostart();
    else {
      dbgo(ubase, top);
      if (dbeof(ubase)) dbgotop(ubase);
      // Records that do not fit the new list are passed, once round.
      int32_t left = dbreccount(ubase);
      while (left-- > 0 && v.wrongline()) {
        dbskip(ubase, 1);
        if (dbeof(ubase)) dbgotop(ubase);
      }
      bs.disprec[1] = dbrecno(ubase);
    }
  } else {
    dbseek(ubase, 2, std::string(1, '\x01') + upper437(topname));
    if (dbeof(ubase))
      v.gostart();
    else
      bs.disprec[1] = dbrecno(ubase);
  }
  v.setall();
  aufbau = true;
}

}  // namespace dunrik
