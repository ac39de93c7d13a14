// Block marks: the places of the block's begin and end and of the five
// markers, carried along with every text change, where each block end lies
// relative to the window, the order test and the marking operations.
#include <algorithm>
#include <climits>

#include "editor/edloop.h"
#include "editor/wrap.h"

namespace dunrik::editor {

// Searches the displayed rows from the top, so a paragraph wrapped over several rows gives its
// first one. The result 0 means not displayed; a row without a paragraph ends the search.
Row EdLoop::rowof(const absatzt* ap) const
{
  if (!ap) return 0;
  for (Row r = 1; r <= ed.gl; ++r) {
    const absatzt* q = ed.dl[static_cast<std::size_t>(r)].absatz;
    if (!q) break;
    if (q == ap) return r;
  }
  return 0;
}

// Only the paragraphs before the window's first one are searched. Whatever is not found there
// counts as below, a null pointer included.
std::uint8_t EdLoop::whereis(const absatzt* ap) const
{
  if (rowof(ap)) return kInWindow;
  for (const absatzt* q = ed.firstpar ? ed.firstpar->prev : nullptr; q; q = q->prev)
    if (q == ap) return kAboveWindow;
  return kBelowWindow;
}

// Packs a place into one number that compares in text order: row 3, offset 10 gives 196618. The
// row is the paragraph's first, so the offset alone orders places within a paragraph. Places above
// the window sort before every row, those below or not displayed after.
std::int64_t EdLoop::poscoord(position p, std::uint8_t disp) const
{
  if (disp == kAboveWindow) return -1;
  const Row r = disp == kInWindow ? rowof(p.absatz) : 0;
  if (r == 0) return INT32_MAX;
  return static_cast<std::int64_t>(r) * 65536 + p.offset;
}

// Sets blockinverse, which also stands for "no usable block": it is true when either end is
// missing.
void EdLoop::checkblockorder()
{
  const blockmark& b = ed.block[1];
  const blockmark& e = ed.block[2];
  if (!b.pos.absatz || !e.pos.absatz) {
    ed.blockinverse = true;
    return;
  }
  if (b.pos.absatz == e.pos.absatz) {
    // Equal offsets count as inverse too, so an empty block is never taken as a valid one.
    ed.blockinverse = b.pos.offset >= e.pos.offset;
    return;
  }
  rows();
  const Row r1 = rowof(b.pos.absatz), r2 = rowof(e.pos.absatz);
  if (r1 && r2) {
    ed.blockinverse = r2 < r1;
    return;
  }
  // Where a side is known (one end shown, or both on different sides of
  // the window) it decides; two ends on the same side are told apart by
  // following the text from the begin, not by their offsets.
  const std::uint8_t d1 = r1 ? kInWindow : b.disp, d2 = r2 ? kInWindow : e.disp;
  // A stored kInWindow without a matching row is out of date and decides nothing; such a case
  // falls through to the walk below. The comparison needs the constants to ascend from above
  // through in to below.
  if (d1 != d2 && (r1 || d1 != kInWindow) && (r2 || d2 != kInWindow)) {
    ed.blockinverse = d1 > d2;
    return;
  }
  for (const absatzt* q = b.pos.absatz->next; q; q = q->next)
    if (q == e.pos.absatz) {
      ed.blockinverse = false;
      return;
    }
  ed.blockinverse = true;
}

// Refreshes where both ends lie after the window moved. An end that has just left the window went
// out at the top when scrolling forward, otherwise at the bottom; one that was already outside
// keeps its side until it is displayed.
void EdLoop::korrblockscrolled(bool forward)
{
  rows();
  for (int n = 1; n <= 2; ++n) {
    blockmark& m = ed.block[static_cast<std::size_t>(n)];
    if (!m.pos.absatz) continue;
    if (rowof(m.pos.absatz))
      m.disp = kInWindow;
    else if (m.disp == kInWindow)
      m.disp = forward ? kAboveWindow : kBelowWindow;
  }
}

// ap must not be null. The order is checked at once against the other end, which may still be the
// old one, so when both ends are set in turn only the second call gives the final blockinverse.
void EdLoop::setblock(int n, absatzp ap, CharOffset ofs, std::uint8_t disp)
{
  ed.block[static_cast<std::size_t>(n)] = {{ap, std::clamp<CharOffset>(ofs, 0, ap->size)}, disp};
  checkblockorder();
  ed.blockhidden = false;
  ed.redisplay = true;
}

void EdLoop::setblockmark(int n)
{
  rows();
  setblock(n, actabs(ed), workpos(ed), kInWindow);
}

// With no block shown the answer is true, so a caller that refuses to work inside the block also
// refuses when there is none. The end itself lies outside: the range is half-open.
bool EdLoop::inblock()
{
  if (!blockshown()) return true;
  rows();
  position p;
  getposition(ed, p);
  const std::int64_t c = poscoord(p, kInWindow);
  return poscoord(ed.block[1].pos, ed.block[1].disp) <= c && c < poscoord(ed.block[2].pos, ed.block[2].disp);
}

// Tells where mark n lies as seen from the cursor: 1 before it, 2 exactly at it, 3 after it.
std::uint8_t EdLoop::seek(int n)
{
  const blockmark& m = ed.block[static_cast<std::size_t>(n)];
  if (m.disp == kAboveWindow) return 1;
  if (m.disp == kBelowWindow) return 3;
  rows();
  if (m.pos.absatz == actabs(ed)) {
    const CharOffset wp = workpos(ed);
    return m.pos.offset < wp ? 1 : m.pos.offset == wp ? 2 : 3;
  }
  return rowof(m.pos.absatz) < ed.scy ? 1 : 3;
}

// Gives text from the begin's paragraph only; a block reaching further is cut at that paragraph's
// end. An end before the begin gives an empty string.
std::string EdLoop::marked2string() const
{
  const position& b = ed.block[1].pos;
  const position& e = ed.block[2].pos;
  if (!b.absatz) return {};
  const CharOffset to = b.absatz == e.absatz ? std::min(e.offset, b.absatz->size) : b.absatz->size;
  if (to <= b.offset) return {};
  return std::string(b.absatz->cont() + b.offset, static_cast<std::size_t>(to - b.offset));
}

void EdLoop::wortmarkieren(bool wsonly)
{
  rows();
  const absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  const auto sep = [&](CharOffset i) {
    const unsigned char c = static_cast<unsigned char>(ap->cont()[i]);
    return wsonly ? (c <= 32 || c == 255) : trennzeichen(static_cast<char>(c));
  };
  // The character under the cursor is tried first, then the one to its left, so a cursor just
  // behind a word still finds it: in "ab cd" at offset 2, s becomes 1 and the word 0 to 2. Between
  // two separators nothing is marked.
  CharOffset s;
  if (wp < ap->size && !sep(wp))
    s = wp;
  else if (wp > 0 && wp <= ap->size && !sep(wp - 1))
    s = wp - 1;
  else
    return;
  CharOffset b = s, e = s;
  while (b > 0 && !sep(b - 1)) --b;
  while (e < ap->size && !sep(e)) ++e;
  setblock(1, ap, b, kInWindow);
  korrblockscrolled(false);
  setblock(2, ap, e, kInWindow);
  korrblockscrolled(false);
}

void EdLoop::zeilemarkieren()
{
  rows();
  const disprow d = ed.dl[static_cast<std::size_t>(ed.scy)];
  const CharOffset next = advance(*d.absatz, d.offset, ed.rrand);
  setblock(1, d.absatz, d.offset, kInWindow);
  // On a paragraph's last row the end moves to the start of the next paragraph, so the block takes
  // in the paragraph break. Only the last paragraph of the text ends at its own end.
  if (next < d.absatz->size || !d.absatz->next)
    setblock(2, d.absatz, next, kInWindow);
  else
    setblock(2, d.absatz->next, 0, whereis(d.absatz->next));
  korrblockscrolled(false);
}

void EdLoop::absatzmarkieren()
{
  rows();
  const absatzp ap = actabs(ed);
  setblock(1, ap, 0, kInWindow);
  if (ap->next)
    setblock(2, ap->next, 0, whereis(ap->next));
  else
    setblock(2, ap, ap->size, kInWindow);
  korrblockscrolled(false);
}

void EdLoop::komplettmarkieren()
{
  rows();
  absatzp last = ed.root;
  while (last->next) last = last->next;
  // Stored directly, because the order is worth checking only once setblock has placed the end as
  // well.
  ed.block[1] = {{ed.root, 0}, whereis(ed.root)};
  setblock(2, last, last->size, whereis(last));
  korrblockscrolled(false);
}

void EdLoop::blockeinaus()
{
  ed.blockhidden = !ed.blockhidden;
  ed.redisplay = true;
}

// A place exactly at pos stays in front of the new text: inserting 3 characters at 5 leaves offset
// 5 alone and moves 6 to 9.
void EdLoop::blockabsinsert(absatzp oldp, absatzp newp, CharOffset pos, CharCount count)
{
  forplaces([&](position& p) {
    if (p.absatz != oldp) return;
    p.absatz = newp;
    if (p.offset > pos) p.offset += count;
  });
}

// A place exactly at the split goes to the second part. With pos 10 and shift 2, offset 12 becomes
// 4 there.
void EdLoop::blockabssplit(absatzp oldp, absatzp first, absatzp second, CharOffset pos, CharOffset shift)
{
  forplaces([&](position& p) {
    if (p.absatz != oldp) return;
    if (p.offset < pos) {
      p.absatz = first;
    } else {
      p.absatz = second;
      p.offset = p.offset - pos + shift;
    }
  });
}

// Places inside the removed range fall back to its start: with from 4 and len 3, offset 5 becomes
// 4 and 9 becomes 6. When the only paragraph is removed the places become null, which
// checkblockorder takes as no block.
void EdLoop::blockabscut(absatzp ap, absatzp newp, CharOffset from, CharCount len)
{
  absatzp to = newp;
  CharOffset base = 0;
  if (!to) {
    // A removed paragraph hands its places to the one after it (the one
    // before it, at its end, when it was the last).
    to = ap->next ? ap->next : ap->prev;
    base = ap->next || !ap->prev ? 0 : ap->prev->size;
  }
  forplaces([&](position& p) {
    if (p.absatz != ap) return;
    p.absatz = to;
    if (!newp)
      p.offset = base;
    else if (p.offset >= from)
      p.offset = std::max(from, p.offset - len);
  });
}

}  // namespace dunrik::editor
