// The help viewer on help files made by the help compiler (and, for what
// the compiler never writes, byte by byte): the index search and the
// default page, the byte rules and markup of a page, justification, the
// history, moving between cross references, drawing, printing, scrambled
// texts, damaged files and files without their default page.
#include "ui/helpview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/settings.h"
#include "help_fixture.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "english_texts.h"

namespace dunrik {
namespace {

// Opens small help files, compiled from source or put together byte by byte, and compares what the
// viewer makes of them. A test opens a file with inithelp, then calls view, which queues the keys
// and a closing Esc before ihs runs, and afterwards reads the lines, the current page, the history
// or the screen cells. The history lasts from one view to the next while the file stays open, and
// page 0 continues at its current entry. Loops over cases therefore release and reopen the file,
// so that each case starts with an empty history.
const taste kAltF1{"\0\x68", 2};
// Both key codes begin with a zero byte, so their length is given; taken as a C string they would
// end at once.
const taste kF1{"\0\x3b", 2};

class HelpView : public test::HelpUi {
 protected:
  void TearDown() override
  {
    // Not all tests open a resource file, and a test::EnglishTexts object has already closed its
    // own by now.
    if (resisopen()) closeresource();
    HelpUi::TearDown();
  }
  // The page keys' names come from the texts of this language.
  void texts(const char* lang)
  {
    // Closing the old file first allows a change of language in the middle of a test.
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-" + lang + ".RES");
  }
  bool openraw(const std::map<int, RawPage>& pages, int defpage, bool blocksatz = false)
  {
    writefile("RAW.HLP", rawfile(pages, defpage));
    // The name is passed without its extension, so these tests also depend on inithelp finding
    // RAW.HLP by itself. The page's first line is drawn from column 3 in row 2.
    return inithelp(path("RAW"), 3, 2, false, blocksatz, false);
  }
};

TEST_F(HelpView, IndexSearchAndDefaultPage)
{
  // The numbers have gaps, so a page's position in the index can't stand in for its number. The
  // byte 07 ends a line of stored text.
  ASSERT_TRUE(openraw({{1, {0, 0, {}, "Default\x07"}},
                       {10, {0, 0, {}, "Page 10\x07"}},
                       {20, {0, 0, {}, "Page 20\x07"}},
                       {30, {0, 0, {}, "Page 30\x07"}}},
                      1));
  EXPECT_EQ(helppages(), (std::vector<std::uint16_t>{1, 10, 20, 30}));
  for (int nr : {10, 20, 30}) {
    view(static_cast<std::uint16_t>(nr));
    EXPECT_EQ(helplines(), std::vector<std::string>{"Page " + std::to_string(nr)}) << nr;
  }
  view(1);
  EXPECT_EQ(helplines(), std::vector<std::string>{"Default"});
  // 25 falls between two index entries. The default page is shown in its place, with the number
  // asked for added as a last line.
  view(25);
  EXPECT_EQ(helplines(), (std::vector<std::string>{"Default", "[25]"}));
  EXPECT_TRUE(logged("Help page missing: 25"));
  EXPECT_EQ(cells(3, 3, 4), "[25]");
}

TEST_F(HelpView, ByteRulesAndMarkup)
{
  // The byte 1A followed by a count stands for that many blanks, so 1A 03 between AB and C gives
  // three. Three digits in braces give the character with that code, 065 being A. Literals are
  // split where the next letter would otherwise be read as a hex digit.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"blanks byte", std::string("AB\x1a\x03" "C\x07", 6), {"AB   C"}},
      {"brace escape", "{065}x\x07", {"Ax"}},
      {"brace escape of 000 stays", "{000}\x07", {"{000}"}},
      {"brace without three digits stays", "{12}\x07", {"{12}"}},
      {"brace above 255 stays", "{999}\x07", {"{999}"}},
      {"backslash before hash", "a\\#b\x07", {"a#b"}},
      {"hash removed", "end#\x07", {"end"}},
      {"only the first hash", "a#b#\x07", {"ab#"}},
      {"other control bytes stay", "a\x05" "b\x07", {"a\x05" "b"}},
      {"unfinished last line dropped", "x\x07tail", {"x"}},
      {"empty lines", "\x07\x07", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(openraw({{1, {0, 0, {}, c.text}}}, 1));
    view(1);
    EXPECT_EQ(helplines(), c.lines);
    // Closes the file before the next case writes RAW.HLP again.
    releasehelp();
  }
}

TEST_F(HelpView, Justification)
{
  // Seven words and six gaps, 27 characters on a page 40 wide: long enough to be stretched, while
  // the seven characters of the short case are not.
  const std::string base = "aaa bbb ccc ddd eee fff ggg";
  struct Case {
    const char* what;
    std::string line;
    bool justified;
    std::string shown;  // when not justified
  } const cases[] = {
      {"plain line", base, true, ""},
      {"backslash before hash", base + " \\#x", true, ""},
      {"line ending in hash", base + "#", false, base},
      {"line with a hash", "aaa # bbb ccc ddd eee fff ggg", false, "aaa  bbb ccc ddd eee fff ggg"},
      {"line ending in a full stop", base + ".", false, base + "."},
      {"the character before the at sign counts", "aaa bbb ccc ddd eee fff ggg:@x", false,
       "aaa bbb ccc ddd eee fff ggg:@x"},
      {"short line", "aaa bbb", false, "aaa bbb"},
      {"no blank", std::string(30, 'x'), false, std::string(30, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(openraw({{1, {0, 0, {}, c.line + "\x07"}}}, 1, true));
    view(1);
    const std::string got = helplines().at(0);
    if (c.justified) {
      // The plain line needs at least twelve more blanks to get here from 27.
      EXPECT_GE(got.size(), 39u);
      EXPECT_EQ(got.find('\\'), std::string::npos);
      // Only blanks were added.
      std::string squeezed;
      // Runs of blanks shrink to one. The source lines have single blanks, so the result equals
      // the source unless something other than a blank was added or a word was lost.
      for (char ch : got)
        if (squeezed.empty() || ch != ' ' || squeezed.back() != ' ') squeezed += ch;
      std::string expect;
      // The backslash is markup and is not shown, so it is taken out of the expected text as well.
      for (char ch : c.line)
        if (ch != '\\') expect += ch;
      EXPECT_EQ(squeezed, expect);
      // The same every time.
      releasehelp();
      ASSERT_TRUE(openraw({{1, {0, 0, {}, c.line + "\x07"}}}, 1, true));
      view(1);
      EXPECT_EQ(helplines().at(0), got);
    } else {
      EXPECT_EQ(got, c.shown);
    }
    releasehelp();
  }
}

// Three references on lines 2, 2 and 5 at columns 1, 30 and 28.
std::map<int, test::HelpUi::RawPage> refpages()
{
  std::map<int, test::HelpUi::RawPage> p;
  p[1] = {0, 0, {{2, 1, 2, 2}, {2, 30, 2, 3}, {5, 28, 2, 4}},
          "top\x07" "ab" + std::string(27, ' ') + "cd\x07\x07\x07" + std::string(27, ' ') + "ef\x07"};
  p[2] = {0, 0, {}, "two\x07"};
  p[3] = {0, 0, {}, "three\x07"};
  p[4] = {0, 0, {}, "four\x07"};
  return p;
}

TEST_F(HelpView, MovingBetweenReferences)
{
  // Up and Down look for a reference on another line and take the nearest column. From ef at
  // column 28, cd is 2 columns away and ab 27, so Up leads to page 3; from ab, Down passes over cd
  // on the same line and leads to page 4.
  struct Case {
    const char* what;
    std::vector<taste> keys;
    int page;  // where Enter leads
  } const cases[] = {
      {"the first is selected", {}, 2},
      {"right", {keyrght}, 3},
      {"down from column 30 goes to line 5", {keyrght, keydown}, 4},
      {"down from column 1 goes to the nearest on another line", {keydown}, 4},
      {"up from line 5 takes the nearest column", {keyend, keyup}, 3},
      {"left wraps round", {keyleft}, 4},
      {"tab three times wraps round", {keytab, keytab, keytab}, 2},
      {"ctrl-tab goes back", {keyrght, keystab}, 2},
      {"a letter", {"e"}, 4},
      {"a letter in upper case", {"C"}, 3},
      {"home", {keyend, keyhome}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(openraw(refpages(), 1));
    std::vector<taste> keys = c.keys;
    keys.push_back(keycr);
    view(1, keys);
    EXPECT_EQ(helpcurrentpage(), c.page);
    // The start page and the target, one entry each.
    EXPECT_EQ(helphistorysize(), 2);
    releasehelp();
  }
}

TEST_F(HelpView, HistoryOfTwentyPages)
{
  // The source names no contents page, which the F1 step at the end relies on.
  std::string src = "%width 40\n%default 100\n%page 100\nMissing\n";
  for (int i = 1; i <= 21; ++i) src += "%page " + std::to_string(i) + "\nPage " + std::to_string(i) + "\ntext\n";
  ASSERT_TRUE(compile(src, "H.HLP"));
  ASSERT_TRUE(inithelp(path("H.HLP"), 3, 2, false, false, false));
  for (int i = 1; i <= 21; ++i) view(static_cast<std::uint16_t>(i));
  // The 21st page pushed out the oldest entry, page 1.
  EXPECT_EQ(helphistorysize(), 20);
  // Back as far as it goes: the oldest page kept is the second one.
  view(0, std::vector<taste>(25, kAltF1));
  EXPECT_EQ(helpcurrentpage(), 2);
  EXPECT_EQ(helphistorysize(), 1);
  // Page 0 shows the current entry again; F1 the contents (none here).
  view(0, {kF1});
  EXPECT_EQ(helpcurrentpage(), 2);
}

TEST_F(HelpView, EnterAltF1AndContents)
{
  ASSERT_TRUE(compile("%width 40\n%default 9\n%contents 5\n"
                      "%page 5\nContents\nSee [[two|2]] or [[three|3]].\n"
                      "%page 2\nTwo\nBack to [[contents|5]].\n"
                      "%page 3\nThree\n"
                      "%page 9\nMissing\n",
                      "C.HLP"));
  ASSERT_TRUE(inithelp(path("C.HLP"), 3, 2, false, false, false));
  // An empty history with page 0 shows the contents.
  view(0, {keyrght, keycr});
  EXPECT_EQ(helpcurrentpage(), 3);
  view(0, {kAltF1});
  EXPECT_EQ(helpcurrentpage(), 5);
  // The selection of a page is kept in its history entry: the second
  // reference, chosen before, is still selected on the contents page.
  view(0, {keycr, kAltF1, kAltF1, keycr});
  EXPECT_EQ(helpcurrentpage(), 3);
  view(0, {kF1});
  EXPECT_EQ(helpcurrentpage(), 5);
}

TEST_F(HelpView, DrawingAPageWithTitle)
{
  // Title, rule and an empty row come first, so the text starts in row 5 and rows 5 to 8 show four
  // of its six lines. Page down moves on by the two hidden lines, not by a full page.
  ASSERT_TRUE(compile("%width 30\n%height 10\n%default 1\n"
                      "%page 1\nThe title\nline 1 <<high>> x\nline 2 [[ref|1]]\nline 3\nline 4\nline 5\nline 6\n",
                      "D.HLP"));
  ASSERT_TRUE(inithelp(path("D.HLP"), 3, 2, false, false, false));
  texts("E");
  // F2 looks at the screen while the viewer waits for a key.
  std::uint16_t selattr = 0;
  fnproc[0][2] = [&] { selattr = attrat(10, 6); };
  view(1, {taste("\0\x3c", 2)});
  fnproc[0][2] = dummyfn;
  EXPECT_EQ(cells(3, 2, 30), "Hilfe: The title" + std::string(14, ' '));
  EXPECT_EQ(cells(3, 3, 30), std::string(30, '\xc4'));
  EXPECT_EQ(cells(3, 5, 13), "line 1 high x");
  EXPECT_EQ(attrat(10, 5), 0x01);  // highlighted on a monochrome screen
  EXPECT_EQ(attrat(3, 5), normattr);
  EXPECT_EQ(cells(3, 6, 10), "line 2 ref");
  EXPECT_EQ(selattr, invattr);        // the selected reference
  EXPECT_EQ(attrat(10, 6), highattr); // drawn back after the key
  EXPECT_EQ(cells(3, 8, 6), "line 4");
  // Eleven columns, as wide as the hint with both key names; a missing name is filled up with the
  // line character.
  EXPECT_EQ(cells(23, 9, 11), "\xc4\xc4\xc4\xc4\xc4 PgDn ");
  view(0, {keypgdn});
  EXPECT_EQ(cells(3, 5, 6), "line 3");
  EXPECT_EQ(cells(3, 8, 6), "line 6");
  EXPECT_EQ(cells(23, 9, 11), " PgUp \xc4\xc4\xc4\xc4\xc4");
}

TEST_F(HelpView, ChainsOfPages)
{
  ASSERT_TRUE(compile("%width 30\n%height 6\n%default 1\n%noheader\n"
                      "%page 1 next=2\nfirst\n%page 2 prev=1 next=3\nsecond\n%page 3 prev=2\nthird\n",
                      "K.HLP"));
  ASSERT_TRUE(inithelp(path("K.HLP"), 3, 2, false, false, false));
  texts("E");
  // The third Page Down finds no next page and stays on page 3.
  view(1, {keypgdn, keypgdn, keypgdn});
  EXPECT_EQ(helpcurrentpage(), 3);
  EXPECT_EQ(cells(23, 5, 11), " PgUp \xc4\xc4\xc4\xc4\xc4");
  view(0, {keypgup});
  EXPECT_EQ(helpcurrentpage(), 2);
  EXPECT_EQ(cells(23, 5, 11), " PgUp/PgDn ");
  EXPECT_EQ(helphistorysize(), 1);  // a chain does not add entries
  // German names are longer: the hint grows to the left, ending where the
  // English one does, and the page before gets as wide a one.
  texts("D");
  // The full German hint takes 13 columns, 21 to 33, against 11 from column 23 in English. With
  // the up key missing on page 1, six line characters fill its part.
  view(0, {keypgup});
  EXPECT_EQ(cells(21, 5, 13), "\xc4\xc4\xc4\xc4\xc4\xc4 Bild\x19 ");
  view(0, {keypgdn});
  EXPECT_EQ(cells(21, 5, 13), " Bild\x18/Bild\x19 ");
}

TEST_F(HelpView, PrintingAPage)
{
  ASSERT_TRUE(compile("%width 30\n%default 1\n"
                      "%page 1\nPrinted page\nplain line\na <<highlighted>> word\n",
                      "P.HLP"));
  ASSERT_TRUE(inithelp(path("P.HLP"), 3, 2, false, false, false));
  // The printer settings are global, so they are kept here and put back right after the view.
  const std::string oldprog = druckprog;
  const std::int32_t oldlpt = drucklpt;
  druckprog = path("druck");
  drucklpt = 1;
  help_printable("\x04", "INIT", "EXIT");
  // Prints to the file named by druckprog with the port number added, here druck1.
  view(1, {"\x04"});
  druckprog = oldprog;
  drucklpt = oldlpt;
  std::ifstream in(path("druck1"), std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The highlighted word is printed twice: a carriage return without a line feed goes back to the
  // start of the line, and two blanks lead to the word's column. The rule becomes 30 minus signs,
  // and INIT and EXIT enclose the whole.
  EXPECT_EQ(got, "INITPrinted page\r\n" + std::string(30, '-') +
                     "\r\n\r\nplain line\r\na highlighted word\r  highlighted\r\nEXIT");
}

TEST_F(HelpView, ScrambledTexts)
{
  const std::string src = "%width 40\n%default 1\n%page 1\nTitle\nA secret line of text\n";
  ASSERT_TRUE(compile(src, "PLAIN.HLP"));
  // The same source with one directive in front, so the pages of both files must read the same in
  // the viewer.
  ASSERT_TRUE(compile("%scramble\n" + src, "SCR.HLP"));
  std::ifstream in(path("SCR.HLP"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("secret"), std::string::npos);
  ASSERT_TRUE(inithelp(path("PLAIN.HLP"), 3, 2, false, false, false));
  view(1);
  const auto plain = helplines();
  // Opened while PLAIN.HLP is still open; the new file takes its place.
  ASSERT_TRUE(inithelp(path("SCR.HLP"), 3, 2, false, false, false));
  view(1);
  EXPECT_EQ(helplines(), plain);
  EXPECT_EQ(plain, (std::vector<std::string>{"Title", "A secret line of text"}));
}

TEST_F(HelpView, DamagedFilesShowABoxAndTheProgramGoesOn)
{
  test::EnglishTexts texts;
  // The index follows the page records, six bytes an entry: two for the page number and four for
  // the offset, low byte first.
  const std::string good = rawfile({{1, {0, 0, {}, "one\x07"}}, {2, {0, 0, {}, "two\x07"}}}, 1);
  std::string badindex = good;
  // The third byte of the offset counts in units of 65536, so this adds more than eight million.
  badindex[helpformat::kIndexAt + 2] = '\x7f';  // the index lies far beyond the end
  std::string unsorted = rawfile({{1, {0, 0, {}, "one\x07"}}, {2, {0, 0, {}, "two\x07"}}}, 1);
  // Swap the two index entries.
  const std::size_t at = unsorted.size() - 12;
  unsorted = unsorted.substr(0, at) + unsorted.substr(at + 6, 6) + unsorted.substr(at, 6);
  struct OpenCase {
    const char* what;
    std::string bytes;
  } const opencases[] = {
      {"short header", good.substr(0, 50)},
      {"index beyond the end", badindex},
      {"index out of order", unsorted},
  };
  for (const OpenCase& c : opencases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    writefile("BAD.HLP", c.bytes);
    EXPECT_FALSE(inithelp(path("BAD.HLP"), 3, 2, false, false, false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("BAD.HLP\" is damaged"), std::string::npos) << boxes[0];
    EXPECT_FALSE(helpopen());
  }
  // Page records that lie about their size.
  std::string cut = rawfile({{1, {0, 0, {}, std::string(100, 'x') + "\x07"}}}, 1);
  const std::string index = cut.substr(cut.size() - 6);
  // The record still gives its text as 101 bytes, but 41 remain, and even with the six index bytes
  // behind them the file ends too early.
  cut = cut.substr(0, cut.size() - 6 - 60);  // the text ends early, the index stays
  // Points the header at the moved index so that the file still opens and the damage comes up when
  // the page is read. Two bytes are enough for so short a file.
  cut[helpformat::kIndexAt] = static_cast<char>(cut.size() & 0xff);
  cut[helpformat::kIndexAt + 1] = static_cast<char>(cut.size() >> 8 & 0xff);
  cut += index;
  std::string huge = rawfile({{1, {0, 0, {}, "x\x07"}}}, 1);
  // The size is the fourth 16-bit value of a page record, and the first record follows the header
  // directly.
  huge[helpformat::kHeaderSize + 6] = '\x01';  // size 32769
  huge[helpformat::kHeaderSize + 7] = '\x80';
  for (const std::string& bytes : {cut, huge}) {
    boxes.clear();
    writefile("BAD.HLP", bytes);
    ASSERT_TRUE(inithelp(path("BAD.HLP"), 3, 2, false, false, false));
    // Pushed by hand because view would add an Esc, and this test needs to know which key is left
    // over.
    pushkey("x");
    ihs(1);
    EXPECT_EQ(boxes.size(), 1u);
    // A page that can't be read closes the whole file, not just the view.
    EXPECT_FALSE(helpopen());
    // The keys after it are still there for the program.
    taste t;
    get(t, curoff);
    EXPECT_EQ(t, "x");
  }
}

TEST_F(HelpView, MissingDefaultPageAndAliasCircles)
{
  // Page 7 is named as the default but is not in the file, so the number asked for is the only
  // line left to show.
  ASSERT_TRUE(openraw({{1, {0, 0, {}, "one\x07"}}}, 7));
  view(5);
  EXPECT_EQ(helplines(), std::vector<std::string>{"[5]"});
  releasehelp();
  // A text of two carets and a number sends the reader on to that page. Pages 5 and 6 name each
  // other, and the view has to end all the same; on which of the two is left open.
  ASSERT_TRUE(openraw({{1, {0, 0, {}, "one\x07"}}, {5, {0, 0, {}, "^^6\x07"}}, {6, {0, 0, {}, "^^5\x07"}},
                       {8, {0, 0, {}, "^^1\x07"}}},
                      1));
  view(5);
  EXPECT_TRUE(helpcurrentpage() == 5 || helpcurrentpage() == 6);
  view(8);
  EXPECT_EQ(helpcurrentpage(), 1);
  EXPECT_EQ(helplines(), std::vector<std::string>{"one"});
}

TEST_F(HelpView, MouseAndClosedFile)
{
  // Nothing happens without an open file: the key stays for the program.
  pushkey("x");
  // Returns at once and reads no key.
  ihs(1);
  taste t;
  get(t, curoff);
  EXPECT_EQ(t, "x");
  // Releasing the right button leaves the viewer like Esc.
  ASSERT_TRUE(openraw(refpages(), 1));
  // The x behind the mouse key shows that the viewer took exactly one key.
  for (const taste& k : {mausrup, taste("x")}) pushkey(k);
  ihs(1);
  get(t, curoff);
  EXPECT_EQ(t, "x");
  EXPECT_EQ(helpcurrentpage(), 1);
}

TEST_F(HelpView, TableMode)
{
  std::map<int, RawPage> pages;
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "row " + std::to_string(i) + "\x07";
  pages[1] = {0, 0, {}, text};
  std::string bytes = rawfile(pages, 1, 0, true, 20, 8);  // five rows
  // Set in the finished bytes, as rawfile has no argument for table mode.
  bytes[helpformat::kTableAt] = 1;
  writefile("T.HLP", bytes);
  ASSERT_TRUE(inithelp(path("T.HLP"), 5, 3, false, false, false));
  // Each Down moves the table by one row here, so two of them bring row 3 to the top.
  view(1, {keydown, keydown});
  EXPECT_EQ(cells(5, 3, 5), "row 3");
  EXPECT_EQ(cells(2, 2, 1), "\x1e");  // more above
  EXPECT_EQ(cells(2, 8, 1), "\x1f");  // more below
  // Two Ups reach the first row and the third has no effect. The mark in the frame then gives way
  // to the plain corner.
  view(0, {keyup, keyup, keyup});
  EXPECT_EQ(cells(5, 3, 5), "row 1");
  EXPECT_EQ(cells(2, 2, 25), "\xc9" + std::string(23, '\xcd') + "\xbb");
}

TEST_F(HelpView, CompilerWrapsLinesAndKeepsReferences)
{
  ASSERT_TRUE(compile("%width 24\n%default 1\n%noheader\n"
                      "%page 1\nA long paragraph that needs wrapping with a [[reference in it|2]] at the end.\n"
                      "%page 2\nTarget\n",
                      "W.HLP"));
  ASSERT_TRUE(inithelp(path("W.HLP"), 3, 2, false, false, false));
  // Enter follows the reference after wrapping, so its stored line and column must belong to the
  // wrapped text.
  view(1, {keycr});
  EXPECT_EQ(helpcurrentpage(), 2);
  view(1);
  for (const std::string& l : helplines()) EXPECT_LE(l.size(), 24u) << l;
  // The paragraph has 71 characters without its markup; broken between words at 24 columns it
  // takes four lines, the last one holding just the final word.
  EXPECT_GE(helplines().size(), 4u);
}

TEST_F(HelpView, CompilerErrors)
{
  // The message is a part of the compiler's output, so the words around it may change without
  // breaking a case.
  struct Case {
    const char* what;
    std::string source;
    std::string message;
  } const cases[] = {
      {"no default page", "%page 1\nx\n", "no %default page"},
      {"page twice", "%default 1\n%page 1\nx\n%page 1\ny\n", "defined twice"},
      {"reference to a missing page", "%default 1\n%page 1\nsee [[this|9]]\n", "cross reference to missing page 9"},
      {"chain to a missing page", "%default 1\n%page 1 next=4\nx\n", "next names missing page 4"},
      {"text before a page", "%default 1\nstray\n%page 1\nx\n", "text before the first %page"},
      {"tab in the text", "%default 1\n%page 1\na\tb\n", "control character"},
      {"character outside code page 437", "%default 1\n%page 1\n\xe2\x82\xac\n", "not in code page 437"},
      {"unknown directive", "%default 1\n%colour 3\n%page 1\nx\n", "unknown directive"},
      {"alias to a missing page", "%default 1\n%page 1\n^^5\n", "alias"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string errors;
    EXPECT_FALSE(compile(c.source, "E.HLP", &errors));
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // A failed run must leave no help file behind, not even an incomplete one.
    EXPECT_FALSE(std::filesystem::exists(dir / "E.HLP"));
  }
}

}  // namespace
}  // namespace dunrik
