// Switching the soft wrap of paragraphs on and off, the paragraph-end
// mark, and reformatting a group of paragraphs (^B): a quoted or indented
// passage broken by someone else becomes lines that fit the margin, each a
// paragraph of its own that repeats the group's quote prefix or indentation.
#include <algorithm>
#include <string>

#include "base/strings.h"
#include "base/uihooks.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "editor/wrap.h"

namespace dunrik::editor {

namespace {

// The paragraphs F3 and F4 act on: the block's when the cursor is inside a
// shown block, else the cursor's.
template <class F>
void forwraprange(EdLoop& l, F f)
{
  EdData& ed = l.ed;
  l.rows();
  absatzp first = actabs(ed), last = first;
  if (l.blockshown() && l.inblock()) {
    first = ed.block[1].pos.absatz;
    last = ed.block[2].pos.absatz;
  }
  for (absatzp p = first; p; p = p->next) {
    f(*p);
    if (p == last) break;
  }
}

}  // namespace

void EdLoop::umbruchaus()
{
  rows();
  const absatzp cur = actabs(ed);
  const CharOffset col = ed.xoffset + ed.scx - 1;
  forwraprange(*this, [](absatzt& p) { p.umbruch = false; });
  ed.firstline = std::min(ed.firstline, alines(*ed.firstpar, ed.rrand));
  if (!ed.firstpar->umbruch) ed.firstline = 1;
  recountstartline(ed);
  placecursor({cur, col});
  korrblockscrolled(false);
  ed.redisplay = true;
}

void EdLoop::umbruchein()
{
  rows();
  position cur;
  getposition(ed, cur);
  cur.offset = std::min(cur.offset, cur.absatz->size);
  forwraprange(*this, [](absatzt& p) { p.umbruch = true; });
  recountstartline(ed);
  gotopos(cur, true);
  zeilenanfang();
  korrblockscrolled(false);
  ed.redisplay = true;
}

void EdLoop::umbruchkomplett(bool ein)
{
  komplettmarkieren();
  if (ein)
    umbruchein();
  else
    umbruchaus();
  ed.blockhidden = !ed.blockhidden;
}

void EdLoop::setabsatzmarke()
{
  ed.absatzende = ed.absatzende == ' ' ? ed.config.absatzendezeichen : ' ';
  ed.redisplay = true;
}

void EdLoop::formatblock()
{
  rows();
  position cur;
  getposition(ed, cur);
  absatzp first = nullptr, last = nullptr;
  if (!blockshown()) {
    if (cur.absatz->size == 0) {
      errsound();
      return;
    }
    // The group: paragraphs holding more than their quote prefix.
    const auto hastext = [&](const absatzt* p) { return p->size > static_cast<CharCount>(getquote(ed, *p).size()); };
    first = last = cur.absatz;
    while (first->prev && hastext(first->prev)) first = first->prev;
    while (last->next && hastext(last->next)) last = last->next;
  } else {
    first = ed.block[1].pos.absatz;
    last = ed.block[2].pos.absatz;
    if (ed.block[2].pos.offset == 0 && last != first) last = last->prev;
  }
  setblock(1, first, 0, whereis(first));
  setblock(2, last, last->size, whereis(last));
  placecursor({first, 0});
  const bool firstwrap = first->umbruch;
  first->umbruch = true;

  const absatzp stop = last->next;
  const CharCount half = ed.rrand / 2;
  bool firststep = true;
  absatzp ap = first;
  while (ap && ap != stop) {
    const CharOffset l = advance(*ap, 0, ed.rrand);
    std::string q = getquote(ed, *ap);
    if (l < ap->size) {
      // More than one display line: the first stays, the rest goes on in
      // a new paragraph under the same prefix or indentation.
      if (static_cast<CharCount>(q.size()) > half) {
        q = trimright(q);
        if (static_cast<CharCount>(q.size()) > half) q.clear();
      }
      CharCount sp = q.empty() ? countspaces(ed, *ap) : 0;
      if (sp > half) sp = 0;
      if (static_cast<CharCount>(q.size()) >= l || sp >= l) {
        if (firststep) ap->umbruch = firstwrap;
        errsound();
        break;
      }
      const bool waslast = ap == last;
      absatzp np = breakblock(ap, l, sp, static_cast<CharCount>(q.size()), 0, q);
      truncabs(ed, ap);
      if (waslast) last = np;
      ap = np;
      firststep = false;
      continue;
    }
    firststep = false;
    if (ap != last) {
      absatzp n = ap->next;
      const bool nlast = n == last;
      ap = truncabs(ed, ap);
      n = truncabs(ed, n);
      if (nlast) last = n;
      const char end = ap->size ? ap->cont()[ap->size - 1] : '\0';
      const CharCount add = end == '-' || end == '/' ? 0 : 1;
      if (!fitsparagraph(ap->size + n->size + add)) {
        toolong(ap->size + n->size, add);
        break;
      }
      const std::string q2 = getquote(ed, *n);
      CharCount cut = static_cast<CharCount>(q2.size());
      if (q.empty() && q2.empty()) {
        cut = countspaces(ed, *n);
        if (cut > half) cut = 0;
      }
      if (ap->size > static_cast<CharCount>(q.size()) && n->size > static_cast<CharCount>(q2.size()) &&
          trim(q) == trim(q2)) {
        if (cut > 0) n = absdelete(n, 0, cut, false);
        ap = concatblock(ap, add);
        ap->umbruch = true;
        if (nlast) last = ap;
        continue;
      }
    }
    ap = ap->next;
  }

  ed.firstline = std::clamp<LineCount>(ed.firstline, 1, alines(*ed.firstpar, ed.rrand));
  recountstartline(ed);
  ed.modified = true;
  gotopos(ed.block[2].pos, false);
  ed.blockhidden = true;
  checkblockorder();
  korrblockscrolled(false);
  ed.redisplay = true;
}

}  // namespace dunrik::editor
