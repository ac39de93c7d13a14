/*
 * Works out where paragraphs break into display lines and maps the window and the cursor onto
 * them. advance() asks findumbruch() for one line's end, and line counts, offsets and rows come
 * from stepping with it, so they agree on the breaks. buildrows() turns firstpar and firstline
 * into the row list ed.dl, which the cursor functions read. Scrolling leaves ed.dl alone, so
 * buildrows() has to run again before those functions see the new window.
 */
#include "editor/wrap.h"

#include <algorithm>
#include <array>

#include "editor/parstore.h"

namespace dunrik::editor {

namespace {

// ret0 ends the line with the left character of the pair, ret1 with the right one, and cont moves
// the pair one place left.
enum action : std::uint8_t { ret0, ret1, cont };

// [left][right] for two neighbouring characters: a line may end after a
// blank, after a "-" before a letter or digit, after a "/" that follows
// anything but a blank or "-".
constexpr action todo[5][5] = {
    /* alnum */ {cont, cont, cont, ret1, cont},
    /* space */ {ret0, ret0, ret0, ret0, ret0},
    /* minus */ {ret0, cont, cont, cont, cont},
    /* slash */ {cont, cont, cont, ret1, cont},
    /* other */ {cont, cont, cont, ret1, cont},
};

constexpr std::array<chartype, 256> makeclasses()
{
  std::array<chartype, 256> t{};
  for (int c = 0; c < 256; ++c) {
    chartype k = c_other;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 165))
      k = c_alnum;
    else if (c == ' ')
      k = c_space;
    else if (c == '-')
      k = c_minus;
    else if (c == '/')
      k = c_slash;
    t[static_cast<std::size_t>(c)] = k;
  }
  return t;
}
constexpr std::array<chartype, 256> classes = makeclasses();

}  // namespace

// char may be signed; without the cast a byte from 128 up could become a negative index.
chartype charclass(char c) { return classes[static_cast<unsigned char>(c)]; }

// Slides a pair of neighbours leftwards from zlen, so the rightmost break point wins: "ab cd" with
// zlen 4 gives 2, the index of the blank.
CharOffset findumbruch(std::string_view text, CharOffset zlen)
{
  if (zlen <= 0) return 0;
  const auto at = [&](CharOffset i) {
    return i >= 0 && static_cast<std::size_t>(i) < text.size() ? charclass(text[static_cast<std::size_t>(i)])
                                                                 : c_other;
  };
  chartype right = at(zlen + 1);
  if (right == c_slash) right = c_other;  // a slash beyond the candidate is never kept
  while (zlen >= 0) {
    const chartype left = at(zlen);
    switch (todo[left][right]) {
      case ret0:
        return zlen;
      case ret1:
        // A slash at index 1 after a break-free start counts as no break point, so advance() cuts
        // "a/bcdef" at margin 4 after four characters.
        return (zlen == 0 && right == c_slash) ? 0 : zlen + 1;
      case cont:
        right = left;
        --zlen;
        break;
    }
  }
  return 0;
}

CharOffset advance(const absatzt& ap, CharOffset offset, Column rand)
{
  if (!ap.umbruch || rand < 1 || ap.size - offset <= rand) return ap.size;
  // Index rand is the first character past the margin. A blank there may still end the line, so
  // "hello world" at margin 5 starts with a line of 6 characters; a "-" or "/" may not, so the
  // search begins one earlier.
  CharOffset z = rand;
  const char c = ap.cont()[offset + z];
  if (c == '-' || c == '/') --z;
  z = findumbruch(std::string_view(ap.cont() + offset, static_cast<std::size_t>(ap.size - offset)), z);
  // Without a break point the line is cut at the margin. Either way the result lies behind offset,
  // which the stepping loops need to come to an end.
  return z == 0 ? offset + rand : offset + z + 1;
}

LineCount alines(const absatzt& ap, Column rand)
{
  // Most paragraphs fit on one line: no break point to look for.
  if (!ap.umbruch || rand < 1 || ap.size <= rand) return 1;
  LineCount n = 1;
  for (CharOffset o = advance(ap, 0, rand); o < ap.size; o = advance(ap, o, rand)) ++n;
  return n;
}

CharOffset lineoffset(const absatzt& ap, LineCount n, Column rand)
{
  CharOffset o = 0;
  for (LineCount i = 1; i < n && o < ap.size; ++i) o = advance(ap, o, rand);
  return o;
}

// An offset where a line starts belongs to that line, and one at or behind the paragraph's end to
// the last line.
LineCount lineofoffset(const absatzt& ap, CharOffset offset, Column rand)
{
  LineCount n = 1;
  for (CharOffset o = advance(ap, 0, rand); o < ap.size && o <= offset; o = advance(ap, o, rand)) ++n;
  return n;
}

Row buildrows(EdData& ed)
{
  absatzp ap = ed.firstpar;
  CharOffset o = ap ? lineoffset(*ap, ed.firstline, ed.rrand) : 0;
  LineCount n = ed.firstline - 1;
  Row rows = 0;
  for (Row r = 1; r <= ed.gl && ap; ++r) {
    ++n;
    ed.dl[static_cast<std::size_t>(r)] = {ap, o, n};
    rows = r;
    const CharOffset o2 = advance(*ap, o, ed.rrand);
    if (o2 >= ap->size) {
      ap = ap->next;
      o = 0;
      n = 0;
    } else {
      o = o2;
    }
  }
  for (Row r = rows + 1; r <= kMaxTextRows; ++r) ed.dl[static_cast<std::size_t>(r)] = {};
  // The text ends inside the window, so the cursor row is pulled up to the last filled row, or to
  // row 1 when there is none.
  if (rows < ed.gl) ed.scy = std::min(ed.scy, std::max<Row>(rows, 1));
  return rows;
}

CharOffset workpos(const EdData& ed) { return ed.dl[static_cast<std::size_t>(ed.scy)].offset + ed.xoffset + ed.scx - 1; }

absatzp actabs(const EdData& ed) { return ed.dl[static_cast<std::size_t>(ed.scy)].absatz; }

void getposition(const EdData& ed, position& p) { p = {actabs(ed), workpos(ed)}; }

CharCount linelength(const EdData& ed)
{
  const disprow& r = ed.dl[static_cast<std::size_t>(ed.scy)];
  if (!r.absatz) return 0;
  return advance(*r.absatz, r.offset, ed.rrand) - r.offset;
}

CharCount endspaces(const EdData& ed)
{
  const absatzp ap = actabs(ed);
  return ap ? std::max<CharCount>(0, workpos(ed) - ap->size) : 0;
}

LineCount scrollby(EdData& ed, LineCount delta)
{
  if (!ed.firstpar) return 0;
  LineCount moved = 0;
  LineCount lines = alines(*ed.firstpar, ed.rrand);
  while (delta > 0) {
    if (ed.firstline < lines) {
      ++ed.firstline;
    } else if (ed.firstpar->next) {
      ed.firstpar = ed.firstpar->next;
      ed.firstline = 1;
      lines = alines(*ed.firstpar, ed.rrand);
    } else {
      break;
    }
    --delta;
    ++moved;
  }
  while (delta < 0) {
    if (ed.firstline > 1) {
      --ed.firstline;
    } else if (ed.firstpar->prev) {
      ed.firstpar = ed.firstpar->prev;
      ed.firstline = alines(*ed.firstpar, ed.rrand);
    } else {
      break;
    }
    ++delta;
    --moved;
  }
  ed.startline += moved;
  return moved;
}

void firstrowtotextend(EdData& ed)
{
  // One pass from root finds the last paragraph and counts the lines
  // above it.
  absatzp last = ed.root;
  if (!last) return;
  LineCount above = 0;
  for (; last->next; last = last->next) above += alines(*last, ed.rrand);
  ed.firstpar = last;
  ed.firstline = alines(*last, ed.rrand);
  ed.startline = above + ed.firstline - 1;
}

void windowtotextend(EdData& ed)
{
  if (!ed.root) return;
  firstrowtotextend(ed);
  // With gl at 20, going back 19 lines puts the last line on row 20; a shorter text stops the move
  // at its start.
  scrollby(ed, -(ed.gl - 1));
}

absatzp truncabs(EdData& ed, absatzp ap)
{
  if (!ap || ap->text() == "-- ") return ap;
  CharCount size = ap->size;
  while (size > 0 && ap->cont()[size - 1] == ' ') --size;
  if (size == ap->size) return ap;
  // The paragraph may be replaced here, so the marks are compared with the returned pointer. When
  // "ab" with two trailing blanks shrinks to 2, a mark at 3 moves to 2 and one at 1 stays.
  ap = resizeabsatz(ed, ap, size);
  for (blockmark& m : ed.block)
    if (m.pos.absatz == ap) m.pos.offset = std::min(m.pos.offset, size);
  if (ed.lastpos.absatz == ap) ed.lastpos.offset = std::min(ed.lastpos.offset, size);
  ed.modified = true;
  ed.redisplay = true;
  return ap;
}

// Counts afresh where scrollby() only adds the lines moved, so it also holds after paragraphs
// above the window have changed their line count.
void recountstartline(EdData& ed)
{
  LineCount n = 0;
  for (absatzp p = ed.root; p && p != ed.firstpar; p = p->next) n += alines(*p, ed.rrand);
  ed.startline = n + ed.firstline - 1;
}

}  // namespace dunrik::editor
