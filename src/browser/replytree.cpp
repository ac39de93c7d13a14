// The reply tree and the moves through a thread, on the reference table
// BEZUEGE (index 1 the message's id key, index 2 the key of the id it
// answers). The tree is built without recursion: an explicit stack of the
// answers still to draw at each level, so that no input can exhaust the
// program's stack; levels stop at rt_maxebene.
#include "browser/replytree.h"

#include <algorithm>

#include "app/boxes.h"
#include "base/appservices.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/reader.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "browser/msgbaselists.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"

namespace dunrik {

// Shared by the build and the display: bezugsbaum() sets kombrett before bezbaum(),
// gatheranswers() reads it to choose among copies, visit() adds the items and raises maxebene, and
// baumblatt() draws from the result.
ReplyTreeState rtstate;

namespace {
const ResetRegistration registeredreset{"browser/replytree", [] { rtstate = ReplyTreeState{}; }};

using Lines = std::array<uint32_t, 16>;

// The low two bits of datum hold the kind of entry (bez_single, bez_furthercopy and so on), hence
// the "& 3" where it is tested.
struct Answer {
  int32_t msgpos = 0;
  int32_t datum = 0;
};

// The range is tested before the deleted flag, so a record number from BEZUEGE that is zero,
// negative or past the end is never looked up in MSGS.
bool validrec(int32_t rec) { return rec > 0 && rec <= dbphysrecs(mbase) && !dbdeleted(mbase, rec); }

// The current message's id key as BEZUEGE holds it; false when it has none.
bool ownidkey(int32_t& key)
{
  const std::string k = dbreadstrn(mbase, mb_msgid);
  if (k.size() < 4) return false;
  // The first byte is the highest: 00 00 01 02 gives 258. Going through uint8_t keeps bytes from
  // 0x80 up from being sign-extended into the higher ones.
  key = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(k[0])) << 24) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(k[1])) << 16) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(k[2])) << 8) |
                             static_cast<uint32_t>(static_cast<uint8_t>(k[3])));
  return true;
}

// Takes a copy because recount() changes its argument in place.
std::string stripped(std::string s)
{
  recount(s);
  return s;
}

// The answers to the message with id key id, in BEZUEGE order: of every
// message the entries that are not further copies of a crosspost; of a
// crossposted answer only the copy in the board the tree was opened on
// when there is one.
std::vector<Answer> gatheranswers(int32_t id)
{
  // bezbase must already be on index 2, which bezbaum() sets. MSGS may be moved here, so the
  // caller reads what it needs of the current message beforehand.
  std::vector<Answer> all;
  const std::string key = dblongstr(id);
  dbseek(bezbase, 2, key);
  if (!dbfound()) return all;
  while (!dbeof(bezbase) && dbreadintn(bezbase, bezb_ref) == id) {
    // The entries of one message id, in index order.
    const int32_t mid = dbreadintn(bezbase, bezb_msgid);
    std::vector<Answer> group;
    for (; !dbeof(bezbase) && dbreadintn(bezbase, bezb_ref) == id && dbreadintn(bezbase, bezb_msgid) == mid;
         dbskip(bezbase, 1))
      group.push_back({dbreadintn(bezbase, bezb_msgpos), dbreadintn(bezbase, bezb_datum)});
    bool taken = false;
    // The first entry tells whether the group is a crosspost. If so, the first valid copy in the
    // board the tree was opened on stands for the whole group, and the other entries are dropped.
    if ((group.front().datum & 3) != bez_single)
      for (const Answer& a : group)
        if (validrec(a.msgpos)) {
          dbgo(mbase, a.msgpos);
          if (dbreadstrn(mbase, mb_brett) == rtstate.kombrett) {
            all.push_back(a);
            taken = true;
            break;
          }
        }
    // Without a copy in that board the first entry is always kept, whatever its kind, so the
    // answer does not vanish from the tree. A group of three whose last two are further copies
    // gives one line.
    if (!taken) {
      all.push_back(group.front());
      for (std::size_t i = 1; i < group.size(); ++i)
        if ((group[i].datum & 3) != bez_furthercopy) all.push_back(group[i]);
    }
  }
  // Sorted by date in groups of rt_bmax, equal dates in their order.
  for (std::size_t b = 0; b < all.size(); b += rt_bmax) {
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(b);
    const auto last = all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), b + rt_bmax));
    std::stable_sort(first, last, [](const Answer& x, const Answer& y) { return smdl(x.datum, y.datum); });
  }
  return all;
}

// k must lie in 0 to 511, the 16 words of 32 bits; k = 37 is bit 5 of word 1.
void setbit(Lines& l, int32_t k) { l[static_cast<std::size_t>(k / 32)] |= 1u << (k % 32); }
bool hasbit(const Lines& l, int32_t k) { return (l[static_cast<std::size_t>(k / 32)] >> (k % 32)) & 1u; }

// One level of the walk: the answers of one message still to draw.
struct Level {
  int32_t ebene = 0;  // level of the answers
  std::vector<Answer> answers;
  std::size_t next = 0;
  Lines spuren{};
  std::string betr, brett;  // subject (bare) and board of the message answered
  int32_t msgpos = 0;       // the message answered (cycles)
};

// Walks the tree depth first: run() takes the next answer of the topmost level, visit() adds its
// line and pushes a level with its answers, if any. As that new level is served first, every
// message is followed directly by its answers. With missing set, the first visit adds no line and
// only gathers the answers to that id.
class TreeBuilder {
 public:
  explicit TreeBuilder(int32_t missing) : missing_(missing), missingroot_(missing != 0) {}

  void run(int32_t root, const std::string& betr, const std::string& brett)
  {
    visit(0, root, Lines{}, true, betr, brett);
    while (!stack_.empty()) {
      Level& top = stack_.back();
      if (top.next >= top.answers.size()) {
        stack_.pop_back();
        continue;
      }
      // Advanced before the visit, so an answer that is skipped or cut off is not taken again.
      const std::size_t i = top.next++;
      const bool followed = i + 1 < top.answers.size();
      Lines lines = top.spuren;
      // Bit ebene - 1 says that a sibling follows below. The answer itself ignores it, as
      // baumblatt() looks only at columns up to ebene - 2; its descendants inherit it and draw the
      // vertical line. An answer at level 1 sets bit 0, shown from level 2 on.
      if (followed && top.ebene - 1 < rt_maxebene - 1) setbit(lines, top.ebene - 1);
      const int32_t rec = top.answers[i].msgpos;
      // A message already on the path (ids that answer themselves) ends
      // the branch.
      bool onpath = false;
      for (const Level& l : stack_) onpath = onpath || l.msgpos == rec;
      // Only the path from the root is checked, not the whole tree, so a message may still appear
      // in two separate branches.
      if (onpath) continue;
      // Copies, because visit() may push onto stack_ and move its elements, which would leave
      // references into top dangling.
      const std::string betr = top.betr, brett = top.brett;
      visit(top.ebene, rec, lines, !followed, betr, brett);
    }
  }

 private:
  void visit(int32_t ebene, int32_t rec, const Lines& spuren, bool last, const std::string& betr,
             const std::string& brett)
  {
    // A deleted or invalid record ends the branch: its answers are not drawn either.
    if (ebene >= rt_maxebene || !validrec(rec)) return;
    if (ebene > rtstate.maxebene) rtstate.maxebene = ebene;
    dbgo(mbase, rec);
    const std::string ownbetr = stripped(dbreadstrn(mbase, mb_betreff));
    const std::string ownbrett = dbreadstrn(mbase, mb_brett);
    if (missing_ == 0) {
      TReplyTreeItem it;
      it.msgpos = rec;
      it.lines = spuren;
      it.ebene = ebene;
      it.flags = last ? rt_last : 0;
      // Compared with the message answered, not with the root, so the subject is flagged where it
      // changes. Only the first 35 characters after stripping the reply prefixes count.
      if (ownbetr.substr(0, 35) != betr.substr(0, 35)) it.flags |= rt_subject;
      if (!ownbrett.empty() && (ownbrett[0] == 'U' || ownbrett[0] == '1'))
        it.flags |= rt_pm;
      else if (ownbrett != brett)
        it.flags |= rt_otherboard;
      rtstate.replytreeitems.push_back(it);
    }
    int32_t id = 0;
    // The missing id is used up by the first visit; from then on each message is looked up by its
    // own id.
    if (missing_ != 0) {
      id = missing_;
      missing_ = 0;
    } else if (!ownidkey(id)) {
      return;
    }
    Level l;
    // In place of a missing parent the path holds nothing.
    const bool rootofmissing = id != 0 && missingroot_;
    missingroot_ = false;
    l.answers = gatheranswers(id);
    if (l.answers.empty()) return;
    l.ebene = ebene + 1;
    l.spuren = spuren;
    l.betr = ownbetr;
    l.brett = ownbrett;
    // Under a missing parent the start record comes up again as one of the answers. Were it
    // entered here, the cycle check in run() would drop it and its whole branch.
    l.msgpos = rootofmissing ? 0 : rec;
    stack_.push_back(std::move(l));
  }

  int32_t missing_;
  bool missingroot_;
  std::vector<Level> stack_;
};

// The entries answering the same message as the current one: its last
// reference's key (false when it has none or nothing answers it).
bool siblingref(int32_t& ref)
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds <= 1 || hd.references.empty()) return false;
  // The last reference is the message answered directly. Besides ref, the caller gets bezbase
  // standing on the first entry for it; index 2 must be set before.
  ref = msgidindex(normalizebezug(hd.references.back()));
  dbseek(bezbase, 2, dblongstr(ref));
  return dbfound();
}

// Puts the tree view's cursor on the current MSGS record.
void treegoto(View& v, int32_t rec)
{
  // The position in bs.replytree is also the index into replytreeitems, so it can serve as bezpos.
  // A message that is in the tree twice is found at its first line.
  const auto it = std::find(bs.replytree.begin(), bs.replytree.end(), rec);
  if (it == bs.replytree.end()) {
    errsound();
    return;
  }
  BrowserLevel& l = v.level();
  for (int p = 1; p <= l.gl; ++p)
    if (bs.disprec[p] == rec) {
      // Already on screen: only the cursor moves, without a redraw. Otherwise the list is scrolled
      // so that the message becomes the top line.
      l.p = p;
      l.bezpos = static_cast<int32_t>(it - bs.replytree.begin());
      return;
    }
  l.bezpos = l.komofs = static_cast<int32_t>(it - bs.replytree.begin());
  bs.disprec[1] = rec;
  l.p = 1;
  aufbau = true;
}

// move must leave MSGS on the target when it gives true. After a failure the old record is
// restored here, so a move may leave the position changed.
void treemove(View& v, bool (*move)())
{
  v.gop();
  const int32_t cur = dbrecno(mbase);
  if (move())
    treegoto(v, dbrecno(mbase));
  else {
    dbgo(mbase, cur);
    errsound();
  }
}

}  // namespace

void clearreplytree()
{
  rtstate.replytreeitems.clear();
  // clear() alone keeps the memory reserved; this asks for it to be given back.
  rtstate.replytreeitems.shrink_to_fit();
  bs.replytree.clear();
}

void bezbaum(std::string& betr)
{
  recount(betr);
  rmessage(475);
  clearreplytree();
  rtstate.maxebene = 0;
  int32_t missing = 0;
  // Climbs to the oldest ancestor present, getbezug() moving MSGS to the parent each time. The
  // step limit ends the climb when references form a circle.
  for (int step = 0; step < rt_maxebene; ++step) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    if (hds <= 1 || hd.references.empty()) break;
    const std::string ref = hd.references.back();
    if (getbezug(ref) == 0) {
      // The parent is referred to but not in the base. Its id becomes the root, so that all
      // messages answering it appear together at level 1.
      missing = msgidindex(normalizebezug(ref));
      break;
    }
  }
  const int32_t root = dbrecno(mbase);
  const std::string rootbrett = dbreadstrn(mbase, mb_brett);
  {
    KeepIndex keep(bezbase);
    dbdisableindexcache();
    dbsetindex(bezbase, 2);
    try {
      TreeBuilder(missing).run(root, betr, rootbrett);
    } catch (...) {
      // An exception must not leave the index cache switched off or the message box open;
      // KeepIndex restores the index by itself.
      dbenableindexcache();
      closebox();
      throw;
    }
    dbenableindexcache();
  }
  // The first line has nothing above it to differ from, so it is flagged to make baumblatt() print
  // the subject there.
  if (!rtstate.replytreeitems.empty()) rtstate.replytreeitems.front().flags |= rt_subject;
  // Deeper trees get narrower levels: a depth of 9 takes 3 columns each, 10 to 22 take 2, and 23
  // or more take 1.
  rtstate.komwidth = rtstate.maxebene < 10 ? 3 : rtstate.maxebene < 23 ? 2 : 1;
  bs.replytree.reserve(rtstate.replytreeitems.size());
  for (const TReplyTreeItem& it : rtstate.replytreeitems) bs.replytree.push_back(it.msgpos);
  closebox();
}

std::string baumblatt(int32_t ofs, int32_t bezpos, std::string s, std::string s1)
{
  if (bezpos < 0 || static_cast<std::size_t>(bezpos) >= rtstate.replytreeitems.size()) return "*** OOPS ***";
  TReplyTreeItem& it = rtstate.replytreeitems[static_cast<std::size_t>(bezpos)];
  if (!bs.komshowadr) s = s.substr(0, s.find('@'));
  if (it.flags & rt_pm) s += " (PM)";
  std::string board;
  if (it.flags & rt_otherboard) {
    const std::string brett = dbreadstrn(mbase, mb_brett);
    if (brett.size() >= 5) {
      dbseek(bbase, 3, brett.substr(1, 4));
      if (dbfound()) {
        const std::string name = dbreadstrn(bbase, bb_brettname);
        board = name.size() > 1 ? name.substr(1, 40) : std::string();
        // With both flags the line ends in "board: subject"; with the board flag alone the subject
        // is unchanged and gives way to the board name. If the board is not found, s1 stays.
        if (it.flags & rt_subject)
          board += ": ";
        else
          s1.clear();
      }
    }
  }
  std::string g;
  if (it.ebene > 0) {
    it.ebene = std::min(it.ebene, rt_maxebene);
    const int32_t w = rtstate.komwidth;
    // At level 3 with width 3 this gives 6 blanks; bits 0 and 1 may put vertical lines in columns
    // 0 and 3, and the branch sign follows at column 6.
    g.assign(static_cast<std::size_t>(std::min<int32_t>((it.ebene - 1) * w, 255)), ' ');
    for (int32_t k = 0; k <= it.ebene - 2 && k < 255; ++k)
      if (hasbit(it.lines, k) && static_cast<std::size_t>(k * w) < g.size()) g[static_cast<std::size_t>(k * w)] = '\xb3';
    // The sign is cut to the column width: at width 1 only the corner or tee is left.
    g += std::string((it.flags & rt_last) ? "\xc0\xc4\xc4\xc4" : "\xc3\xc4\xc4\xc4").substr(0, static_cast<std::size_t>(w));
    if (g.size() > 255) g.resize(255);
  }
  if (ofs > 0) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(ofs) && n < g.size() &&
           std::string_view(" \xb3\xc3\xc0\xc4").find(g[n]) != std::string_view::npos)
      ++n;
    // Only the tree drawing scrolls, never the sender: with ofs 3 a drawing of 9 characters
    // becomes the marker and the last 6.
    g = "\xae" + g.substr(n);
  }
  if (it.flags & (rt_subject | rt_otherboard)) {
    std::string r = g + s;
    // Padded to 35 so that board and subject start in the same column on lines with a short
    // sender.
    if (r.size() < 35) r.resize(35, ' ');
    return r + "  " + board + s1;
  }
  return g + s;
}

bool bezseek(bool back)
{
  const int32_t cur = dbrecno(mbase);
  const int32_t d = dbreadintn(mbase, mb_origdatum);
  KeepIndex keep(bezbase);
  dbsetindex(bezbase, 2);
  int32_t ref = 0;
  if (!siblingref(ref)) return false;
  // True until the current message's own entry has passed; it decides on which side an entry of
  // equal date lies.
  bool before = true;
  // best narrows towards the current date d. With dates 10, 20, 30, 40 and the message at 30,
  // going back accepts 10, then 20, and ends on 20; going forward ends on 40.
  int32_t best = back ? 0 : static_cast<int32_t>(0xFFFFFFFFu);
  int32_t bestpos = 0;
  for (; !dbeof(bezbase) && dbreadintn(bezbase, bezb_ref) == ref; dbskip(bezbase, 1)) {
    const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    if (pos == cur) {
      before = false;
      continue;
    }
    const int32_t e = dbreadintn(bezbase, bezb_datum);
    const bool cand = back ? ((smdl(best, e) && smdl(e, d)) || (before && e == d))
                           : ((smdl(d, e) && smdl(e, best)) || (!before && e == d));
    // A deleted message must not become best either, or it would shut out a valid one further from
    // d.
    if (cand && validrec(pos)) {
      best = e;
      bestpos = pos;
    }
  }
  if (bestpos == 0) return false;
  dbgo(mbase, bestpos);
  return true;
}

bool bezseekbezug()
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds <= 1 || hd.references.empty()) return false;
  KeepIndex keep(bezbase);
  return getbezug(hd.references.back()) != 0;
}

bool bezseekkommentar()
{
  int32_t id = 0;
  if (!ownidkey(id)) return false;
  KeepIndex keep(bezbase);
  dbsetindex(bezbase, 2);
  dbseek(bezbase, 2, dblongstr(id));
  if (!dbfound()) return false;
  int32_t bestpos = 0, best = 0;
  for (; !dbeof(bezbase) && dbreadintn(bezbase, bezb_ref) == id; dbskip(bezbase, 1)) {
    const int32_t pos = dbreadintn(bezbase, bezb_msgpos), e = dbreadintn(bezbase, bezb_datum);
    if (!validrec(pos)) continue;
    // The strict comparison keeps the first of several answers with equal dates. bestpos 0 can
    // mean "none yet" because valid records start at 1.
    if (bestpos == 0 || smdl(e, best)) {
      best = e;
      bestpos = pos;
    }
  }
  if (bestpos == 0) return false;
  dbgo(mbase, bestpos);
  return true;
}

// Tells which moves to offer without making them: the MSGS position and the BEZUEGE index are
// restored on every return, and flags not reached stay false.
void getkomflags(bool& left, bool& right, bool& up, bool& down)
{
  left = right = up = down = false;
  const int32_t cur = dbrecno(mbase);
  KeepPosition keepmsg(mbase);
  KeepIndex keep(bezbase);
  dbsetindex(bezbase, 2);
  int32_t id = 0;
  if (ownidkey(id)) {
    dbseek(bezbase, 2, dblongstr(id));
    down = dbfound();
  }
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds <= 1) return;
  up = !hd.references.empty();
  if (!up) return;
  const int32_t d = dbreadintn(mbase, mb_origdatum);
  const int32_t ref = msgidindex(normalizebezug(hd.references.back()));
  dbseek(bezbase, 2, dblongstr(ref));
  if (!dbfound()) return;
  bool before = true;
  // Ends as soon as both directions are known, which saves reading on through a message with many
  // answers.
  for (; !dbeof(bezbase) && dbreadintn(bezbase, bezb_ref) == ref && !(left && right); dbskip(bezbase, 1)) {
    if (dbreadintn(bezbase, bezb_msgpos) == cur) {
      before = false;
      continue;
    }
    const int32_t e = dbreadintn(bezbase, bezb_datum);
    // Entries of equal date count by their place in the index: those before the current message
    // are to the left, those after it to the right.
    if (smdl(e, d) || (e == d && before)) left = true;
    if (smdl(d, e) || (e == d && !before)) right = true;
  }
}

void bezugsbaum(View& v)
{
  if (rtstate.komaktiv) {
    rfehler(406);
    return;
  }
  if (dbreccount(bezbase) == 0) {
    rfehler(408);
    return;
  }
  v.gop();
  const int32_t cur = dbrecno(mbase);
  bs.bezbetr = dbreadstrn(mbase, mb_betreff);
  // Subject and board are read before bezbaum(), which needs kombrett and leaves MSGS elsewhere;
  // the record is put back afterwards.
  rtstate.kombrett = dbreadstrn(mbase, mb_brett);
  bezbaum(bs.bezbetr);
  dbgo(mbase, cur);
  // A message alone makes no tree; the single item is dropped again and the view is not opened.
  if (rtstate.replytreeitems.size() < 2) {
    clearreplytree();
    rfehler(409);
    return;
  }
  rtstate.komaktiv = true;
  // Runs when selcall() returns or throws. Without it komaktiv would stay set and every later call
  // would be refused with error 406.
  struct Close {
    ~Close()
    {
      rtstate.komaktiv = false;
      clearreplytree();
    }
  } close;
  v.selcall(kViewReplyTree);
  aufbau = true;
}

void installreplytree()
{
  installmsgbaselists();
  installbrowsercommand("bezugsbaum", [](View& v, const CmdArgs&) { bezugsbaum(v); });
  installbrowsercommand("_bezseekbezug", [](View& v, const CmdArgs&) { treemove(v, bezseekbezug); });
  installbrowsercommand("_bezseekkommentar", [](View& v, const CmdArgs&) { treemove(v, bezseekkommentar); });
  installbrowsercommand("_bezseek", [](View& v, const CmdArgs& a) {
    const bool back = !a.empty() && a[0] == "true";
    // The unary plus turns both lambdas into plain function pointers, giving the two branches of
    // the conditional one common type.
    treemove(v, back ? +[] { return bezseek(true); } : +[] { return bezseek(false); });
  });
  installbrowsercommand("replytreeofs_left", [](View& v, const CmdArgs&) {
    if (v.level().replytreeofs > 0) {
      // Stops at 0 when the offset is smaller than one level: 2 with width 3 gives 0, not -1.
      v.level().replytreeofs = std::max(0, v.level().replytreeofs - rtstate.komwidth);
      aufbau = true;
    }
  });
  installbrowsercommand("replytreeofs_right", [](View& v, const CmdArgs&) {
    // The limit is the width of the deepest line's drawing: depth 9 at 3 columns lets the offset
    // grow to 27.
    if (v.level().replytreeofs < rtstate.maxebene * rtstate.komwidth) {
      v.level().replytreeofs += rtstate.komwidth;
      aufbau = true;
    }
  });
}

}  // namespace dunrik
