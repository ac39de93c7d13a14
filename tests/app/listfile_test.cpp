// The file viewer: the external viewer's command and exit codes, the fixed
// header of a message, the notice for large files, quote levels and the
// line painter's highlighting of marked words and web addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "extprog_fixture.h"
#include "msgbase/extract.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "ui/screenoutput.h"

namespace dunrik {
namespace {

class ListFile : public test::ExtProgUi {
 protected:
  void SetUp() override
  {
    ExtProgUi::SetUp();
    m2t = false;
  }
  // Row y as code page 437 bytes.
  static std::string row(int y, int from = 1, int to = 80)
  {
    std::string s;
    for (int x = from; x <= to; ++x) s += static_cast<char>(pagecell(x, y).ch);
    return s;
  }
};

TEST_F(ListFile, ExternalViewerTypeAndExitCodes)
{
  const std::string fn = dir / "msg.txt";
  std::ofstream(fn) << "text";
  const std::string viewer = script("viewer", "printf '%s|%s\\n' \"$1\" \"$2\" >> " + shellquote(dir / "calls") +
                                                  "\nexit $(cat " + shellquote(dir / "rc") + ")");
  struct Case {
    std::string lister;
    bool message, tree;
    int rc;
    int expect;
    std::string call;
  };
  for (const Case& c : {Case{viewer + " $TYPE $FILE", true, true, 104, 4, "2|" + fn},
                        Case{viewer + " $type $FILE", true, false, 99, 0, "1|" + fn},
                        Case{viewer + " $TYPE", false, false, 111, 0, "0|" + fn},
                        Case{viewer + " $FILE", true, false, 100, 0, fn + "|"},
                        Case{viewer + " $FILE", true, false, 110, 10, fn + "|"}}) {
    std::filesystem::remove(dir / "calls");
    std::ofstream(dir / "rc") << c.rc;
    varlister = c.lister;
    listkommentar = c.tree;
    EXPECT_EQ(listfile(fn, "", true, c.message, false, 2), c.expect) << c.lister;
    EXPECT_EQ(lines(dir / "calls"), std::vector<std::string>{c.call});
  }
}

// Four header lines on a 25-line screen without full screen: rows 4 to 7
// hold the header, the viewer starts at row 8 with its status line.
TEST_F(ListFile, FixedHeaderAboveTheText)
{
  const std::string fn = dir / "msg.txt";
  std::ofstream(fn, std::ios::binary) << "Von: a@b\r\nAn: c@d\r\nBetreff: Test\r\nDatum: heute\r\nerste Zeile\r\n> zitiert\r\n";
  listvollbild = false;
  listfixedhead = true;
  exthdlines = 4;
  screen.pushinput("\x1b");
  listfile(fn, "Kopf", false, true, false, 1);
  for (int y = 4; y <= 7; ++y) EXPECT_EQ(pagecell(1, y).attr, col.collistheader) << y;
  EXPECT_EQ(row(4, 1, 10), " Von: a@b ");
  EXPECT_EQ(row(7, 1, 14), " Datum: heute ");
  EXPECT_EQ(pagecell(1, 8).attr, col.colliststatus);
  EXPECT_EQ(row(9, 1, 11), "erste Zeile");
  EXPECT_EQ(row(10, 1, 9), "> zitiert");
  EXPECT_EQ(pagecell(1, 10).attr, col.collistquote[1]);
  EXPECT_EQ(exthdlines, 0);
  EXPECT_FALSE(llh);
}

TEST_F(ListFile, NoticeOnlyAboveTheSizeLimit)
{
  for (const auto size : {102400, 102401}) {
    boxes.clear();
    const std::string fn = dir / "big.txt";
    std::ofstream(fn, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'x');
    screen.pushinput("\x1b");
    listfile(fn, "", false, false, false, 0);
    const bool notice = std::find(boxes.begin(), boxes.end(), "rmessage:130") != boxes.end();
    EXPECT_EQ(notice, size > 102400) << size;
  }
}

TEST_F(ListFile, QuoteLevels)
{
  struct Case {
    std::string line;
    int level;
  };
  for (const Case& c : {Case{"> > text", 2}, Case{"AB> text", 1}, Case{std::string(12, ' ') + ">x", 1},
                        Case{std::string(13, ' ') + ">x", 0}, Case{">abcdefg>", 1}, Case{">abcde>", 2},
                        Case{"plain text", 0}, Case{":: colon", 0}, Case{">>>>>>>>>>>>", 12}})
    EXPECT_EQ(quotelevel(c.line), c.level) << c.line;
  otherquotechars = true;
  EXPECT_EQ(quotelevel(":: colon"), 2);
  EXPECT_EQ(quotelevel("| > pipe"), 2);
}

TEST_F(ListFile, LineColours)
{
  exthdlines = 2;
  EXPECT_EQ(listcolor("Von: x", 1), col.collistheader);
  exthdlines = 0;
  EXPECT_EQ(listcolor("", 3), 0);
  EXPECT_EQ(listcolor("\x01PID: x", 3), col.collistmarked);
  EXPECT_EQ(listcolor("\x01", 3), 0xff);
  kludges = false;
  EXPECT_EQ(listcolor("\x01PID: x", 3), 0xff);
  EXPECT_EQ(listcolor("text", 3), 0);
  EXPECT_EQ(listhighcol, col.collisthigh);
  EXPECT_EQ(listcolor(">> x", 3), col.collistquote[2]);
  EXPECT_EQ(listhighcol, col.collistqhigh[2]);
  EXPECT_EQ(listcolor(std::string(12, '>'), 3), col.collistquote[9]);
  quotecolors = false;
  EXPECT_EQ(listcolor(">> x", 3), col.collistquote[1]);
}

// The painter on row 5 from column 1 over 40 columns: what is shown, and
// which columns carry the highlight colour.
TEST_F(ListFile, HighlightedWordsAndAddresses)
{
  struct Case {
    std::string line, shown, high;  // high: 'H' where the highlight colour is
  };
  listxhighlight = true;
  listhighcol = 0x1e;
  for (const Case& c : {
           Case{"a *word* b", "a word b", "  HHHH  "},
           Case{"a **word** b", "a  word  b", "  HHHHHH  "},
           Case{"x*word* b", "x*word* b", "         "},
           Case{"a _one_two_ b", "a one_two b", "  HHHHHHH  "},
           Case{"a /slant/ b", "a slant b", "  HHHHH  "},
           Case{"see http://x.org/a_b_c here", "see http://x.org/a_b_c here", "    HHHHHHHHHHHHHHHHHH     "},
           Case{"*no end", "*no end", "       "},
       }) {
    SCOPED_TRACE(c.line);
    textattr = 7;
    std::string s = c.line;
    listdisplay(1, 5, 1, 40, s, false);
    EXPECT_EQ(row(5, 1, 40), c.shown + std::string(40 - c.shown.size(), ' '));
    std::string high;
    for (int x = 1; x <= static_cast<int>(c.shown.size()); ++x) high += pagecell(x, 5).attr == 0x1e ? 'H' : ' ';
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(textattr, 7);
  }
  // Only the visible columns: from column 3 on, over 6 columns.
  std::string s = "a *word* b";
  fwrt(1, 6, std::string(10, '.'));
  listdisplay(2, 6, 3, 6, s, false);
  EXPECT_EQ(row(6, 1, 10), ".word b...");
  // Without highlighting the line is shown as it is.
  listxhighlight = false;
  s = "a *word* b";
  listdisplay(1, 7, 1, 12, s, false);
  EXPECT_EQ(row(7, 1, 12), "a *word* b  ");
}

TEST_F(ListFile, Utf8LineWithWideCharacters)
{
  listxhighlight = true;
  listhighcol = 0x1e;
  std::string s = "\xe4\xb8\xad *w* z";  // a double-width character first
  setlogicaloutputcharset(csUTF8);  // as the lister sets it around its lines
  listdisplay(1, 5, 1, 10, s, true);
  setlogicaloutputcharset(csCP437);
  EXPECT_EQ(pagecell(4, 5).ch, 'w');
  EXPECT_EQ(pagecell(4, 5).attr, 0x1e);
  EXPECT_EQ(pagecell(6, 5).ch, 'z');
}

}  // namespace
}  // namespace dunrik
