// Which records belong to a view and in which order, where a view starts
// and ends, and what the movement keys do with the cursor line and the
// per-line arrays.
#include <algorithm>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/view.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/keys.h"

namespace dunrik {

namespace {

bool unread() { return dbreadintn(mbase, mb_gelesen) == 0; }

// Board name matches the archive prefix (from its second character).
bool archivprefix(DB d)
{
  const std::string n = dbreadnstr(d, bb_brettname);
  return upper437(n.substr(0, archivbretter.size() + 1)) == "A" + upper437(archivbretter);
}

// Without an archive prefix there is nothing to filter by, so the pick list then shows the boards
// unfiltered.
bool archivmode() { return bs.archivweiterleiten && !archivbretter.empty(); }

}  // namespace

bool View::trennzeile()
{
  return dbreadnstr(bs.dispdat, bb_brettname).compare(0, 3, "$/T") == 0;
}

// Tells whether the current record lies outside the view. setfirst() uses it to detect an empty
// view, and the stepping methods use it to find the view's end or to skip hidden boards.
bool View::wrongline()
{
  DB d = bs.dispdat;
  switch (l_.dispmode) {
    case kViewBoardPick:
      return archivmode() && !archivprefix(d) && !trennzeile();
    case kViewBoards:
      // With brettall or dispext set no board is hidden, and this test is never true.
      return !bs.brettall && !bs.dispext && (dbeof(d) || dbbof(d) || !brettok(true));
    case kViewUsersBook:
    case kViewUserPickBook:
      return dbreadintn(d, ub_adrbuch) < bs.adrbtop;
    case kViewUsersByName:
    case kViewUserPickByName:
      return dbreadnstr(d, ub_username).find("$/T") != std::string::npos;
    case kViewMessages:
      // Messages of one board lie together in the index, so the first record of another board
      // marks the end of the view.
      if (dbreadnstr(d, mb_brett) != bs._dispspec) return true;
      if (l_.rdmode == 0) return false;
      if (l_.rdmode == 1) return !unread();
      return smdl(dbreadintn(d, mb_empfdatum), readdate);
    case kViewMarked:
      return marked.empty();
    default:
      return false;
  }
}

// Makes the current record the top screen line, or stores 0 there when the view is empty, and asks
// for a redraw. The mark list and the reply tree are judged by their own lists, since the database
// position says nothing about whether those are empty.
void View::setfirst()
{
  DB d = bs.dispdat;
  bool none;
  if (l_.dispmode == kViewMarked)
    none = marked.empty();
  else if (l_.dispmode == kViewReplyTree)
    none = bs.replytree.empty();
  else
    none = dbbof(d) || dbeof(d) || wrongline();
  bs.disprec[1] = none ? 0 : dbrecno(d);
  aufbau = true;
}

bool View::_gostart()
{
  DB d = bs.dispdat;
  switch (l_.dispmode) {
    case kViewBoardPick:
      if (archivmode()) {
        // The seek finds the archive boards by name. The loop then walks back over them and over
        // separator lines, so separators directly in front belong to the list too.
        dbseek(d, 1, "A" + upper437(archivbretter));
        while (!dbbof(d) && !dbeof(d) && (archivprefix(d) || trennzeile())) dbskip(d, -1);
        // The walk has overshot by one record, hence the step forward, unless it ran off either
        // end of the table.
        if (dbeof(d))
          dbgoend(d);
        else if (dbbof(d))
          dbgotop(d);
        else
          dbskip(d, 1);
      } else
        dbgotop(d);
      break;
    case kViewBoards:
      dbgotop(d);
      while (!dbeof(d) && wrongline()) dbskip(d, 1);
      break;
    case kViewUsersBook:
    case kViewUserPickBook:
      // The key is a single byte holding the lowest address book shown, so the seek passes over
      // users of lower books.
      dbseek(d, usersortbox ? 4 : 2, std::string(1, static_cast<char>(bs.adrbtop)));
      break;
    case kViewUsersByName:
    case kViewUserPickByName:
      dbseek(d, usersortbox ? 3 : 1, std::string(1, '\x01'));
      break;
    case kViewMessages:
      if (l_.rdmode == 0)
        dbseek(d, 1, bs._dispspec);
      else if (l_.rdmode == 1)
        dbseek(d, 2, bs._dispspec + std::string(1, '\0'));
      else
        dbseek(d, 1, bs._dispspec + dblongstr(readdate));
      break;
    case kViewMarked:
      l_.markpos = 0;
      if (!marked.empty()) dbgo(d, marked[0].recno);
      break;
    case kViewReplyTree:
      // All three positions of the tree go back to 0 together, or gopos() would map screen lines
      // to the wrong nodes.
      l_.bezpos = l_.komofs = l_.replytreeofs = 0;
      if (!bs.replytree.empty()) dbgo(d, bs.replytree[0]);
      break;
    default:
      dbgotop(d);
      break;
  }
  setfirst();
  return true;
}

bool View::_goend()
{
  DB d = bs.dispdat;
  switch (l_.dispmode) {
    case kViewBoardPick:
      if (archivmode()) {
        // The seek needs the name order of index 1, while the walk below must follow the order the
        // view uses, so that index is put back in between.
        const uint16_t saved = dbgetindex(d);
        dbsetindex(d, 1);
        // The byte 0xff sorts behind the names that begin with the prefix, so one step back lands
        // on the last archive board.
        dbseek(d, 1, "A" + upper437(archivbretter) + "\xff");
        if (dbbof(d))
          dbgotop(d);
        else if (dbeof(d))
          dbgoend(d);
        else
          dbskip(d, -1);
        dbsetindex(d, saved);
        while (!dbbof(d) && !dbeof(d) && (archivprefix(d) || trennzeile())) dbskip(d, 1);
        // The walk stopped on the first board that does not belong, so the step back returns to
        // the last one that does.
        if (dbeof(d))
          dbgoend(d);
        else if (dbbof(d))
          dbgotop(d);
        else
          dbskip(d, -1);
        if (dbbof(d)) dbgotop(d);
      } else
        dbgoend(d);
      break;
    case kViewBoards:
      dbgoend(d);
      while (!dbbof(d) && wrongline()) dbskip(d, -1);
      break;
    case kViewMessages:
      if (l_.rdmode == 1)
        dbseek(d, 2, bs._dispspec + std::string(1, '\x01'));
      else
        dbseek(d, 1, bs._dispspec + std::string(1, '\xff'));
      // The seek key sorts behind the wanted messages, so the last of them is one step back. If
      // nothing follows them in the table, its last record is the one.
      if (dbeof(d))
        dbgoend(d);
      else
        dbskip(d, -1);
      break;
    case kViewMarked:
      // An empty mark list leaves markpos at -1 and the database where it was.
      l_.markpos = static_cast<int32_t>(marked.size()) - 1;
      if (l_.markpos >= 0) dbgo(d, marked[l_.markpos].recno);
      break;
    case kViewReplyTree: {
      const int32_t n = static_cast<int32_t>(bs.replytree.size());
      l_.bezpos = n - 1;
      if (n > 0) dbgo(d, bs.replytree[l_.bezpos]);
      // Puts the last node on the bottom screen line: 30 nodes on 20 lines give an offset of 10,
      // and 5 nodes give 0.
      l_.komofs = std::max(0, n - l_.gl);
      break;
    }
    default:
      dbgoend(d);
      break;
  }
  setfirst();
  return true;
}

// Steps to the next record of the view and returns true if there is one. On false the mark list
// and the reply tree have not moved, but in the other views the database may already stand beyond
// the view, so callers must reposition before they use the record.
bool View::_forth()
{
  DB d = bs.dispdat;
  switch (l_.dispmode) {
    case kViewMarked:
      if (l_.markpos >= static_cast<int32_t>(marked.size()) - 1) return false;
      dbgo(d, marked[++l_.markpos].recno);
      return true;
    case kViewReplyTree:
      if (l_.bezpos >= static_cast<int32_t>(bs.replytree.size()) - 1) return false;
      dbgo(d, bs.replytree[++l_.bezpos]);
      return true;
    case kViewMessages:
      // Index 2 groups by read state, so a message that was just read no longer has the unread
      // ones as neighbours there. The search for the next one therefore runs in index 1.
      if (l_.rdmode == 1) {
        if (dbeof(d)) return false;
        if (unread())
          dbskip(d, 1);
        else {
          // A message just read: the next unread one of the board in date order.
          dbsetindex(d, 1);
          do dbskip(d, 1);
          while (!dbeof(d) && !unread() && dbreadnstr(d, mb_brett) == bs._dispspec);
          // The view works in index 2, and the next step relies on finding it selected again.
          dbsetindex(d, 2);
        }
        return !dbeof(d) && !wrongline();
      }
      break;
    case kViewBoards:
      // Hidden boards can lie between visible ones, so they are skipped here and do not end the
      // view.
      if (!bs.brettall && !bs.dispext) {
        do dbskip(d, 1);
        while (!dbeof(d) && wrongline());
        return !dbeof(d);
      }
      break;
    default:
      break;
  }
  dbskip(d, 1);
  if (dbeof(d)) return false;
  return !wrongline();
}

// The mirror of _forth(), with the same meaning of the result and the same detour through index 1
// for a message just read.
bool View::_back()
{
  DB d = bs.dispdat;
  switch (l_.dispmode) {
    case kViewMarked:
      if (l_.markpos <= 0) return false;
      dbgo(d, marked[--l_.markpos].recno);
      return true;
    case kViewReplyTree:
      if (l_.bezpos <= 0) return false;
      dbgo(d, bs.replytree[--l_.bezpos]);
      return true;
    case kViewMessages:
      if (l_.rdmode == 1) {
        if (dbbof(d)) return false;
        if (unread())
          dbskip(d, -1);
        else {
          dbsetindex(d, 1);
          do dbskip(d, -1);
          while (!dbbof(d) && !unread() && dbreadnstr(d, mb_brett) == bs._dispspec);
          dbsetindex(d, 2);
        }
        return !dbbof(d) && !wrongline();
      }
      break;
    case kViewBoards:
      if (!bs.brettall && !bs.dispext) {
        do dbskip(d, -1);
        while (!dbbof(d) && wrongline());
        return !dbbof(d);
      }
      break;
    default:
      break;
  }
  dbskip(d, -1);
  if (dbbof(d)) return false;
  return !wrongline();
}

// The message lists of boards and the mark list run from the newest
// message when msgnewfirst is set: start and end, forth and back swap.
namespace {
bool swapped(int8_t dm) { return msgnewfirst && (dm == kViewMessages || dm == kViewMarked); }
}  // namespace

// Both ends call setfirst(), so with the order swapped the top screen line gets the newest
// message.
void View::gostart() { swapped(l_.dispmode) ? _goend() : _gostart(); }
void View::goend() { swapped(l_.dispmode) ? _gostart() : _goend(); }
bool View::forth() { return swapped(l_.dispmode) ? _back() : _forth(); }
bool View::back() { return swapped(l_.dispmode) ? _forth() : _back(); }

void View::gopos(int pos)
{
  DB d = bs.dispdat;
  dbgo(d, bs.disprec[pos]);
  if (l_.dispmode == kViewMarked) {
    const int32_t rec = bs.disprec[pos];
    const auto it = std::find_if(marked.begin(), marked.end(), [rec](const markrec& m) { return m.recno == rec; });
    if (it != marked.end())
      l_.markpos = static_cast<int32_t>(it - marked.begin());
    else if (!dbbof(d) && !dbeof(d) && msgmarked())
      l_.markpos = 0;  // marked but missing from the list: start again at the first
    else if (!marked.empty()) {
      // The record is neither in the list nor marked any more, so the first mark takes its place.
      l_.markpos = 0;
      dbgo(d, marked[0].recno);
    }
  } else if (l_.dispmode == kViewReplyTree)
    l_.bezpos = pos + l_.komofs - 1;
  if (dbbof(d) || dbeof(d)) dbgotop(d);
}

void View::reread_line()
{
  gop();
  redispline();
  dbflush(bs.dispdat);
}

// Handles the keys that move the cursor or the page and returns false for any other key, which is
// left to the caller. Single steps scroll and draw one line; larger jumps set the top record and
// leave the drawing to aufbau, or draw the page here.
bool View::movementkey()
{
  const taste& t = l_.t;
  BrowserLevel& l = l_;
  const bool tree = l.dispmode == kViewReplyTree;
  // With Scroll-Lock on, Up and Down scroll the list under a fixed cursor.
  const bool locked = scrolllock && scrollmode();
  if (t == keydown && locked) {
    // An empty bottom line means the end of the list is already on the screen.
    if (bs.disprec[l.gl] != 0) {
      gopos(l.gl);
      if (forth()) {
        scrollup(true);
        write_disp_line(l.gl, l.p, true);
        // Each scroll must shift komofs as well, since gopos() derives the tree node from it.
        if (tree) ++l.komofs;
      } else
        nosuccess();
    } else
      nosuccess();
  } else if (t == keyup && locked) {
    gopos(1);
    if (back()) {
      scrolldown(true);
      write_disp_line(1, l.p, true);
      if (tree) --l.komofs;
    } else
      nosuccess();
  } else if (t == keydown) {
    if (l.p < l.gl) {
      if (bs.disprec[l.p + 1] != 0)
        ++l.p;
      else
        nosuccess();
    } else {
      gop();
      if (forth()) {
        scrollup(true);
        redispline();
        if (tree) ++l.komofs;
      } else
        nosuccess();
    }
  } else if (t == keyup) {
    if (l.p > 1)
      --l.p;
    else {
      gopos(1);
      if (back()) {
        scrolldown(true);
        redispline();
        if (tree) --l.komofs;
      } else
        nosuccess();
    }
  } else if (t == keypgdn) {
    if (bs.disprec[l.gl] != 0) {
      gopos(l.gl);
      if (forth()) {
        // The bottom record becomes the top one, so pages overlap by one line; with 20 lines the
        // tree offset grows by 19. forth() only served to check that something follows.
        bs.disprec[1] = bs.disprec[l.gl];
        aufbau = true;
        if (tree) l.komofs += l.gl - 1;
      } else if (l.p == l.gl)
        nosuccess();
      else
        l.p = l.gl;
    } else if (l.p == l.gl || bs.disprec[l.p + 1] == 0)
      nosuccess();
    else
      l.p = l.gl;
  } else if (t == keypgup) {
    gopos(1);
    if (!back()) {
      gostart();
      if (l.p == 1)
        nosuccess();
      else
        l.p = 1;
    } else {
      // back() in the test above has already moved to the first record to insert. With 20 lines at
      // most 19 are inserted, fewer if the list begins earlier, and komofs drops by the number
      // really scrolled.
      int scrolled = 0;
      do {
        scrolldown(false);
        write_disp_line(1, 0, false);
        ++scrolled;
      } while (scrolled < l.gl - 1 && back());
      if (tree) l.komofs -= scrolled;
      for (int i = 1; i <= l.gl; ++i) showline(i, l.p);
      l.p0 = l.p;
    }
  } else if (t == keyhome) {
    gostart();
    l.p = 1;
  } else if (t == keyend) {
    // If the bottom line is empty the list ends on this page, and only the cursor moves.
    if (bs.disprec[l.gl] == 0)
      l.p = l.gl;
    else {
      showline(l.p, 0);
      goend();
      l.p = l.gl;
      // Fills the page from the bottom up, since the database stands on the last record. No step
      // back follows the top line, which would leave the page.
      for (int i = l.gl; i >= 1; --i) {
        write_disp_line(i, l.p, true);
        if (i > 1 && !back()) break;
      }
      l.p0 = l.p;
    }
  } else if (t == keychom)
    l.p = 1;
  else if (t == keycend)
    l.p = l.gl;
  else
    return false;
  return true;
}

}  // namespace dunrik
