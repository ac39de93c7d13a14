// Word wrap: the display lines of a paragraph at the margin, as tables.
#include "editor/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain_util.h"

namespace dunrik::editor {
namespace {

using test::Chain;

// Walks the paragraph from offset 0, taking each result of advance() as the start of the next
// line. advance() must move on at every call before the end, or the loop never stops.
std::vector<std::string> displaylines(const absatzt& p, Column rand)
{
  std::vector<std::string> lines;
  CharOffset o = 0;
  // Tested at the bottom so that an empty paragraph still yields its one empty line, as the case
  // "" expects.
  do {
    const CharOffset o2 = advance(p, o, rand);
    lines.emplace_back(p.text().substr(static_cast<std::size_t>(o), static_cast<std::size_t>(o2 - o)));
    o = o2;
  } while (o < p.size);
  return lines;
}

struct WrapCase {
  const char* text;
  Column margin;
  std::vector<std::string> lines;
};

TEST(Wrap, LinesAtTheMargin)
{
  // A blank may hang one place past the margin, so "abcdefghij " keeps 11 characters at margin 10.
  // A slash or minus must fit: "abcdefghi/" breaks after it, "abcdefghij/klm" before it.
  const WrapCase cases[] = {
      {"abcd efgh ijkl", 10, {"abcd efgh ", "ijkl"}},
      {"abcdefghij klm", 10, {"abcdefghij ", "klm"}},
      {"abcd-efghijkl", 10, {"abcd-", "efghijkl"}},
      {"abcd/efghijkl", 10, {"abcd/", "efghijkl"}},
      {"abcdefghijklmno", 10, {"abcdefghij", "klmno"}},
      {" abcdefghijklmn", 10, {" abcdefghi", "jklmn"}},
      {"abcdefghij/klm", 10, {"abcdefghij", "/klm"}},
      {"abcdefghij-klm", 10, {"abcdefghij", "-klm"}},
      {"abcdefghi/jklm", 10, {"abcdefghi/", "jklm"}},
      {"abcd efghi  jkl", 10, {"abcd efghi ", " jkl"}},
      {"abcdefghij", 10, {"abcdefghij"}},
      {"", 10, {""}},
      // A slash after a blank or a minus is no break; umlauts are letters,
      // "\xE1" (sharp s) is not.
      {"aa -/bbbbbbbbbb", 10, {"aa ", "-/bbbbbbbb", "bb"}},
      {"\x84\x94\x81\x8E\x99\x9A\x84\x94\x81\x8E\x99\x9A", 10, {"\x84\x94\x81\x8E\x99\x9A\x84\x94\x81\x8E", "\x99\x9A"}},
      {"abcd\xE1/efghijk", 10, {"abcd\xE1/", "efghijk"}},
      // 74, the usual margin: a line keeps at most margin + 1 characters.
      {"Ein Satz, der etwas l\x84nger ist als eine Zeile, wird am Rand umbrochen und geht weiter.", 40,
       {"Ein Satz, der etwas l\x84nger ist als eine ", "Zeile, wird am Rand umbrochen und geht ", "weiter."}},
  };
  for (const WrapCase& c : cases) {
    Chain p({c.text});
    EXPECT_EQ(displaylines(*p.p, c.margin), c.lines) << '"' << c.text << '"';
    // alines() must count the same lines that advance() walks over.
    EXPECT_EQ(alines(*p.p, c.margin), static_cast<LineCount>(c.lines.size())) << c.text;
  }
}

TEST(Wrap, UnwrappedAndDegenerateParagraphsAreOneLine)
{
  // The false makes a paragraph that is not wrapped, so one advance() covers all 300 characters
  // despite the margin of 10.
  Chain p({std::string(300, 'x')}, false);
  EXPECT_EQ(advance(*p.p, 0, 10), 300);
  EXPECT_EQ(alines(*p.p, 10), 1);
  // A margin of 0 could never advance: it wraps nothing.
  Chain q({std::string(30, 'x')});
  EXPECT_EQ(advance(*q.p, 0, 0), 30);
  EXPECT_EQ(alines(*q.p, 0), 1);
}

TEST(Wrap, LineNumbersAndOffsets)
{
  Chain p({"abcd efgh ijkl mnop qrst"});
  // Lines "abcd efgh " (0), "ijkl mnop " (10), "qrst" (20).
  EXPECT_EQ(lineoffset(*p.p, 1, 10), 0);
  EXPECT_EQ(lineoffset(*p.p, 3, 10), 20);
  EXPECT_EQ(lineofoffset(*p.p, 9, 10), 1);
  EXPECT_EQ(lineofoffset(*p.p, 10, 10), 2);
  EXPECT_EQ(lineofoffset(*p.p, 24, 10), 3);
}

TEST(Wrap, RowListAndStartLine)
{
  EdData ed;
  ed.gl = 5;
  ed.rrand = 10;
  Chain text({"abcd efgh ijkl mnop", "", "kurz", "abcdefghijklmno"});
  ed.root = text.p;
  ed.firstpar = text.p;
  ed.firstline = 2;
  ed.scy = 5;
  const Row rows = buildrows(ed);
  // Row 1: second line of the first paragraph; the text ends after row 5.
  struct Expect {
    int par;
    CharOffset offset;
    LineCount zeile;
  };
  // ed.dl is read from 1 and this table from 0, hence r - 1 below; zeile is the line within its
  // paragraph, from 1.
  const Expect want[] = {{0, 10, 2}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {3, 10, 2}};
  ASSERT_EQ(rows, 5);
  absatzp pars[4] = {text.p, text.p->next, text.p->next->next, text.p->next->next->next};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(ed.dl[r].absatz, pars[want[r - 1].par]) << r;
    EXPECT_EQ(ed.dl[r].offset, want[r - 1].offset) << r;
    EXPECT_EQ(ed.dl[r].zeile, want[r - 1].zeile) << r;
  }
  // With more rows than text, the row after the last has a null absatz, and a cursor row of 8 is
  // pulled back to 5.
  ed.gl = 8;
  EXPECT_EQ(buildrows(ed), 5);
  EXPECT_EQ(ed.dl[6].absatz, nullptr);
  EXPECT_EQ(ed.scy, 5);
  ed.scy = 8;
  buildrows(ed);
  EXPECT_EQ(ed.scy, 5);

  // startline counts the display lines above the window: 2 + 1 + 1 for the three paragraphs
  // before, and firstline - 1 for the last one's own.
  ed.firstpar = text.p->next->next->next;
  ed.firstline = 2;
  recountstartline(ed);
  EXPECT_EQ(ed.startline, 2 + 1 + 1 + 1);
  ed.rrand = 20;  // the first paragraph becomes one line
  recountstartline(ed);
  EXPECT_EQ(ed.startline, 1 + 1 + 1 + 1);
  ed.root = nullptr;
}

TEST(Wrap, CursorGeometry)
{
  EdData ed;
  ed.gl = 3;
  ed.rrand = 10;
  Chain text({"abcd efgh ijkl", "xy"});
  ed.root = ed.firstpar = text.p;
  buildrows(ed);
  ed.scy = 2;
  ed.scx = 3;
  // Row 2 starts at offset 10 and columns count from 1, so column 3 is 10 + 3 - 1 = 12.
  EXPECT_EQ(workpos(ed), 12);
  EXPECT_EQ(actabs(ed), text.p);
  EXPECT_EQ(linelength(ed), 4);
  EXPECT_EQ(endspaces(ed), 0);
  ed.scy = 3;
  ed.scx = 6;
  // Column 6 is offset 5, three past the end of "xy"; the position keeps that 5 and is not cut to
  // the length 2.
  EXPECT_EQ(endspaces(ed), 3);
  position pos;
  getposition(ed, pos);
  EXPECT_EQ(pos.absatz, text.p->next);
  EXPECT_EQ(pos.offset, 5);
  ed.root = nullptr;
}

}  // namespace
}  // namespace dunrik::editor

namespace dunrik::editor {
namespace {

TEST(Wrap, ScrollingKeepsTheLineCount)
{
  EdData ed;
  ed.gl = 3;
  ed.rrand = 10;
  // Display lines: 3, 1, 2, 1 = 7.
  test::Chain text({"abcd efgh ijkl mnop qrst", "x", "abcdefghijklmno", "ende"});
  ed.root = ed.firstpar = text.p;
  EXPECT_EQ(scrollby(ed, 4), 4);
  EXPECT_EQ(ed.firstpar, text.p->next->next);
  EXPECT_EQ(ed.firstline, 1);
  EXPECT_EQ(ed.startline, 4);
  EXPECT_EQ(scrollby(ed, 10), 2);  // as far as the last line
  EXPECT_EQ(ed.startline, 6);
  EXPECT_EQ(scrollby(ed, -5), -5);
  EXPECT_EQ(ed.firstpar, text.p);
  EXPECT_EQ(ed.firstline, 2);
  // The window takes the last 3 of the 7 lines, which leaves 4 above it; the recount must agree
  // with the value kept while scrolling.
  windowtotextend(ed);
  EXPECT_EQ(ed.firstpar, text.p->next->next);
  EXPECT_EQ(ed.firstline, 1);
  EXPECT_EQ(ed.startline, 4);
  recountstartline(ed);
  EXPECT_EQ(ed.startline, 4);
  ed.root = nullptr;
}

}  // namespace
}  // namespace dunrik::editor
