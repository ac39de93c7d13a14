// Cursor movement and scrolling: the cursor is a cell of the window (scx,
// scy) with the horizontal scroll xoffset; the rows are recomputed from the
// first paragraph shown whenever a step needs them. Vertical steps take the
// trailing blanks off the paragraph the cursor leaves.
#include <algorithm>

#include "editor/edloop.h"
#include "editor/wrap.h"

namespace dunrik::editor {

namespace {

// The furthest column the cursor reaches behind a paragraph's last line.
constexpr Column kMaxColumn = 16364;

}  // namespace

void EdLoop::rows() { buildrows(ed); }

// Looks the cursor's row up in the row list, so rows() must have run since the last change of text
// or window. A row without text counts as a last line.
bool EdLoop::atlastline() const
{
  const disprow& d = ed.dl[static_cast<std::size_t>(ed.scy)];
  return !d.absatz || advance(*d.absatz, d.offset, ed.rrand) >= d.absatz->size;
}

bool EdLoop::attextstart() const { return ed.startline + ed.scy == 1 && ed.xoffset + ed.scx == 1; }

bool EdLoop::attextend() const
{
  const absatzp ap = actabs(ed);
  return !ap || (!ap->next && workpos(ed) >= ap->size);
}

// A place at or behind the paragraph's end counts as white, so word movement treats a paragraph
// end as a separator.
bool EdLoop::onwhite() const
{
  const absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  return !ap || wp >= ap->size || trennzeichen(ap->cont()[wp]);
}

// truncabs may put another paragraph in place of the old one, so the row list is rebuilt
// afterwards or it would keep the old pointer.
void EdLoop::truncactabs()
{
  rows();
  truncabs(ed, actabs(ed));
  rows();
}

bool EdLoop::zeichenlinks()
{
  if (ed.scx > 1) {
    --ed.scx;
    return true;
  }
  if (ed.xoffset > 0) {
    --ed.xoffset;
    return true;
  }
  if (!zeileoben()) return false;
  zeilenende();
  return true;
}

// On an unwrapped paragraph or a last line the cursor may run on behind the text; elsewhere it
// goes on to the next display line.
bool EdLoop::condzeichenrechts()
{
  rows();
  const absatzp ap = actabs(ed);
  return zeichenrechts(!ap->umbruch || atlastline());
}

bool EdLoop::zeichenrechts(bool overline)
{
  rows();
  // Only a last line has a cursor place behind its last character; on other lines that offset is
  // already the next line's start. A line of 10 characters thus ends at column 11 or 10.
  const Column limit = overline ? kMaxColumn : linelength(ed) + (atlastline() ? 1 : 0);
  if (ed.scx + ed.xoffset >= limit) {
    if (overline || !zeileunten()) return false;
    zeilenanfang();
    return true;
  }
  if (ed.scx >= ed.w)
    ++ed.xoffset;
  else
    ++ed.scx;
  return true;
}

bool EdLoop::zeileoben()
{
  truncactabs();
  if (ed.scy > 1) {
    --ed.scy;
    return true;
  }
  return scrolldown();
}

bool EdLoop::zeileunten()
{
  rows();
  // Blanks come off only when the step leaves the paragraph, not between two of its display lines.
  if (atlastline()) truncactabs();
  if (ed.scy >= ed.gl) return scrollup();
  if (ed.dl[static_cast<std::size_t>(ed.scy + 1)].absatz) {
    ++ed.scy;
    return true;
  }
  return false;
}

bool EdLoop::scrollup()
{
  rows();
  if (!ed.dl[2].absatz) return false;
  // The cursor keeps its row, so from row 1 its line scrolls out of the window and the paragraph
  // may be left.
  if (ed.scy == 1) truncactabs();
  ed.firstpar = ed.dl[2].absatz;
  ed.firstline = ed.dl[2].zeile;
  ++ed.startline;
  korrblockscrolled(true);
  ed.redisplay = true;
  return true;
}

bool EdLoop::scrolldown()
{
  if (!ed.firstpar || (ed.firstpar == ed.root && ed.firstline <= 1)) return false;
  if (ed.scy >= ed.gl) truncactabs();
  scrollby(ed, -1);
  korrblockscrolled(false);
  ed.redisplay = true;
  return true;
}

// Scrolls and then steps up one row, so the cursor stays on its line; in row 1 it gets the line
// that follows.
void EdLoop::scroll_up()
{
  if (scrollup() && ed.scy > 1) zeileoben();
}

void EdLoop::scroll_down()
{
  if (scrolldown() && ed.scy < ed.gl) zeileunten();
}

void EdLoop::seiteoben(bool korr)
{
  truncactabs();
  if (ed.firstpar == ed.root && ed.firstline <= 1) {
    ed.scy = 1;
    return;
  }
  LineCount i = ed.gl - ed.firstline;
  absatzp p = ed.firstpar;
  while (i > 0 && p->prev) {
    p = p->prev;
    i -= alines(*p, ed.rrand);
  }
  ed.firstpar = p;
  ed.firstline = std::max<LineCount>(1, 1 - i);
  // A positive i means the text start came first: with 4 of 19 lines not found, the window moved
  // only 15.
  ed.startline -= ed.gl - std::max<LineCount>(0, i) - 1;
  ed.startline = std::max<LineCount>(ed.startline, ed.firstline - 1);
  rows();
  if (korr) korrblockscrolled(false);
  ed.redisplay = true;
}

namespace {

Row textrows(const EdData& ed)
{
  Row n = 0;
  while (n < ed.gl && ed.dl[static_cast<std::size_t>(n + 1)].absatz) ++n;
  return n;
}

// The row shows the last display line of the text.
bool lastlineofftext(const EdData& ed, Row r)
{
  const disprow& d = ed.dl[static_cast<std::size_t>(r)];
  return d.absatz && !d.absatz->next && advance(*d.absatz, d.offset, ed.rrand) >= d.absatz->size;
}

}  // namespace

// The last row becomes the first, so one line stays in view. Once the text's end is shown, only
// the cursor moves.
void EdLoop::seiteunten()
{
  truncactabs();
  const Row n = textrows(ed);
  if (n < ed.gl || lastlineofftext(ed, ed.gl)) {
    seitenende();
    return;
  }
  const disprow& d = ed.dl[static_cast<std::size_t>(ed.gl)];
  ed.firstpar = d.absatz;
  ed.firstline = d.zeile;
  ed.startline += ed.gl - 1;
  korrblockscrolled(true);
  ed.redisplay = true;
}

void EdLoop::seitenanfang()
{
  truncactabs();
  ed.scy = 1;
}

void EdLoop::seitenende()
{
  truncactabs();
  ed.scy = std::max<Row>(1, textrows(ed));
}

void EdLoop::textanfang()
{
  truncactabs();
  ed.firstpar = ed.root;
  ed.firstline = 1;
  ed.startline = 0;
  ed.scy = 1;
  ed.scx = 1;
  ed.xoffset = 0;
  rows();
  for (int n = 1; n <= 2; ++n) {
    blockmark& m = ed.block[static_cast<std::size_t>(n)];
    // Nothing lies above the window now, so a block end without a row must be below it.
    if (m.pos.absatz) m.disp = rowof(m.pos.absatz) ? kInWindow : kBelowWindow;
  }
  ed.redisplay = true;
}

void EdLoop::textende()
{
  truncactabs();
  const Row n = textrows(ed);
  if (lastlineofftext(ed, n)) {
    seitenende();
  } else {
    firstrowtotextend(ed);
    rows();
    for (int b = 1; b <= 2; ++b) {
      blockmark& m = ed.block[static_cast<std::size_t>(b)];
      if (m.pos.absatz) m.disp = rowof(m.pos.absatz) ? kInWindow : kAboveWindow;
    }
    seiteoben(true);
    // The last line was out of view, so the text is longer than the window and the last row is
    // filled.
    ed.scy = ed.gl;
  }
  ed.xoffset = 0;
  rows();
  zeilenende();
  ed.redisplay = true;
}

void EdLoop::zeilenanfang()
{
  ed.scx = 1;
  ed.xoffset = 0;
}

void EdLoop::zeilenende()
{
  rows();
  const disprow& d = ed.dl[static_cast<std::size_t>(ed.scy)];
  if (!d.absatz) return;
  const CharCount len = advance(*d.absatz, d.offset, ed.rrand) - d.offset;
  // The window column just behind the line's text. With w 80, 100 characters and no scroll, a last
  // line gives 101, so xoffset becomes 21 and the cursor stands at 80.
  Column target = len - ed.xoffset + 1;
  if (!atlastline()) --target;
  if (target > ed.w) {
    ed.xoffset += target - ed.w;
    ed.scx = ed.w;
  } else if (target >= 1) {
    ed.scx = target;
  } else if (len > 0) {
    // The line ends left of the visible part: scroll back until its last character is in column 1,
    // with the cursor behind it.
    ed.scx = 2;
    ed.xoffset = len - 1;
  } else {
    ed.scx = 1;
    ed.xoffset = 0;
  }
  ed.redisplay = true;
}

void EdLoop::wortrechts()
{
  while (!onwhite() && !attextend())
    if (!zeichenrechts(false)) break;
  while (onwhite() && !attextend())
    if (!zeichenrechts(false)) break;
}

// The first step left makes a cursor on a word's start go to the word before. The loops stop on
// the separator in front of that word, hence the final step right, which is not needed at the text
// start.
void EdLoop::wortlinks()
{
  if (!zeichenlinks()) return;
  while (onwhite() && !attextstart())
    if (!zeichenlinks()) break;
  while (!onwhite() && !attextstart())
    if (!zeichenlinks()) break;
  if (onwhite()) zeichenrechts(false);
}

void EdLoop::setmarker(int n)
{
  rows();
  const absatzp ap = actabs(ed);
  // Entries 1 and 2 are the block ends, so marker n is kept at 2 + n. The offset is limited
  // because the cursor may stand behind the text.
  ed.block[static_cast<std::size_t>(2 + n)].pos = {ap, std::min(workpos(ed), ap->size)};
}

void EdLoop::gotomarker(int n) { gotopos(ed.block[static_cast<std::size_t>(2 + n)].pos, true); }

void EdLoop::gotopos(position p, bool backwards)
{
  if (!p.absatz) return;
  rows();
  const absatzp old = actabs(ed);
  const absatzp now = truncabs(ed, old);
  // The target may lie in the paragraph just trimmed, which may have been replaced or become
  // shorter.
  if (p.absatz == old) {
    p.absatz = now;
    p.offset = std::min(p.offset, now->size);
  }
  placecursor(p, backwards);
}

// Unlike gotopos, this leaves trailing blanks alone. A paragraph without a row is sought above the
// window if backwards is set, then below; if it is in neither direction, the cursor stays.
void EdLoop::placecursor(position p, bool backwards)
{
  if (!p.absatz) return;
  rows();
  const LineCount line = lineofoffset(*p.absatz, p.offset, ed.rrand);
  // Block ends passed on the way count as shown, then are corrected.
  const auto passing = [&](const absatzt* q) {
    for (int n = 1; n <= 2; ++n)
      if (ed.block[static_cast<std::size_t>(n)].pos.absatz == q) ed.block[static_cast<std::size_t>(n)].disp = kInWindow;
  };
  Row target = 0;
  if (const Row r = rowof(p.absatz)) {
    target = r + line - ed.dl[static_cast<std::size_t>(r)].zeile;
    if (target < 1) {
      scrollby(ed, target - 1);
      korrblockscrolled(false);
      target = 1;
    } else if (target > ed.gl) {
      scrollby(ed, target - ed.gl);
      korrblockscrolled(true);
      target = ed.gl;
    }
  } else {
    bool found = false;
    if (backwards && ed.firstpar) {
      // Display lines from p's line up to the window's first row.
      LineCount dist = ed.firstline - 1;
      for (absatzp q = ed.firstpar->prev; q; q = q->prev) {
        passing(q);
        if (q == p.absatz) {
          dist += alines(*q, ed.rrand) - line + 1;
          found = true;
          break;
        }
        dist += alines(*q, ed.rrand);
      }
      if (found) {
        scrollby(ed, -dist);
        korrblockscrolled(false);
        target = 1;
      }
    }
    if (!found && ed.firstpar) {
      // Display lines from the window's first row down to p's line.
      LineCount dist = alines(*ed.firstpar, ed.rrand) - ed.firstline + 1;
      for (absatzp q = ed.firstpar->next; q; q = q->next) {
        passing(q);
        if (q == p.absatz) {
          dist += line - 1;
          found = true;
          break;
        }
        dist += alines(*q, ed.rrand);
      }
      if (!found) return;
      scrollby(ed, dist - (ed.gl - 1));
      korrblockscrolled(true);
      target = ed.gl;
    }
  }
  rows();
  ed.scy = std::clamp<Row>(target, 1, std::max<Row>(1, textrows(ed)));
  const disprow& d = ed.dl[static_cast<std::size_t>(ed.scy)];
  Column c = p.offset - d.offset - ed.xoffset + 1;
  if (c > ed.w) {
    ed.xoffset += c - ed.w;
    c = ed.w;
  } else if (c < 1) {
    // Scrolls left just far enough to put the place in column 1: offset 25 at xoffset 30 gives c =
    // -4 and a new xoffset of 25.
    ed.xoffset = std::max<Column>(0, ed.xoffset + c - 1);
    c = p.offset - d.offset - ed.xoffset + 1;
  }
  ed.scx = std::max<Column>(1, c);
  ed.redisplay = true;
}

void EdLoop::correctworkpos()
{
  rows();
  if (endspaces(ed) == 0 && ed.scx + ed.xoffset > linelength(ed)) zeilenende();
}

}  // namespace dunrik::editor
