// The editor's window on a headless screen: rows of text with their marks
// and colours, the marked block, the end of the text and the status line,
// compared cell by cell.
#include "editor/eddisplay.h"

#include <gtest/gtest.h>

#include <map>

#include "../ui/screen_fixture.h"
#include "base/settings.h"
#include "chain_util.h"
#include "editor/edconfig.h"
#include "editor/parstore.h"
#include "editor/wrap.h"

namespace dunrik::editor {
namespace {

using Lines = std::vector<std::string>;

class EdDisplay : public dunrik::test::HeadlessUi {
 protected:
  void SetUp() override
  {
    HeadlessUi::SetUp();
    edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  }
  void TearDown() override
  {
    if (ed) edexit(ed);
    HeadlessUi::TearDown();
  }

  // An editor at columns 1..w, rows 1..1 + textrows, margin rand, over lines.
  void open(const Lines& lines, Column w, Row textrows, Column rand)
  {
    ed = edinit(1, static_cast<std::uint8_t>(w), 1, static_cast<std::uint8_t>(1 + textrows), rand, false, 0, false);
    ed->root = ed->firstpar = test::makechain(lines);
    ed->showfile = "  C:\\BRIEF.TXT";
  }

  // The characters of a screen row in the window (code page 437).
  std::string cells(Row y) const
  {
    std::string s;
    for (Column x = 1; x <= ed->w; ++x) s += static_cast<char>(pagecell(x, y).ch);
    return s;
  }
  // The attributes of a screen row, one letter each: t text, q quote,
  // m marked, e end of text, s status line.
  std::string attrs(Row y) const
  {
    const std::map<std::uint8_t, char> legend = {{ed->col.coltext, 't'},
                                                 {ed->col.colquote[1], 'q'},
                                                 {ed->col.colmarked, 'm'},
                                                 {ed->col.colstatus, 's'}};
    std::string s;
    for (Column x = 1; x <= ed->w; ++x) {
      const std::uint8_t a = pagecell(x, y).attr;
      const auto it = legend.find(a);
      s += it == legend.end() ? '?' : it->second;
    }
    return s;
  }
  void expectwindow(const Lines& rows, const Lines& colours) const
  {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(cells(static_cast<Row>(i + 2)), rows[i]) << "text row " << i + 1;
      if (i < colours.size()) {
        EXPECT_EQ(attrs(static_cast<Row>(i + 2)), colours[i]) << "text row " << i + 1;
      }
    }
  }

  edp ed = nullptr;
};

std::string pad(std::string s, std::size_t w = 20) { return s.resize(w, ' '), s; }
const char kDot = static_cast<char>(250);
const char kDiamond = 4;

TEST_F(EdDisplay, RowsWithParagraphAndTextEndMarks)
{
  open({"abcd efgh ijkl", "", "xyz", std::string(20, 'w')}, 20, 7, 10);
  ed->col.colendmark = 0x0E;
  display(*ed);
  const std::string t(20, 't');
  expectwindow(
      {
          pad("abcd efgh "),      // an inner line: no mark
          pad(std::string("ijkl") + kDot),
          pad(""),                // empty paragraph: none
          pad(std::string("xyz") + kDot),
          pad(std::string(10, 'w')),
          std::string(10, 'w') + std::string(1, kDot) + std::string(9, ' '),
          pad(std::string(1, kDiamond)),
      },
      {t, t, t, t, t, t});
  EXPECT_EQ(pagecell(1, 8).attr, 0x0E);
  EXPECT_EQ(pagecell(2, 8).attr, ed->col.coltext);
  EXPECT_FALSE(ed->redisplay);

  // Exactly the window's width: no room and no mark; a blank mark hides them.
  restartscreen();
  ed->rrand = 20;
  ed->absatzende = ' ';
  display(*ed);
  expectwindow({pad("abcd efgh ijkl"), pad(""), pad("xyz"), std::string(20, 'w'), pad(std::string(1, kDiamond)),
                pad(""), pad("")},
               {});
}

TEST_F(EdDisplay, ScrolledHorizontally)
{
  open({"abcdefghijklmnopqrstuvwxyz", "kurz"}, 20, 4, 74);
  ed->root->umbruch = false;
  ed->xoffset = 5;
  ed->scx = 3;
  ed->scy = 2;
  display(*ed);
  showstat(*ed);
  expectwindow({"fghijklmnopqrstuvwxy", pad(""), pad(""), pad("")}, {});
  // Scrolled, the end-of-text row shows no mark.
  EXPECT_EQ(cells(4), pad(""));
  ed->w = 40;
  showstat(*ed);
  EXPECT_EQ(cells(1), " Ze 2      Sp 8      +5        C:\\BRIEF.");
  ed->xoffset = 0;
  ed->startline = 100;
  ed->modified = true;
  showstat(*ed);
  EXPECT_EQ(cells(1), " Ze 102    Sp 3              \xFE C:\\BRIEF.");
  EXPECT_EQ(attrs(1), std::string(40, 's'));
}

TEST_F(EdDisplay, StatusLineMessageIsShownOnce)
{
  open({"x"}, 60, 3, 74);
  display(*ed);
  message = "Text wurde nicht gefunden.";
  showstat(*ed);
  EXPECT_EQ(cells(1), pad(" Ze 1      Sp 1              Text wurde nicht gefunden.", 60));
  showstat(*ed);
  EXPECT_EQ(cells(1), pad(" Ze 1      Sp 1                C:\\BRIEF.TXT", 60));
  // The line fills the window exactly; nothing runs into the next row.
  EXPECT_EQ(pagecell(61, 1).ch, ' ');
  EXPECT_EQ(pagecell(1, 2).ch, 'x');
}

TEST_F(EdDisplay, QuoteLevels)
{
  const struct {
    std::string text;
    bool other;
    int level;
  } cases[] = {
      {"kein Zitat", false, 0},
      {">>> drei", false, 3},
      {"> > > drei", false, 3},
      {"abc> x", false, 1},
      {"abcdef> x", false, 0},
      {std::string(20, ' ') + ">", false, 1},
      {std::string(21, ' ') + ">", false, 0},
      {"ab>cdefgh>", false, 1},  // the second one stands too far off
      {"ab>cd>", false, 2},
      {": zitiert", false, 0},
      {": zitiert", true, 1},
      {"|>: x", true, 3},
      {"", false, 0},
      {"   ", false, 0},
  };
  for (const auto& c : cases) {
    otherquotechars = c.other;
    test::Chain p({c.text});
    EXPECT_EQ(quotelevel(*p.p), c.level) << '"' << c.text << '"' << c.other;
  }
}

TEST_F(EdDisplay, QuotedParagraphsInTheirColour)
{
  open({"> zitierter Text, der umbrochen wird", "Antwort", ">>>>>>>>>> zehn"}, 20, 5, 20);
  ed->col.colquote[1] = 0x03;
  for (int i = 2; i <= 9; ++i) ed->col.colquote[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x20 + i);
  display(*ed);
  const std::string t(20, 't'), q(20, 'q');
  expectwindow({pad("> zitierter Text, "), pad(std::string("der umbrochen wird") + kDot), pad(std::string("Antwort") + kDot)},
               {q, q, t});
  // Ten levels take the colour of the ninth.
  EXPECT_EQ(pagecell(1, 5).attr, 0x29);
}

TEST_F(EdDisplay, ABlockAcrossRows)
{
  open({"abcd efgh ijkl mnop qrst", "uvw"}, 20, 5, 10);
  // From "efgh" on the first row to "mn" on the second.
  ed->block[1] = {{ed->root, 5}, kInWindow};
  ed->block[2] = {{ed->root, 12}, kInWindow};
  ed->blockinverse = false;
  display(*ed);
  expectwindow({pad("abcd efgh "), pad("ijkl mnop "), pad(std::string("qrst") + kDot)},
               {"tttttmmmmmmmmmmmmmmm", "mmtttttttttttttttttt", std::string(20, 't')});

  // Begun above the window, ending in the next paragraph.
  restartscreen();
  ed->firstline = 2;
  ed->block[1] = {{ed->root, 2}, kAboveWindow};
  ed->block[2] = {{ed->root->next, 1}, kInWindow};
  display(*ed);
  expectwindow({pad("ijkl mnop "), pad(std::string("qrst") + kDot), pad(std::string("uvw") + kDot)},
               {std::string(20, 'm'), std::string(20, 'm'), "mttttttttttttttttttt"});

  // Hidden, or ended above the window: nothing marked.
  for (int variant = 0; variant < 2; ++variant) {
    restartscreen();
    ed->blockhidden = variant == 0;
    ed->block[2].disp = variant == 0 ? kInWindow : kAboveWindow;
    display(*ed);
    expectwindow({pad("ijkl mnop ")}, {std::string(20, 't')});
  }
}

TEST_F(EdDisplay, ComputeOnlyDrawsNothing)
{
  open({"abcd efgh ijkl"}, 20, 3, 10);
  ed->redisplay = true;
  nodisplay(*ed);
  EXPECT_EQ(cells(2), pad(""));
  EXPECT_EQ(ed->dl[2].offset, 10);
  EXPECT_FALSE(dispnoshow);
  EXPECT_TRUE(ed->redisplay);  // only a drawing redisplay clears it
}

}  // namespace
}  // namespace dunrik::editor
