/*
 * Draws one editor window: a status row at ed.y and the text rows below it. display() has
 * buildrows() produce the row list in ed.dl, then walks it from top to bottom, cutting a row to
 * the visible columns, colouring it by its paragraph and laying the marked block over it with a
 * state carried from row to row. The dispnoshow flag takes a request for one run without drawing
 * from nodisplay() into display(), which clears it. showstat() works apart from this and uses up
 * the pending message when it draws.
 */
#include "editor/eddisplay.h"

#include <algorithm>
#include <string>

#include "base/numfmt.h"
#include "base/settings.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik::editor {

bool dispnoshow = false;

namespace {

constexpr char kEndOfTextMark = 4;
constexpr char kModifiedMark = static_cast<char>(254);
// A block end that does not lie on this row.
constexpr CharOffset kNoEnd = 16384;

bool isquotechar(char c)
{
  if (c == '>') return true;
  return otherquotechars && c != '\0' && quotecharset.find(c) != std::string::npos;
}

bool onparagraph(const blockmark& m, const absatzt* ap, CharOffset o2)
{
  // A mark exactly at o2 still belongs to this row, so a block ending with the row's last
  // character is closed here and not at the start of the next row.
  return m.pos.absatz == ap && m.pos.offset <= o2;
}

}  // namespace

int quotelevel(const absatzt& ap)
{
  const std::string_view t = ap.text();
  const CharOffset size = ap.size;
  CharOffset p0 = 0;
  while (p0 < size && p0 < 15 && static_cast<unsigned char>(t[static_cast<std::size_t>(p0)]) <= ' ') ++p0;
  CharOffset p = p0;
  int level = 0;
  CharOffset d = 0;
  // The six-character window starts anew at the quote character just found. In "> > text" the
  // first is at 0 (level 1), the next at distance 2 (level 2), then six characters pass without
  // one, d becomes 6 and the loop ends. A blank paragraph has p equal to size, reads no character
  // and gives 0.
  do {
    while (p - p0 < 6 && p < size && !isquotechar(t[static_cast<std::size_t>(p)])) ++p;
    d = p - p0;
    if (d < 6 && p < size && isquotechar(t[static_cast<std::size_t>(p)])) {
      ++level;
      p0 = p;
    }
    ++p;
  } while (p < size && d != 6);
  return level;
}

std::uint8_t paragraphcolor(const EdData& ed, const absatzt& ap)
{
  const int level = quotelevel(ap);
  // Levels beyond 9 share the last quote colour, which keeps the index inside the table.
  return level == 0 ? ed.col.coltext : ed.col.colquote[static_cast<std::size_t>(std::min(level, 9))];
}

void display(EdData& ed)
{
  const bool drawing = !dispnoshow;
  // 0 before the block, 1 inside it, 2 after it or no block.
  int state;
  // A block that began above the window has no row here on which its begin could be found, so the
  // walk must start in state 1.
  if (ed.blockinverse || ed.blockhidden || ed.block[1].disp == kBelowWindow || ed.block[2].disp == kAboveWindow)
    state = 2;
  else if (ed.block[1].disp == kAboveWindow)
    state = 1;
  else
    state = 0;

  const Row rows = buildrows(ed);
  if (drawing) {
    moff();
    const absatzt* colorpar = nullptr;
    std::uint8_t parcol = ed.col.coltext;
    std::string text;
    for (Row r = 1; r <= rows; ++r) {
      const disprow& dr = ed.dl[static_cast<std::size_t>(r)];
      const absatzt& ap = *dr.absatz;
      // Wrapped rows of one paragraph follow each other, so the quote level is worked out once per
      // paragraph.
      if (&ap != colorpar) {
        colorpar = &ap;
        parcol = paragraphcolor(ed, ap);
      }
      const CharOffset o = dr.offset;
      const CharOffset o2 = advance(ap, o, ed.rrand);
      const bool lastline = o2 >= ap.size;
      const CharCount visible = minmax(o2 - o - ed.xoffset, 0, ed.w);
      text.assign(visible > 0 ? ap.cont() + o + ed.xoffset : "", static_cast<std::size_t>(visible));
      if (visible < ed.w) {
        if (visible > 0 && lastline) text += ed.absatzende;
        text.resize(static_cast<std::size_t>(ed.w), ' ');
      }

      CharOffset start = 0, end = kNoEnd;
      if (state == 0 && onparagraph(ed.block[1], &ap, o2)) {
        state = 1;
        start = ed.block[1].pos.offset - o;
        if (onparagraph(ed.block[2], &ap, o2)) end = ed.block[2].pos.offset - o;
      } else if (state == 1) {
        if (onparagraph(ed.block[2], &ap, o2)) end = ed.block[2].pos.offset - o;
      }

      const Row y = ed.y + r;
      if (state != 1) {
        textattr = parcol;
        fwrt(ed.x, y, text);
      } else {
        // Columns of the row, from 1; a block going on below is marked to
        // the right edge, the filling blanks and the end mark included.
        const Column cap = std::max<Column>(250, ed.w + 1);
        // Half-open columns: with o = 40, no horizontal scroll and a block from 45 to 50, start is
        // 5 and end 10, giving bs = 6 and be = 11, so columns 6 to 10 are marked. With kNoEnd, be
        // lands beyond the window and segment() cuts it to ed.w + 1.
        const Column bs = minmax(start - ed.xoffset + 1, 1, cap);
        const Column be = minmax(end - ed.xoffset + 1, bs, cap + 5);
        const auto segment = [&](Column from, Column to, std::uint8_t attr) {
          from = std::min(from, ed.w + 1);
          to = std::min(to, ed.w + 1);
          if (to <= from) return;
          textattr = attr;
          fwrt(ed.x + from - 1, y, std::string_view(text).substr(static_cast<std::size_t>(from - 1),
                                                                  static_cast<std::size_t>(to - from)));
        };
        segment(1, bs, parcol);
        segment(bs, be, ed.col.colmarked);
        segment(be, ed.w + 1, parcol);
      }
      // Left until after drawing, because this row still needs state 1 to show its marked part.
      if (state == 1 && end < kNoEnd) state = 2;
    }
    if (rows < ed.gl) {
      const Row y = ed.y + rows + 1;
      textattr = parcol;
      fwrt(ed.x, y, std::string(static_cast<std::size_t>(ed.w), ' '));
      // The end mark stands in text column 1, which is out of sight once the window is scrolled
      // sideways.
      if (ed.xoffset == 0) {
        textattr = ed.col.colendmark;
        fwrt(ed.x, y, std::string(1, kEndOfTextMark));
      }
      if (rows + 2 <= ed.gl) {
        textattr = ed.col.coltext;
        clwin(static_cast<std::uint16_t>(ed.x), static_cast<std::uint16_t>(ed.x + ed.w - 1),
              static_cast<std::uint16_t>(ed.y + rows + 2), static_cast<std::uint16_t>(ed.y + ed.gl));
      }
    }
    mon();
    ed.redisplay = false;
  } else {
    dispnoshow = false;
  }
}

void nodisplay(EdData& ed)
{
  dispnoshow = true;
  display(ed);
}

void showstat(EdData& ed)
{
  const std::string zeile = language ? language->zeile : std::string("Ze");
  const std::string spalte = language ? language->spalte : std::string("Sp");
  std::string s = " " + zeile + " " + forms(strs(ed.startline + ed.scy), 7) + spalte + " " +
                  forms(strs(ed.xoffset + ed.scx), 7);
  s += ed.xoffset == 0 ? std::string(8, ' ') : forms("+" + strs(ed.xoffset), 8);
  if (message.empty()) {
    // The first character of showfile is a reserved place (edloadfile puts two blanks in front of
    // the path), so the mark overwrites no part of the name.
    if (!ed.showfile.empty()) ed.showfile[0] = ed.modified ? kModifiedMark : ' ';
    s += ed.showfile;
  } else {
    s += message;
    message.clear();
  }
  // Exactly the window's width: nothing runs on into the next row.
  s.resize(static_cast<std::size_t>(std::max<Column>(ed.w, 0)), ' ');
  moff();
  textattr = ed.col.colstatus;
  fwrt(ed.x, ed.y, s);
  mon();
}

}  // namespace dunrik::editor
