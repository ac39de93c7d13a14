// Reformatting and wrap switching, search and replace, the block
// operations and the settings, driven by keys through the editing loop.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/clip.h"
#include "base/fileio.h"
#include "base/printer.h"
#include "base/settings.h"
#include "edit_fixture.h"
#include "editor/edsearch.h"

namespace dunrik::editor {
namespace {

// Alt3 is written as two literals because "\x1b3" would be read as one hex escape; the texts below
// split "\x84" "c" and "\xa4" "ana" for the same reason.
const std::string F3 = "\x1bOR", F4 = "\x1bOS", F5 = "\x1b[15~", ShiftF3 = "\x1b[1;2R", ShiftF4 = "\x1b[1;2S";
const std::string CtrlIns = "\x1b[2;5~", ShiftIns = "\x1b[2;2~", ShiftDel = "\x1b[3;2~", Alt3 = "\x1b" "3";
const std::string CtrlB = ctrl('B');
std::string ck(char c) { return ctrl('K') + std::string(1, c); }
std::string cq(char c) { return ctrl('Q') + std::string(1, c); }

// Reads in binary, so that "\r\n" can be compared byte for byte. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string slurp(const std::string& fn)
{
  std::ifstream in(fn, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class EdOps : public EdEdit {
 protected:
  void SetUp() override
  {
    EdEdit::SetUp();
    // The process number keeps test processes running side by side out of each other's files; a
    // directory left behind under the same number is emptied first.
    dir = testing::TempDir() + "edops_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    // The hook is global and its function refers to the fixture or to a test's locals, so it must
    // be gone before anything can call it again.
    multi3 = nullptr;
    EdEdit::TearDown();
    std::filesystem::remove_all(dir);
  }
  // Search and replace answered by the test instead of the application's
  // panels.
  void searching(const std::string& txt, const std::string& repby = "", bool igcase = false)
  {
    ed->procs.findfunc = [=](edp, std::string& t, bool& ic) {
      t = txt;
      ic = igcase;
      return true;
    };
    ed->procs.replfunc = [=](edp, std::string& t, std::string& r, bool& ic) {
      t = txt;
      r = repby;
      ic = igcase;
      return true;
    };
  }
  // Ends the editor with Esc once the typed keys are used up (keys typed
  // ahead would be taken for a break of a replace-all run).
  void escwhenidle()
  {
    multi3 = [this] {
      if (screen.inputempty()) screen.pushinput("\x1b");
    };
  }
  std::string dir;
};

// ---------------------------------------------------------------- ^B

TEST_F(EdOps, Reformatting)
{
  // Joined, the three words make 2 + 3 * 18 + 2 = 58 columns, within the default margin of 74, so
  // the result stays a single line.
  const std::string a18(18, 'a'), b18(18, 'b'), c18(18, 'c');
  // Text may fill the margin exactly: "> one two three four" has 20 characters. "> five six seven"
  // has 16, and " eight" would make 22, so that word goes to the next line.
  const Options m20{.w = 40, .textrows = 10, .rand = 20};
  // The long prefix "abc>>>>>>>>> " takes 13 of 20 columns, more than half, so its second line
  // starts bare. In the block case F8 is pressed at the start of "d"; a block ending there takes
  // nothing of that paragraph, so "d" is not joined.
  const std::vector<Case> cases = {
      {"three quoted words join under one prefix", {"> " + a18, "> " + b18, "> " + c18},
       CtrlB, {"> " + a18 + " " + b18 + " " + c18 + "|"}},
      {"a long quoted paragraph is cut at the margin, each line with the prefix",
       {"> one two three four five six seven eight"}, CtrlB,
       {"> one two three four", "> five six seven", "> eight|"}, m20},
      {"short quoted lines are joined and cut again", {"> one two", "> three four five", "> six seven eight"}, CtrlB,
       {"> one two three four", "> five six seven", "> eight|"}, m20},
      {"a prefix longer than half the margin is not repeated", {"abc>>>>>>>>> one two three four five"}, CtrlB,
       {"abc>>>>>>>>> one two", "three four five|"}, m20},
      {"a line ending in a hyphen joins without a blank", {"Auto-", "bahn"}, CtrlB, {"Auto-bahn|"}},
      {"the group ends at a prefix-only paragraph", {"> a", "> b", ">", "> c"}, CtrlB, {"> a b|", ">", "> c"}},
      {"and around the cursor on both sides", {"x", "", "> a", "> b", ">", "> c"}, D + D + D + CtrlB,
       {"x", "", "> a b|", ">", "> c"}},
      {"the empty paragraph after the group stays", {"> eins zwei", "> drei", "", "Ende"}, CtrlB,
       {"> eins zwei drei|", "", "Ende"}},
      {"different prefixes are not joined", {"> a", ">> b"}, CtrlB, {"> a", ">> b|"}},
      {"indented lines keep their indentation", {"  one two three", "  four five six seven"}, CtrlB,
       {"  one two three four", "  five six seven|"}, m20},
      {"a shown block sets the range", {"a", "b", "c", "d"}, D + F7 + D + D + F8 + CtrlB, {"a", "b c|", "d"}},
      {"after ^B the range is the hidden block; ^K H shows it", {"> a", "> b"}, CtrlB + ck('H'), {"[> a b]|"}},
  };
  RUN_CASES(cases);

  open({"", "abc"});
  // The cases above may have beeped, and open() does not reset the count. The refused command must
  // also leave the text unmodified.
  beeps = 0;
  type(CtrlB);
  EXPECT_EQ(shown(), (Lines{"|", "abc"})) << "^B on an empty paragraph";
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(ed->modified);
}

TEST_F(EdOps, ReformattingAParagraphBeyondTheLimitStops)
{
  // Joining would reach the paragraph limit: error 2, both paragraphs kept.
  const std::string big(maxabslen - 4, 'x');
  // The four letters and the maxabslen - 4 of the second paragraph already add up to maxabslen,
  // before any blank between them is counted.
  open({"yyyy", big});
  // Unwrapped, the long paragraph is one display line, so a single End reaches its last character
  // and the block covers both paragraphs.
  ed->root->next->umbruch = false;
  type(F7 + D + End + F8 + CtrlB);
  EXPECT_EQ(test::texts(ed->root), (Lines{"yyyy", big}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Absatz zu gro\xE1");
}

// -------------------------------------------------------- F3 F4 F5

TEST_F(EdOps, WrapSwitching)
{
  // At margin 10 two four-letter words fit in a line, 4 + 1 + 4 = 9, so the text breaks into "aaaa
  // bbbb ", "cccc dddd " and "eeee".
  const Options narrow{.w = 40, .textrows = 5, .rand = 10};
  const Lines text = {"aaaa bbbb cccc dddd eeee", "x"};  // three lines at margin 10

  // F3 in the third display line: the paragraph is one line, the cursor in it.
  open(text, narrow);
  type(D + D + R + F3);
  EXPECT_FALSE(ed->root->umbruch);
  EXPECT_EQ(alines(*ed->root, ed->rrand), 1);
  EXPECT_EQ(actabs(*ed), ed->root);
  EXPECT_EQ(ed->scy, 1);
  EXPECT_TRUE(ed->root->next->umbruch);

  // F4 wraps it again; the cursor goes to the start of its character's line.
  type(End + F4);
  // End put the cursor at offset 24, behind the last letter. Wrapped again, that character lies in
  // the third line, which starts at offset 20, and there the cursor goes.
  EXPECT_TRUE(ed->root->umbruch);
  EXPECT_EQ(shown(), (Lines{"aaaa bbbb cccc dddd |eeee", "x"}));

  // Shift-F3 and Shift-F4 act on the whole text and leave the block hidden.
  open(text, narrow);
  type(ShiftF3);
  EXPECT_EQ(test::wrapflags(ed->root), (std::vector<bool>{false, false}));
  EXPECT_TRUE(ed->blockhidden);
  type(ShiftF4);
  EXPECT_EQ(test::wrapflags(ed->root), (std::vector<bool>{true, true}));
  EXPECT_TRUE(ed->blockhidden);

  // Inside a shown block F3 acts on the block's paragraphs only.
  open({"a", "b", "c"}, narrow);
  // The block runs from the start of "b" to behind "c". L then brings the cursor back from the
  // block's end into it, so that F3 takes the block's paragraphs and leaves "a" wrapped.
  type(D + F7 + D + R + F8 + L + F3);
  EXPECT_EQ(test::wrapflags(ed->root), (std::vector<bool>{true, false, false}));

  // The status line's line number follows: after Shift-F3 the text's
  // second paragraph is line 2.
  open({"aaaa bbbb cccc dddd eeee", "x", "y"}, narrow);
  type(ShiftF3 + D + D);
  EXPECT_EQ(ed->startline + ed->scy, 3);
}

TEST_F(EdOps, ParagraphEndMark)
{
  struct M {
    char configured;
    int presses;
    char shown;
  };
  // F5 switches between a blank and the configured mark: one press hides it, the second brings it
  // back. If the configured mark is itself a blank, both states look alike.
  for (const M& m : std::vector<M>{{'\xfa', 1, ' '}, {'\xfa', 2, '\xfa'}, {' ', 1, ' '}, {' ', 2, ' '}}) {
    open({"abc"});
    ed->config.absatzendezeichen = m.configured;
    // Both are set because they play different parts: the configuration holds the mark that F5
    // returns to, absatzende the one in use now.
    ed->absatzende = m.configured;
    type(times(m.presses, F5));
    EXPECT_EQ(ed->absatzende, m.shown) << m.presses;
  }
}

// -------------------------------------------------- search and replace

TEST_F(EdOps, SeekStr)
{
  // at is the offset of the first match, counted from 0, or -1 for none.
  struct S {
    std::string text, pattern;
    bool igcase;
    std::int32_t at;
  };
  // In "aaab" and "abababc" a partial match fails and the real one begins inside it, at 1 and 2,
  // so the search may not skip all the characters it has compared. Letters from the upper half of
  // the code page match across case by pairs, and not every pair counts: \xa4 and \xa5 stay
  // different.
  const std::vector<S> cases = {
      {"abcabd", "abd", false, 3},
      {"aaab", "aab", false, 1},
      {"abababc", "ababc", false, 2},
      {"abc", "abcd", false, -1},
      {"Hallo", "HALLO", false, -1},
      {"Hallo", "HALLO", true, 0},
      {"xa", "A", true, 1},
      {"B\x84r", "B\x8eR", true, 0},           // ä finds Ä
      {"B\x8er", "B\x84R", true, 0},           // and Ä finds ä
      {"B\x84r", "B\x8eR", false, -1},         // not when case counts
      {"ma\xa4" "ana", "MA\xa5", true, -1},  // ñ does not find Ñ
      {"\x81\x82\x86\x87\x91\x94", "\x9a\x90\x8f\x80\x92\x99", true, 0},
      {"", "a", true, -1},
  };
  for (const S& s : cases)
    EXPECT_EQ(seekstr(s.text.data(), static_cast<std::uint32_t>(s.text.size()), s.pattern, s.igcase), s.at)
        << s.text << " / " << s.pattern;
}

TEST_F(EdOps, Find)
{
  struct F {
    const char* what;
    Lines text;
    std::string keys, txt;
    bool igcase;
    Lines want;
  };
  // The search begins one character behind the cursor: in "abc abc" with the cursor at 0 the match
  // at 4 is found. A hit leaves the cursor at its start, so ^L from offset 2 in "x abc abc" goes
  // on to offset 6 instead of finding the same word again.
  const std::vector<F> cases = {
      {"the first match after the cursor becomes the block", {"x abc abc"}, cq('F'), "abc", false, {"x |[abc] abc"}},
      {"with the cursor on a match the next one is found", {"abc abc"}, cq('F'), "abc", false, {"abc |[abc]"}},
      {"^L finds again", {"x abc abc"}, cq('F') + ctrl('L'), "abc", false, {"x abc |[abc]"}},
      {"in a later paragraph", {"x", "yy abc"}, cq('F'), "abc", false, {"x", "yy |[abc]"}},
      {"ignoring case a finds A", {"x ABC"}, cq('F'), "abc", true, {"x |[ABC]"}},
      {"a match never spans two paragraphs", {"x ab", "c"}, cq('F'), "abc", false, {"|x ab", "c"}},
  };
  for (const F& c : cases) {
    open(c.text);
    searching(c.txt, "", c.igcase);
    type(c.keys);
    EXPECT_EQ(shown(), c.want) << c.what;
  }

  // Before the cursor only: error 6, no wrap to the start.
  open({"abc", "x"});
  // The last case above found nothing either, and its message is still in the list, since open()
  // keeps old ones.
  messages.clear();
  searching("abc");
  type(D + cq('F'));
  EXPECT_EQ(messages, std::vector<std::string>{"Text wurde nicht gefunden."});
  EXPECT_EQ(shown(), (Lines{"abc", "|x"}));

  // ^L before any search beeps; without an application find beeps too.
  searchstate = {};
  // A new editor alone would not do: searchstate lies outside it, and ^L would repeat the last
  // search of the cases above had it not been emptied.
  open({"abc"});
  beeps = 0;
  type(ctrl('L'));
  EXPECT_EQ(beeps, 1);
  open({"abc"});
  ed->procs.findfunc = defaults->procs.findfunc;
  beeps = 0;
  type(cq('F'));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(shown(), Lines{"|abc"});
}

TEST_F(EdOps, Replace)
{
  struct Rp {
    const char* what;
    Lines text;
    std::string txt, repby, keys;
    Lines want;
  };
  // The first search passes over a match under the cursor, so in "a1 a2" the first question is
  // about the a at offset 3. N leaves it, Home goes back to 0, and ^L comes to offset 3 again,
  // where J gives "a1 b2". After a replacement the search must go on directly behind the new text,
  // or "-aaa" would keep every second a. The Esc inside the keys ends the replacing; the one added
  // by type() ends the editor.
  const std::vector<Rp> cases = {
      {"J replaces, N leaves", {"x a a a"}, "a", "bb", cq('A') + "jn\x1b", {"x bb a |[a]"}},
      {"Esc stops at once", {"x a a"}, "a", "b", cq('A') + "\x1b", {"x |[a] a"}},
      {"an empty replacement deletes", {"x aa b"}, "a", "", cq('A') + "jj", {"x | b"}},
      {"a match right behind a replacement is not passed over", {"-aaa"}, "a", "b", cq('A') + "jjj", {"-bbb|"}},
      {"^L after a replace asks again", {"a1 a2"}, "a", "b", cq('A') + "n" + Home + ctrl('L') + "j", {"a1 b|2"}},
      {"in a later paragraph, not the one under the cursor", {"a", "xa"}, "a", "cd", cq('A') + "j",
       {"a", "xcd|"}},
  };
  for (const Rp& c : cases) {
    open(c.text);
    searching(c.txt, c.repby);
    type(c.keys);
    EXPECT_EQ(shown(), c.want) << c.what;
  }
}

TEST_F(EdOps, ReplaceAll)
{
  // A replaces this and every later match without asking and counts them
  // all, those answered N included.
  open({"x a a", "a", "b a"});
  searching("a", "Z");
  escwhenidle();
  // Four matches are met: N leaves the first and A changes the other three, yet the status line
  // reports 4. No Esc is typed ahead here, as it would stop the run after one replacement.
  type(cq('A') + "nA", false);
  EXPECT_EQ(test::texts(ed->root), (Lines{"x a Z", "Z", "b Z"}));
  EXPECT_NE(row(1).find("4 Textstellen ersetzt"), std::string::npos) << row(1);

  // Esc pending during the run stops it after the current one.
  open({"x a a a"});
  searching("a", "Z");
  escwhenidle();
  // This time the Esc is already waiting when A starts, so just the current match is replaced. The
  // hook supplies another one if the run has used it up.
  type(cq('A') + "A\x1b", false);
  EXPECT_EQ(test::texts(ed->root), Lines{"x Z a a"});
}

TEST_F(EdOps, AReplacementThatWouldOverfillTheParagraphLeavesTheMatch)
{
  // The paragraph has 1 + (maxabslen - 3) + 1 = maxabslen - 1 characters. Putting six letters in
  // place of one would add five and pass the limit.
  const std::string full = "x" + std::string(maxabslen - 3, 'y') + "a";
  open({full});
  searching("a", "bbbbbb");
  type(cq('A') + "j");
  EXPECT_EQ(test::texts(ed->root), Lines{full});
  EXPECT_EQ(messages, std::vector<std::string>{"Absatz zu gro\xE1"});
}

// ------------------------------------------------------ block operations

TEST_F(EdOps, BlockOperations)
{
  // R, F7, R, R, F8 marks offsets 1 to 3, "bc". Copying with the cursor at 2 splits the block:
  // "ab", the copy, then "cdef", and the marks move to the copy. Changing case is not its own
  // inverse for accented letters: the capital \x8e becomes \x84, but \x84 stays as it is. For
  // plain letters it works both ways, as ROT13 does, where a second run restores the block.
  const std::vector<Case> cases = {
      {"^K C inserts a copy at the cursor; the copy is the block", {"abcdef"}, R + F7 + R + R + F8 + End + ck('C'),
       {"abcdef[bc]|"}},
      {"^K C inside the block copies there", {"abcdef"}, R + F7 + R + R + F8 + L + ck('C'), {"ab[bc]|cdef"}},
      {"^K C over paragraphs", {"ab", "cd", "ef"}, R + F7 + D + F8 + D + End + ck('C'),
       {"ab", "cd", "ef[b", "c]|"}},
      {"^K V moves the block behind the cursor", {"abcdef"}, R + F7 + R + R + F8 + End + ck('V'), {"adef[bc]|"}},
      {"^K V inside the block beeps", {"abcdef"}, R + F7 + R + R + F8 + L + ck('V'), {"a[b|c]def"}},
      {"^K V without a block beeps", {"abcdef"}, R + ck('V'), {"a|bcdef"}},
      {"^K Y then ^U puts it back, marked", {"abcdef"}, R + F7 + R + R + F8 + ck('Y') + ctrl('U'),
       {"a|[bc]def"}},
      {"Alt-Z deletes to the end of the text; ^U restores", {"abc", "def"}, R + AltZ, {"a|"}},
      {"Alt-Z and ^U", {"abc", "def"}, R + AltZ + ctrl('U'), {"a|[bc", "def]"}},
      {"^K S on a small letter", {"abc"}, R + ck('S'), {"a|Bc"}},
      {"^K S on a capital", {"aBc"}, R + Alt3, {"a|bc"}},
      {"^K S on \x84 leaves it", {"a\x84" "c"}, R + ck('S'), {"a|\x84" "c"}},
      {"^K S flips a block; accented small letters stay", {"aB\x84\x8e\x82z"}, F7 + End + F8 + ck('S'),
       {"[Ab\x84\x84\x82Z]|"}},
      {"^K O ROT13s the block", {"Hallo, Welt!"}, F7 + End + F8 + ck('O'), {"[Unyyb, Jryg!]|"}},
      {"^K O twice is the block again", {"Hallo"}, F7 + End + F8 + ck('O') + ck('O'), {"[Hallo]|"}},
  };
  RUN_CASES(cases);

  // RUN_CASES compares text, cursor and block but not the beeps, so the rows above that speak of a
  // beep only show that nothing changed. Here the beep itself is counted.
  struct Beep {
    const char* what;
    Lines text;
    std::string keys;
  };
  for (const Beep& b : std::vector<Beep>{{"^K O without a block", {"abc"}, ck('O')},
                                         {"^K S behind the end", {"abc"}, End + ck('S')},
                                         {"^K V without a block", {"abc"}, ck('V')}}) {
    open(b.text);
    beeps = 0;
    type(b.keys);
    EXPECT_EQ(beeps, 1) << b.what;
    EXPECT_EQ(test::texts(ed->root), b.text) << b.what;
  }
}

TEST_F(EdOps, CuttingTwoLongParagraphsBeyondTheLimitKeepsTheText)
{
  const std::string a(10000, 'a'), b(10000, 'b');
  // kept says that the cut must be refused, with the message, and both paragraphs left whole.
  struct C {
    const char* what;
    std::string keys;
    bool kept;
  };
  // Block from offset 5 of the first to offset 10 of the second: 5 + 9,990
  // characters remain, fine; from offset 9,000 to offset 5: 9,000 + 9,995
  // would reach the limit.
  for (const C& c : std::vector<C>{{"a short remainder is cut", times(5, R) + F7 + D + times(5, R) + F8 + ck('Y'), false},
                                   {"a remainder beyond the limit is refused",
                                    ctrl('Q') + "d" + times(1000, L) + F7 + D + Home + times(5, R) + F8 + ck('Y'),
                                    true}}) {
    // Unwrapped, each paragraph is one line, so D leads straight to the second one and keeps the
    // column. In the first case 5 + 5 steps therefore end at offset 10; in the second, Home goes
    // back to 0 first and five steps give 5.
    open({a, b}, {.rand = 0});
    for (absatzp p = ed->root; p; p = p->next) p->umbruch = false;
    messages.clear();
    type(c.keys);
    if (c.kept) {
      EXPECT_EQ(test::texts(ed->root), (Lines{a, b})) << c.what;
      EXPECT_EQ(messages, std::vector<std::string>{"Absatz zu gro\xE1"}) << c.what;
    } else {
      EXPECT_EQ(test::texts(ed->root), Lines{a.substr(0, 5) + b.substr(10)}) << c.what;
    }
  }
}

TEST_F(EdOps, Clipboard)
{
  // Copy writes no soft breaks: a wrapped paragraph is one line.
  const std::string para = "one two three four five six seven eight nine ten";
  open({para, "x"}, {.w = 40, .textrows = 5, .rand = 20});
  type(ShiftF8 + CtrlIns);
  // The 48 characters take several display lines at margin 20, but the file holds a single line
  // end, at the paragraph's end. "x" is not in it: the block that Shift-F8 marks stops where the
  // next paragraph starts.
  EXPECT_EQ(slurp(clipfilename()), para + "\r\n");
  EXPECT_EQ(test::texts(ed->root), (Lines{para, "x"}));
  EXPECT_FALSE(std::filesystem::exists(basetemppath() + "TED.TMP"));

  // Shift-Del cuts; Shift-Ins puts it back, marked.
  open({"abcdef"});
  type(R + F7 + R + R + F8 + ShiftDel);
  EXPECT_EQ(shown(), Lines{"a|def"});
  // This block ends inside its paragraph, so no line end follows the two letters.
  EXPECT_EQ(slurp(clipfilename()), "bc");
  type(End + ShiftIns);
  EXPECT_EQ(shown(), Lines{"adef[bc]|"});

  // An empty clipboard inserts nothing.
  std::filesystem::remove(clipfilename());
  open({"abc"});
  // The clipboard is a file, and with it gone there is nothing to insert; the text must not count
  // as modified either.
  type(ShiftIns);
  EXPECT_EQ(shown(), Lines{"|abc"});
  EXPECT_FALSE(ed->modified);
}

TEST_F(EdOps, BlockFiles)
{
  const std::string fn = dir + "/BLOCK.TXT";
  // Hides the fixture's counter of the same name. It collects one letter for each file name asked
  // for: S for saving, L for reading, U for reading as UU.
  std::string asked;
  // Opens a new editor for each step, since the handlers belong to ed, and makes every file
  // command use the one name fn. overwrite is the key that answers the question about an existing
  // file.
  const auto setup = [&](const Lines& text, const std::string& overwrite) {
    open(text);
    ed->procs.fileproc = [&, fn](edp, std::string& name, bool save, bool uu) {
      asked += save ? 'S' : (uu ? 'U' : 'L');
      name = fn;
    };
    ed->procs.overwrite = [overwrite](edp, const std::string&) { return taste(overwrite); };
  };

  // A new file; then N appends, J overwrites keeping ".BAK", Esc does nothing.
  setup({"abc", "def"}, "J");
  type(F7 + D + R + F8 + ck('W'));
  EXPECT_EQ(slurp(fn), "abc\r\nd");
  setup({"xyz"}, "N");
  type(F7 + End + F8 + ck('W'));
  // The first block ended inside a paragraph, so the file had no line end at its end and the
  // appended text follows directly: "d" and "xyz" make "dxyz".
  EXPECT_EQ(slurp(fn), "abc\r\ndxyz");
  setup({"new"}, "J");
  type(F7 + End + F8 + ck('W'));
  EXPECT_EQ(slurp(fn), "new");
  EXPECT_EQ(slurp(dir + "/BLOCK.BAK"), "abc\r\ndxyz");
  setup({"other"}, "\x1b");
  type(F7 + End + F8 + ck('W'));
  EXPECT_EQ(slurp(fn), "new");

  // Reading: ^K R inserts the file, marked; ^K U its UU block.
  setup({"ab"}, "J");
  type(R + ck('R'));
  EXPECT_EQ(shown(), Lines{"a[new]|b"});
  setup({""}, "J");
  type(ck('U'));
  // A UU block has at least its begin line, one line of data and an end line. The begin line
  // carries the bare file name, without the directory.
  ASSERT_GE(test::texts(ed->root).size(), 3u);
  EXPECT_EQ(test::texts(ed->root)[0], "begin 644 BLOCK.TXT");
  // Four saves, the cancelled one included, then one plain and one UU read.
  EXPECT_EQ(asked, "SSSSLU");

  // A missing file: error 5.
  std::filesystem::remove(fn);
  setup({"ab"}, "J");
  type(ck('R'));
  EXPECT_EQ(messages, std::vector<std::string>{"Fehler: Datei nicht vorhanden"});
  EXPECT_EQ(test::texts(ed->root), Lines{"ab"});
}

TEST_F(EdOps, WithoutAnApplicationTheFileNameIsAskedOnTheStatusLine)
{
  const std::string fn = dir + "/B.TXT";
  open({"abc"});
  ed->procs.fileproc = defaults->procs.fileproc;
  std::string prompt;
  // The hook's first call has to come when the typed keys are used up and the question stands in
  // row 1. It keeps that row and then types the name, Enter and the Esc that ends the editor.
  // Later calls find prompt filled and do nothing, so the name is typed once.
  multi3 = [&] {
    if (!prompt.empty()) return;
    prompt = row(1);
    screen.pushinput(fn + "\r\x1b");
  };
  type(F7 + End + F8 + ck('W'), false);
  EXPECT_EQ(prompt.substr(0, 17), "Block speichern: ") << prompt;
  EXPECT_EQ(slurp(fn), "abc");
}

TEST_F(EdOps, ABlockFileIsReplacedNotRewrittenInPlace)
{
  // The old file stays whole under its other name (a hard link) while the
  // new one takes its place: the block goes to a new file that is renamed.
  const std::string fn = dir + "/BLOCK.TXT", link = dir + "/LINK.TXT";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // link is made and the editor reads it.
  std::ofstream(fn) << "old text";
  std::filesystem::create_hard_link(fn, link);
  for (const std::string answer : {"J", "N"}) {
    open({"new"});
    ed->procs.fileproc = [fn](edp, std::string& name, bool, bool) { name = fn; };
    ed->procs.overwrite = [answer](edp, const std::string&) { return taste(answer); };
    type(F7 + End + F8 + ck('W'));
    // Both names lead to the same file at first. Writing in place would show through the link; a
    // renamed new file leaves it with the old text, even for N, where the old content is carried
    // over into the new file.
    EXPECT_EQ(slurp(link), "old text") << answer;
    EXPECT_EQ(slurp(fn), answer == "J" ? "new" : "old textnew") << answer;
    // Sets up the start again for the other answer. The link has to go before it is made anew, as
    // create_hard_link fails on a name that exists.
    std::filesystem::remove(fn);
    std::ofstream(fn) << "old text";
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(fn, link);
  }
}

TEST_F(EdOps, PrintingIntoAFilePrinter)
{
  // The printer name prefix names a file: "<dir>/PRN" and port 1.
  const std::string prn = dir + "/PRN";
  // druckprog is global, so it is put back at the end for later tests. The checks in between are
  // all EXPECT, which do not leave the test early.
  const std::string oldprog = druckprog;
  druckprog = prn;
  struct P {
    const char* what;
    Lines text;
    std::string keys;
    std::string printed;
  };
  // Unlike the clipboard, printing turns the display's line breaks into real ones: at margin 5
  // "aaaa " fills a line and keeps its blank. A block that ends at a paragraph's start prints
  // nothing of that paragraph. An empty line closes each print.
  const std::vector<P> cases = {
      {"the whole text without a block, at the margin, then an empty line", {"aaaa bbbb cccc", "x"}, "",
       "aaaa \r\nbbbb \r\ncccc\r\nx\r\n\r\n"},
      {"the block only", {"abc", "def", "ghi"}, R + F7 + D + D + F8, "bc\r\ndef\r\ng\r\n\r\n"},
      {"a block ending at a paragraph start", {"abc", "def"}, F7 + D + F8, "abc\r\n\r\n"},
  };
  for (const P& p : cases) {
    // Removed first, so that output of the case before cannot be taken for this one's.
    std::filesystem::remove(prn + "1");
    open(p.text, {.w = 40, .textrows = 5, .rand = 5});
    type(p.keys + ck('P'));
    EXPECT_EQ(slurp(prn + "1"), p.printed) << p.what;
    EXPECT_FALSE(ed->modified) << p.what;
  }
  druckprog = oldprog;
}

// ------------------------------------------------------------ settings

TEST_F(EdOps, Settings)
{
  const std::string cfg = dir + "/EDITOR.CFG";
  // Settings are saved under this global name, so it is pointed into the test's own directory.
  edconfigfile = cfg;
  // Wrapped paragraphs follow a new margin; the file is written even when
  // nothing changed.
  open({"aaaa bbbb cccc dddd eeee ffff gggg", "x"}, {.w = 40, .textrows = 5, .rand = 20});
  int calls = 0;
  ed->procs.cfgfunc = [&](EdConfig& c, bool& brk) {
    ++calls;
    brk = false;
    c.rechter_rand = 10;
  };
  // ^Q C moves to the end of the text, so that the line number checked below is that of the last
  // line.
  type(ctrl('O') + "r" + ctrl('Q') + "c");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ed->rrand, 10);
  EXPECT_EQ(ed->startline + ed->scy, 5);  // the text's last line under margin 10
  EXPECT_EQ(slurp(cfg), "RechterRand=10\r\nAbsatzEnde=\xfa\r\nAutoIndent=J\r\nPersistentBlocks=J\r\nQuoteReflow=J\r\n");

  // Cancelled: nothing written.
  std::filesystem::remove(cfg);
  // Setting brk stands for leaving the dialog with Esc; the file from the first run is removed
  // beforehand so that a new one would be noticed.
  ed->procs.cfgfunc = [](EdConfig&, bool& brk) { brk = true; };
  type(ctrl('O') + "r");
  EXPECT_FALSE(std::filesystem::exists(cfg));

  // Without a settings dialog: a beep.
  ed->procs.cfgfunc = nullptr;
  beeps = 0;
  type(ctrl('O') + "r");
  EXPECT_EQ(beeps, 1);
}

TEST_F(EdOps, SettingsFileParsing)
{
  struct P {
    const char* what;
    std::string file;
    EdConfig want;
  };
  // Keys are matched without regard to case, and lines may end in "\r\n" or "\n". A switch goes
  // off on the single letter N or n; "no" is not taken for it. Values that cannot be used, such as
  // a margin of 0 or a word, leave the default.
  const std::vector<P> cases = {
      {"missing keys keep the defaults", "", {}},
      {"the key in capitals and N switch auto-indent off", "AUTOINDENT=N\r\n", {.autoindent = false}},
      {"no leaves it on", "autoindent=no\n", {}},
      {"an empty mark is a blank", "absatzende=\r\n", {.absatzendezeichen = ' '}},
      {"the mark is lower-cased", "AbsatzEnde=X\r\n", {.absatzendezeichen = 'x'}},
      {"all five", "RechterRand=65\nAbsatzEnde=#\nAutoIndent=n\nPersistentBlocks=N\nQuoteReflow=n\n",
       {'#', 65, false, false, false}},
      {"a margin of 0 or out of range gives the default", "RechterRand=0\n", {}},
      {"a word for a margin too", "RechterRand=breit\n", {}},
      {"lines without = and other keys are ignored", "rechterrand 60\nfoo=bar\nquotereflow=n\n",
       {.quotereflow = false}},
  };
  const std::string cfg = dir + "/EDITOR.CFG";
  for (const P& p : cases) {
    std::ofstream(cfg, std::ios::binary | std::ios::trunc) << p.file;
    // A fresh configuration for each case, because a key missing from the file leaves its field as
    // it was.
    EdConfig c;
    readedconfig(cfg, c);
    EXPECT_EQ(c.rechter_rand, p.want.rechter_rand) << p.what;
    EXPECT_EQ(c.absatzendezeichen, p.want.absatzendezeichen) << p.what;
    EXPECT_EQ(c.autoindent, p.want.autoindent) << p.what;
    EXPECT_EQ(c.persistentblocks, p.want.persistentblocks) << p.what;
    EXPECT_EQ(c.quotereflow, p.want.quotereflow) << p.what;
    // What is written reads back the same.
    ASSERT_TRUE(writeedconfig(cfg, c)) << p.what;
    // Starts from the defaults again, so for "all five" the margin 65, the mark '#' and
    // auto-indent off can only have come from the written file.
    EdConfig back;
    readedconfig(cfg, back);
    EXPECT_EQ(back.rechter_rand, c.rechter_rand) << p.what;
    EXPECT_EQ(back.absatzendezeichen, c.absatzendezeichen) << p.what;
    EXPECT_EQ(back.autoindent, c.autoindent) << p.what;
  }

  // Written through a new file renamed over the old one.
  const std::string link = dir + "/LINK.CFG";
  std::ofstream(cfg, std::ios::trunc) << "RechterRand=70\n";
  std::filesystem::create_hard_link(cfg, link);
  ASSERT_TRUE(writeedconfig(cfg, EdConfig{}));
  // The second name still shows the old content, which it would not if the file had been rewritten
  // in place.
  EXPECT_EQ(slurp(link), "RechterRand=70\n");
}

TEST_F(EdOps, LocalMenuKeysAreTheKeysThatDoIt)
{
  // Every entry that names a two-key command names one that runs the
  // entry's own operation.
  const LangData l = defaultlangdata();
  struct E {
    int entry;
    std::uint8_t token;
  };
  // Each pair is an index into the menu texts and the token its command must give. The two
  // characters behind the last '^' of the entry are the command's keys; the size check comes first
  // because s[p + 2] is read.
  for (const E& e : std::vector<E>{{4, 64}, {5, 80}, {6, 63}, {8, 100}, {9, 101}}) {
    const std::string& s = l.menue[static_cast<std::size_t>(e.entry)];
    const std::size_t p = s.rfind('^');
    ASSERT_NE(p, std::string::npos) << s;
    ASSERT_GE(s.size(), p + 3) << s;
    EXPECT_EQ(prefixtoken(s[p + 1], s[p + 2]), e.token) << s;
  }
  // And choosing replace from the menu replaces.
  open({"x a"});
  searching("a", "b");
  // F10 opens the menu, "r" chooses replace and "j" answers its question. The text starts with "x"
  // because a match under the cursor would be passed over.
  type(F10 + "r" + "j");
  EXPECT_EQ(test::texts(ed->root), Lines{"x b"});
}

}  // namespace
}  // namespace dunrik::editor
