// The editing loop driven by keys as a terminal sends them: each case is a
// text, the keys typed, and the text afterwards with the cursor "|" and a
// shown block "[...]" written into it (blanks where the cursor stands
// behind a paragraph's end).
#include "edit_fixture.h"

namespace dunrik::editor {
namespace {

// At one offset the expected picture writes a closing bracket first, then the cursor, then an
// opening bracket: "ab[cde]|f" has the cursor right behind the block, "a|[bc]def" right before it.
// New cases must keep this order or they fail although the editor is right.
TEST_F(EdEdit, KeysAndTwoKeyCommands)
{
  // The second key of a command may come as a control character or as a small letter. In the first
  // case two moves put the begin at offset 2 and three more put the end at offset 5, which marks
  // "cde". A second key without a command is swallowed together with its prefix, so the "z" after
  // ^Q does not end up in the text.
  const std::vector<Case> cases = {
      {"^K ^B and ^K ^K mark like ^K B and ^K K", {"abcdef"},
       R + R + ctrl('K') + ctrl('B') + R + R + R + ctrl('K') + ctrl('K'), {"ab[cde]|f"}},
      {"^K b in lower case", {"abcdef"}, R + ctrl('K') + "b" + R + R + ctrl('K') + "k", {"a[bc]|def"}},
      {"F7 and F8 mark too", {"abcdef"}, R + F7 + R + F8, {"a[b]|cdef"}},
      {"^Q L does nothing", {"abc"}, R + ctrl('Q') + "l", {"a|bc"}},
      {"^Q with a key outside 1..Y does nothing", {"abc"}, R + ctrl('Q') + "z", {"a|bc"}},
      {"^O with anything but R does nothing", {"abc"}, ctrl('O') + "x", {"|abc"}},
      {"the WordStar diamond: ^D ^D ^S", {"abc"}, ctrl('D') + ctrl('D') + ctrl('S'), {"a|bc"}},
      {"^X and ^E move down and up", {"ab", "cd"}, ctrl('X') + ctrl('D') + ctrl('E'), {"a|b", "cd"}},
      {"^Q D and ^Q S: line end and begin", {"abc"}, ctrl('Q') + "d" + "x" + ctrl('Q') + ctrl('S') + "y",
       {"y|abcx"}},
      {"Ins switches to overwrite", {"abc"}, Ins + "xy", {"xy|c"}},
      {"overwrite behind the text appends", {"ab"}, Ins + End + "xy", {"abxy|"}},
      {"^QR and ^QC: text begin and end", {"abc", "def"}, ctrl('Q') + "c" + "x" + ctrl('Q') + "r" + "y",
       {"y|abc", "defx"}},
      {"Ctrl-PgDn and Ctrl-PgUp", {"abc", "def"}, CPgDn + "x" + CPgUp + "y", {"y|abc", "defx"}},
  };
  RUN_CASES(cases);
}

// Checks the two lookups behind the loop directly, without an open text: keytoken for single keys,
// which depends on the shift state, and prefixtoken for the second key of a command. Both return 0
// when there is no command.
TEST_F(EdEdit, TokenTables)
{
  struct KeyCase {
    taste key;
    bool shift;
    std::uint8_t token;
  };
  // Keys with a leading zero byte need the explicit length 2, since a plain string literal would
  // end at that zero and give an empty key. Several keys may share a token (Esc and "\0\x2d" both
  // give 124), and one key may have two: "\x15" gives 78 with Shift and 71 without. ^Q gives 0
  // here because it is a prefix.
  const std::vector<KeyCase> keys = {
      {taste("\x7f"), false, 53},        {taste("a"), false, 109},          {taste("\xe1"), false, 109},
      {taste("\x1b"), false, 124},       {taste("\0\x2d", 2), false, 124},  {taste("\x13"), false, 1},
      {keyins, true, 62},                {keyins, false, 110},              {keydel, true, 60},
      {keydel, false, 51},               {taste("\x08"), false, 50},        {taste("\x15"), true, 78},
      {taste("\x15"), false, 71},        {taste("\n"), false, 126},         {taste("\0\x22", 2), false, 126},
      {taste("\0\x44", 2), false, 120},  {taste("\0\x55", 2), false, 125},  {taste("\x11"), false, 0},
      {taste("\0\x3b", 2), false, 0},
  };
  // The token is cast because a uint8_t would be printed as a character. A failure therefore names
  // the expected token as a number.
  for (const KeyCase& k : keys) EXPECT_EQ(keytoken(k.key, k.shift), k.token) << static_cast<int>(k.token);
  struct PrefixCase {
    char prefix, second;
    std::uint8_t token;
  };
  // The cases sit on the edges of the accepted ranges: '0' and '@' are the characters just before
  // '1' and 'A', and 'Z' is the one just after 'Y'; all of them give 0. ^Q 1 to ^Q 5 span 35 to
  // 39. ^K D gives 124, the same token as Esc, so it takes the same way out of the loop.
  const std::vector<PrefixCase> prefixes = {
      {'Q', '1', 35}, {'Q', '5', 39}, {'Q', 'A', 101}, {'Q', 'L', 112}, {'Q', 'Y', 77}, {'Q', 'Z', 0},
      {'K', '1', 30}, {'K', 'B', 56}, {'K', 'D', 124}, {'K', 'Y', 55},  {'K', '0', 0},  {'O', 'R', 121},
      {'O', 'Q', 0},  {'K', '@', 0},
  };
  for (const PrefixCase& p : prefixes) EXPECT_EQ(prefixtoken(p.prefix, p.second), p.token) << p.prefix << p.second;
}

// The queue is filled before the loop starts, so the typed key finds no room for its own token and
// is lost without any change to the text.
TEST_F(EdEdit, AFullTokenQueueDropsTheNextKeysToken)
{
  open({"abc"});
  for (int i = 0; i < 130; ++i) edaddtoken(ed, 2);
  type("x");
  // Token 2 moves the cursor right. From offset 0 it arrives at offset 127, which is 3 characters
  // of text and 124 blanks, so 127 of the 130 queued moves were carried out. The missing "x" shows
  // that the key's token was dropped.
  EXPECT_EQ(shown(), Lines{"abc" + std::string(124, ' ') + "|"});
}

// The place where shift marking starts stays fixed while the cursor moves to either side of it,
// and the block lies between the two. Whichever is nearer to the text's start becomes the begin.
TEST_F(EdEdit, ShiftMarking)
{
  // From offset 4, three Shift-Right mark 4 to 7, three Shift-Left shrink that to nothing, and a
  // fourth marks 3 to 4 with the cursor at its begin. Two Shift-Left and then three Shift-Right go
  // from 4 to 2 and on to 5, which leaves 4 to 5 marked. In the last case the cursor stands at the
  // end of the block set by F7 and F8, so the begin acts as the fixed place.
  const std::vector<Case> cases = {
      {"three Shift-Right from column 5", {"abcdefghij"}, times(4, R) + times(3, SR), {"abcd[efg]|hij"}},
      {"and three Shift-Left back: an empty block", {"abcdefghij"}, times(4, R) + times(3, SR) + times(3, SL),
       {"abcd|efghij"}},
      {"a fourth Shift-Left marks the character before", {"abcdefghij"},
       times(4, R) + times(3, SR) + times(4, SL), {"abc|[d]efghij"}},
      {"Shift-Left first, then back over the start", {"abcdefghij"}, times(4, R) + times(2, SL) + times(3, SR),
       {"abcd[e]|fghij"}},
      {"Shift-Down marks to the same column below", {"abc", "def"}, R + SD, {"a[bc", "d]|ef"}},
      {"Shift-Up from below", {"abc", "def"}, D + R + SU, {"a|[bc", "d]ef"}},
      {"Shift-End marks to the line end", {"abc def"}, R + "\x1b[1;2F", {"a[bc def]|"}},
      {"a plain move keeps a persistent block", {"abcdef"}, SR + SR + R, {"[ab]c|def"}},
      {"a plain move hides a non-persistent one", {"abcdef"}, SR + SR + R, {"abc|def"}, {.persistent = false}},
      {"Shift-Right extends a block marked by keys from its end", {"abcdef"}, F7 + R + F8 + SR, {"[ab]|cdef"}},
  };
  RUN_CASES(cases);
}

TEST_F(EdEdit, TypingOverABlock)
{
  // Cases without options run with persistent blocks. There a block survives typing, and Backspace
  // at its end takes one character: the block from 1 to 3 becomes 1 to 2. Without them a shown
  // block counts as the selection that the next edit replaces or deletes. Hiding it takes that
  // role away, so the text under it stays.
  const std::vector<Case> cases = {
      {"without persistent blocks a letter replaces the block", {"abcdef"}, R + SR + SR + "x", {"ax|def"},
       {.persistent = false}},
      {"with persistent blocks it is inserted and the block stays", {"abcdef"}, R + SR + SR + "x",
       {"a[bc]x|def"}},
      {"Enter replaces it too", {"abcdef"}, R + SR + SR + Enter, {"a", "|def"}, {.persistent = false}},
      {"Backspace deletes it", {"abcdef"}, R + SR + SR + BS, {"a|def"}, {.persistent = false}},
      {"Del deletes it", {"abcdef"}, R + SR + SR + Del, {"a|def"}, {.persistent = false}},
      {"Backspace with persistent blocks deletes one character", {"abcdef"}, R + SR + SR + BS, {"a[b]|def"}},
      {"a hidden block is not replaced", {"abcdef"}, R + SR + SR + ShiftF5 + "x", {"abcx|def"},
       {.persistent = false}},
  };
  RUN_CASES(cases);
}

// The loop returns the token that ended it, 124 for Esc and 125 for Shift-F2. Unless its second
// argument is false, type sends a closing Esc of its own after the given keys. The string answers
// holds one letter for each question, and asked counts the questions.
TEST_F(EdEdit, QuitPaths)
{
  // Unchanged: Esc ends without asking.
  open({"abc"});
  EXPECT_EQ(type(""), 124);
  EXPECT_EQ(asked, 0);

  // Changed, answered No: ends unsaved.
  open({"abc"});
  answers = "N";
  asked = 0;
  EXPECT_EQ(type("x"), 124);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(ed->modified);

  // Answered with another key: stays open; then No.
  open({"abc"});
  answers = "XN";
  asked = 0;
  // The Esc in the string is answered with X and changes nothing, then the closing Esc from type
  // is answered with N. That makes two questions for one call.
  EXPECT_EQ(type("x\x1b"), 124);
  EXPECT_EQ(asked, 2);

  // Yes with a file that cannot be written (a missing directory): the
  // editor stays open with the text modified.
  open({"abc"});
  ed->edfile = "/nonexistent/dir/BRIEF.TXT";
  // J tries the save, which fails, so the loop goes on and the next Esc asks again. The N is
  // needed to get out, since the text is still modified.
  answers = "JN";
  asked = 0;
  EXPECT_EQ(type("x\x1b"), 124);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(ed->modified);
  // The failed save must also be told to the user, not just leave the flag set.
  EXPECT_FALSE(messages.empty());

  // Yes with a writable file: saved and ended.
  const std::string dir = testing::TempDir() + "ededit_quit";
  // An existing directory is no error here, so one left over from an aborted run does not disturb
  // the test.
  std::filesystem::create_directories(dir);
  open({"abc"});
  ed->edfile = dir + "/BRIEF.TXT";
  answers = "J";
  asked = 0;
  EXPECT_EQ(type("x"), 124);
  EXPECT_FALSE(ed->modified);
  EXPECT_TRUE(std::filesystem::exists(ed->edfile));

  // Shift-F2 saves and quits; with autosave Esc saves without asking.
  open({"abc"});
  ed->edfile = dir + "/B2.TXT";
  asked = 0;
  // The sequence is F2 with the Shift modifier. It ends the loop by itself, so no closing Esc is
  // sent, and the 125 tells this way out from the one by Esc.
  EXPECT_EQ(type("y\x1b[12;2~", false), 125);
  EXPECT_EQ(asked, 0);
  open({"abc"});
  ed->edfile = dir + "/B3.TXT";
  ed->autosave = true;
  EXPECT_EQ(type("z"), 124);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(std::filesystem::exists(ed->edfile));
  std::filesystem::remove_all(dir);

  // The key hook may end the editor.
  open({"abc"});
  // The hook gets the key by reference before the loop uses it. Returning false hands the key on
  // unchanged; here "q" is cleared and true is returned.
  ed->tproc = [](taste& k) {
    if (k != "q") return false;
    k.clear();
    return true;
  };
  // No Esc is sent, so the 124 comes from the hook.
  EXPECT_EQ(type("q", false), 124);
}

TEST_F(EdEdit, Movement)
{
  const Lines wrapped = {"aaaa bbbb cccc dddd", "x"};  // margin 10: "aaaa bbbb " "cccc dddd"
  const Options narrow{.w = 40, .textrows = 5, .rand = 10};
  // With margin 10 the first row of the wrapped text holds offsets 0 to 9, the last of them being
  // the blank, and offset 10 already belongs to the second row. That is why End on the first row
  // stops at offset 9 and one more Right lands on 10. Behind a paragraph's last character there is
  // no such limit: five moves in "ab" leave the cursor three columns past the text, without adding
  // blanks to it.
  const std::vector<Case> cases = {
      {"Right at a paragraph's end goes on into the empty area", {"ab", "cd"}, times(5, R), {"ab   |", "cd"}},
      {"Right on an inner line's last character goes to the next line", wrapped, times(9, R) + R,
       {"aaaa bbbb |cccc dddd", "x"}, narrow},
      {"Left in column 1 goes to the end of the line above", {"ab", "cd"}, D + L, {"ab|", "cd"}},
      {"Left at an inner line's start goes to its last character", wrapped, D + L, {"aaaa bbbb| cccc dddd", "x"},
       narrow},
      {"Down on the last row does nothing", {"ab", "cd"}, D + D + D, {"ab", "|cd"}},
      {"Up keeps the column, Down keeps it too", {"abcdef", "ab", "abcdef"}, times(4, R) + D + D,
       {"abcdef", "ab", "abcd|ef"}},
      {"Up strips the trailing blanks of the line left", {"ab", "cd  "}, D + End + U, {"ab  |", "cd"}},
      {"End on an inner line stands on its last character", wrapped, End, {"aaaa bbbb| cccc dddd", "x"}, narrow},
      {"Home", {"abc"}, End + Home, {"|abc"}},
      {"word right over a comma and a blank", {"a, b"}, CRight, {"a, |b"}},
      {"word left back", {"a, b"}, CRight + CLeft, {"|a, b"}},
      {"word right over a paragraph end", {"ab", "cd"}, CRight, {"ab", "|cd"}},
      {"^A from the text start stays", {"ab"}, ctrl('A'), {"|ab"}},
      {"^Q P goes back to the place before the last move", {"abc", "def"}, R + R + CPgDn + ctrl('Q') + "p",
       {"ab|c", "def"}},
      {"^Q B and ^Q K go to the block ends", {"abcdef"}, R + F7 + R + R + F8 + ctrl('Q') + "b",
       {"a|[bc]def"}},
  };
  RUN_CASES(cases);
}

// startline counts the lines above the window and scy is the cursor's row from 1, so their sum is
// the cursor's line number. A call of type ends the loop but leaves the editor open, so its state
// can be checked and a second call goes on from there.
TEST_F(EdEdit, Scrolling)
{
  Lines many;
  for (int i = 1; i <= 30; ++i) many.push_back("line " + std::to_string(i));
  const Options small{.textrows = 5};
  // Page down moves the last row to the top; page up near the start stops
  // with the first line in row 1.
  open(many, small);
  // With five rows a page is four lines, since one row stays in view. Two pages down give
  // startline 8, two up bring it back to 0, and the third has nowhere to go.
  type(PgDn + PgDn + PgUp + PgUp + PgUp);
  EXPECT_EQ(ed->startline, 0);
  EXPECT_EQ(ed->scy, 1);
  open(many, small);
  type(D + D + PgDn);
  EXPECT_EQ(ed->startline, 4);
  EXPECT_EQ(shown()[6], "|line 7");
  open(many, small);
  type(D + D + PgDn + PgUp);
  EXPECT_EQ(ed->startline, 0);
  EXPECT_EQ(ed->scy, 3);
  // ^Z and ^W scroll the text, the cursor staying on its line.
  open(many, small);
  type(D + D + ctrl('Z') + ctrl('Z'));
  EXPECT_EQ(ed->startline, 2);
  EXPECT_EQ(shown()[2], "|line 3");
  type(ctrl('W'));
  EXPECT_EQ(ed->startline, 1);
  EXPECT_EQ(shown()[2], "|line 3");
  // Ctrl-End and Ctrl-Home: the last and the first row of the window.
  open(many, small);
  type("\x1b[1;5F");
  EXPECT_EQ(ed->scy, 5);
  type("\x1b[1;5H");
  EXPECT_EQ(ed->scy, 1);
  // ^Q C: the status line's line number is the lines above plus 1, also
  // when the first row was an inner line of a wrapped paragraph.
  Lines wrappedtext = {std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c')};
  for (int i = 1; i <= 20; ++i) wrappedtext.push_back("p" + std::to_string(i));
  open(wrappedtext, {.textrows = 5, .rand = 35});
  // Sets the window by hand to begin with the second of the long paragraph's three rows. firstline
  // counts rows inside the first paragraph from 1, while startline counts the lines above, so the
  // two must be changed together.
  ed->firstline = 2;
  ed->startline = 1;
  type(ctrl('Q') + "c");
  LineCount total = 0;
  // The long paragraph takes three rows at margin 35, as two of its 30-character words do not fit
  // into one. With the 20 short ones that makes 23, the number expected in the status line.
  for (absatzp p = ed->root; p; p = p->next) total += alines(*p, ed->rrand);
  EXPECT_EQ(ed->startline + ed->scy, total);
  EXPECT_EQ(row(1).substr(0, 8), " Ze 23  ");
  // ^Q 1 jumps back to marker 1 set above the window: its line becomes the
  // first row.
  open(many, small);
  type(D + D + ctrl('K') + "1" + PgDn + PgDn + ctrl('Q') + "1");
  EXPECT_EQ(ed->startline, 2);
  EXPECT_EQ(ed->scy, 1);
  EXPECT_EQ(shown()[2], "|line 3");
}

// One table for the keys that change text. Cases without options run with auto-indent and quote
// reflow switched on and umlaut conversion switched off.
TEST_F(EdEdit, TextChanges)
{
  // A paragraph at its maximum length, for the last case: the typed character must be refused and
  // the cursor must not move.
  const std::string full(maxabslen, 'x');
  // Columns count from 1 and offsets from 0. 39 moves reach offset 39, so the gap from 10 to 38 is
  // filled with 29 blanks before the "x". A join adds a blank unless the first paragraph ends in a
  // hyphen or slash, or the cursor stands behind its end, where the filled gap already separates
  // the words. Tab stops are 8 apart: from column 3 the next is 9, six blanks on. Text brought
  // back by ^U is marked as a block, with the cursor at its begin.
  const std::vector<Case> cases = {
      {"typing at column 40 of a 10-character paragraph fills the gap", {"0123456789"}, times(39, R) + "x",
       {"0123456789" + std::string(29, ' ') + "x|"}},
      {"Del at the end joins with one blank", {"one", "two"}, End + Del, {"one| two"}},
      {"no blank after a hyphen", {"one-", "two"}, End + Del, {"one-|two"}},
      {"no blank after a slash", {"a/", "b"}, End + Del, {"a/|b"}},
      {"three columns behind the text: three blanks", {"one", "two"}, End + R + R + R + Del, {"one   |two"}},
      {"joining quotes drops the second prefix", {"> one", "> two"}, End + Del, {"> one| two"}},
      {"different quote levels both stay", {"> one", ">> two"}, End + Del, {"> one| >> two"}},
      {"without quote reflow both stay", {"> one", "> two"}, End + Del, {"> one| > two"},
       {.quotereflow = false}},
      {"Del at the end of the text beeps and changes nothing", {"ab"}, End + Del, {"ab|"}},
      {"Backspace in column 1 joins with the line above", {"ab", "cd"}, D + BS, {"ab| cd"}},
      {"^H is Backspace as well", {"abc"}, End + CtrlH, {"ab|"}},
      {"Backspace behind the text only moves left", {"ab"}, End + R + R + BS, {"ab |"}},
      {"Enter splits", {"abcd"}, R + R + Enter, {"ab", "|cd"}},
      {"Enter in a quote continues the quote, the blanks after the cursor dropped", {"> one two"},
       times(5, R) + Enter, {"> one", "> |two"}},
      {"Shift-Enter copies no prefix", {"> one two"}, times(5, R) + ShiftEnter, {"> one", "| two"}},
      {"Enter at the end of a quote starts an unquoted paragraph", {"> one"}, End + Enter, {"> one", "|"}},
      {"auto-indent", {"   abc def"}, times(7, R) + Enter, {"   abc ", "   |def"}},
      {"no indent from inside the indentation", {"   abc"}, R + Enter, {" ", "|  abc"}},
      {"no indent without auto-indent", {"   abc def"}, times(7, R) + Enter, {"   abc ", "|def"},
       {.autoindent = false}},
      {"overwrite mode Enter moves to the next line", {"ab", "cd"}, Ins + R + Enter, {"ab", "|cd"}},
      {"Tab at column 3 goes to column 9", {"ab"}, R + R + Tab, {"ab      |"}},
      {"Tab in overwrite mode only moves", {"abcdefghij"}, Ins + Tab, {"abcdefgh|ij"}},
      {"^P inserts a control character", {"ab"}, R + ctrl('P') + ctrl('C'), {"a\x03|b"}},
      {"umlauts converted", {""}, "\xc3\xbc\xc3\x9f", {"uess|"}, {.ukonv = true}},
      {"umlauts kept", {""}, "\xc3\xbc", {"\x81|"}},
      {"^T deletes the word right", {"one two three"}, times(4, R) + ctrl('T'), {"one |three"}},
      {"^T at the end joins", {"one", "two"}, End + ctrl('T'), {"one| two"}},
      {"Ctrl-Backspace deletes the word left", {"one two"}, End + "\x1b[127;5u", {"one|"}},
      {"^Q Y deletes to the paragraph end", {"one two"}, times(3, R) + ctrl('Q') + "y", {"one|"}},
      {"^Y deletes a one-line paragraph", {"one", "two", "three"}, D + ctrl('Y'), {"one", "|three"}},
      {"^Y in the last paragraph empties its line", {"one", "two"}, D + R + ctrl('Y'), {"one", "|"}},
      {"^Y then ^U restores the paragraph and its break, marked", {"one", "two", "three"},
       D + ctrl('Y') + ctrl('U'), {"one", "|[two", "]three"}},
      {"^T then ^U restores the word", {"one two three"}, times(4, R) + ctrl('T') + ctrl('U'),
       {"one |[two ]three"}},
      {"^U with nothing deleted beeps", {"ab"}, ctrl('U'), {"|ab"}},
      {"a full paragraph takes no further character", {full}, "y", {"|" + full}},
  };
  RUN_CASES(cases);
  // The full paragraph reported error 2; ^U with an empty stack beeped.
  EXPECT_FALSE(messages.empty());
  // Del at the end of the text and ^U with nothing deleted each beep once. The check is a lower
  // bound, so other cases may beep too.
  EXPECT_GE(beeps, 2);
}

TEST_F(EdEdit, ChangesOnWrappedParagraphs)
{
  const Options narrow{.w = 40, .textrows = 5, .rand = 10};
  // In the first case the cursor goes down to offset 10 and Backspace removes the blank at offset
  // 9, so the two words grow together and the paragraph has to be wrapped anew. In the second, ^Y
  // takes offsets 0 to 9 and the rest of the paragraph stays. In the third, the typed text passes
  // the margin and the cursor must follow to the new row, at offset 12.
  const std::vector<Case> cases = {
      {"Backspace at an inner line's start deletes the blank it broke at", {"aaaa bbbb cccc"}, D + BS,
       {"aaaa bbbb|cccc"}, narrow},
      {"^Y on an inner line removes that line", {"aaaa bbbb cccc dddd", "x"}, ctrl('Y'), {"|cccc dddd", "x"},
       narrow},
      {"typing at a line's end wraps the cursor along", {"aaaa bbbb"}, End + " cc", {"aaaa bbbb cc|"}, narrow},
  };
  RUN_CASES(cases);
}

// A block is held as paragraph and offset, so each insertion, split, join and deletion has to
// carry its two ends along. An insertion exactly at an end leaves that end in place.
TEST_F(EdEdit, BlockUpkeep)
{
  // With the block from 2 to 4, an "x" typed at 2 falls inside it, and one typed at 4 stays
  // outside. A split at offset 1 turns the begin 3 into offset 2 of the new paragraph. A join of
  // "ab" and "cd" shifts the second paragraph's places by 3, two characters and the added blank.
  // When the paragraph holding the begin is deleted, the begin goes to the start of the next one.
  const std::vector<Case> cases = {
      {"typing at the block begin: the begin stays", {"abcdef"}, R + R + F7 + R + R + F8 + L + L + "x",
       {"ab[x|cd]ef"}},
      {"typing at the block end does not extend it", {"abcdef"}, R + R + F7 + R + R + F8 + "x", {"ab[cd]x|ef"}},
      {"typing before the block moves it", {"abcdef"}, R + R + F7 + R + R + F8 + Home + "x", {"x|ab[cd]ef"}},
      {"Enter before the block carries it into the new paragraph", {"abcdef"},
       R + R + R + F7 + R + F8 + Home + R + Enter, {"a", "|bc[d]ef"}},
      {"a join carries the places of the second paragraph", {"ab", "cd"}, D + F7 + R + F8 + U + End + Del,
       {"ab| [c]d"}},
      {"deleting a one-line paragraph holding the begin moves it to the next", {"ab", "cd", "ef"},
       D + R + F7 + D + R + F8 + U + ctrl('Y'), {"ab", "[ef]|"}},
      {"^K Y deletes the block and ^U brings it back marked", {"abcdef"},
       R + F7 + R + R + F8 + ctrl('K') + "y" + ctrl('U'), {"a|[bc]def"}},
      {"^K Y over paragraphs", {"abc", "def", "ghi"}, R + F7 + D + D + F8 + ctrl('K') + "y", {"a|hi"}},
      {"and ^U restores them", {"abc", "def", "ghi"}, R + F7 + D + D + F8 + ctrl('K') + "y" + ctrl('U'),
       {"a|[bc", "def", "g]hi"}},
      {"Alt-Z deletes to the end of the text, ^U restores it", {"abc", "def"}, R + AltZ + ctrl('U'),
       {"a|[bc", "def]"}},
      {"setting the end before the begin shows nothing", {"abcdef"}, R + R + R + F7 + L + F8, {"ab|cdef"}},
      {"^K H hides, twice shows again", {"abcdef"}, F7 + R + F8 + ctrl('K') + "h" + ctrl('K') + "h",
       {"[a]|bcdef"}},
      {"setting an end shows a hidden block", {"abcdef"}, F7 + R + F8 + ctrl('K') + "h" + R + F8, {"[ab]|cdef"}},
  };
  RUN_CASES(cases);
}

TEST_F(EdEdit, Marking)
{
  // A word ends at a hyphen here, and a cursor right behind a word still counts as on it. The line
  // mark of Shift-F9 takes in the break, so its end is offset 0 of the next paragraph; the
  // paragraph mark of Shift-F8 stops before the break.
  const std::vector<Case> cases = {
      {"^K T on a word", {"one two-three, four"}, times(5, R) + ctrl('K') + "t", {"one [t|wo]-three, four"}},
      {"^K T right behind a word marks it", {"one two"}, times(3, R) + ctrl('K') + "t", {"[one]| two"}},
      {"^K T between two blanks marks nothing", {"one  two"}, times(4, R) + ctrl('K') + "t", {"one | two"}},
      {"Shift-F9 marks the line with its break", {"abc", "def"}, R + ShiftF9, {"[a|bc", "]def"}},
      {"Shift-F8 marks the paragraph", {"abc", "def"}, D + R + ShiftF8, {"abc", "[d|ef]"}},
      {"Shift-F10 marks everything", {"abc", "def"}, R + ShiftF10, {"[a|bc", "def]"}},
  };
  RUN_CASES(cases);
  // Whitespace-only word marking takes a hyphenated word with its comma.
  open({"one two-three, four"});
  // No key loop has run since the text was opened, so the rows are built and the cursor is set by
  // hand before the method is called directly. Column 6 is offset 5, the "w".
  buildrows(*ed);
  ed->scx = 6;
  {
    EdLoop loop(*ed);
    loop.wortmarkieren(true);
  }
  EXPECT_EQ(shown(), Lines{"one [t|wo-three,] four"});
}

TEST_F(EdEdit, BlockTestsAndJumps)
{
  Lines many;
  for (int i = 1; i <= 12; ++i) many.push_back("line " + std::to_string(i));
  open(many, {.textrows = 5});
  // Block from line 2, offset 1 to line 2, offset 4; the cursor on line 2.
  type(D + R + F7 + R + R + R + F8 + L);
  EdLoop loop(*ed);
  EXPECT_TRUE(loop.inblock());
  EXPECT_EQ(loop.marked2string(), "ine");
  EXPECT_EQ(loop.seek(1), 1);  // before the cursor
  EXPECT_EQ(loop.seek(2), 3);  // after it
  loop.zeichenlinks();
  loop.zeichenlinks();
  // Two moves left bring the cursor from offset 3 to 1, exactly onto the begin, for which seek
  // gives 2. One more move leaves the block.
  EXPECT_EQ(loop.seek(1), 2);
  loop.zeichenlinks();
  EXPECT_FALSE(loop.inblock());
  // Hidden or inverse: every place counts as inside.
  ed->blockhidden = true;
  EXPECT_TRUE(loop.inblock());
  ed->blockhidden = false;
  // A jump that may not go backwards leaves the cursor where it is when
  // the place lies above the window; forwards it puts the place's line on
  // the last row.
  loop.textende();
  const LineCount above = ed->startline;
  loop.gotopos({ed->root->next, 0}, false);
  EXPECT_EQ(ed->startline, above);
  loop.gotopos({ed->root->next, 0}, true);
  EXPECT_EQ(ed->startline, 1);
  EXPECT_EQ(ed->scy, 1);
  EXPECT_EQ(ed->block[1].disp, kInWindow);
  // Nine steps from the first paragraph lead to the tenth line.
  absatzp tenth = ed->root;
  for (int i = 1; i < 10; ++i) tenth = tenth->next;
  loop.gotopos({tenth, 3}, false);
  EXPECT_EQ(ed->startline, 5);
  EXPECT_EQ(ed->scy, 5);
  EXPECT_EQ(ed->scx, 4);
  EXPECT_EQ(ed->block[1].disp, kAboveWindow);
}

TEST_F(EdEdit, ABlockAboveTheWindowKeepsItsOrderAcrossChanges)
{
  // Begin at offset 3 of line 2, end at offset 1 of line 3: both scroll
  // above the window; a change below them must not take the block for
  // inverse because the end's offset is the smaller one.
  Lines many;
  for (int i = 1; i <= 20; ++i) many.push_back("line " + std::to_string(i));
  open(many, {.textrows = 5});
  type(D + R + R + R + F7 + D + L + L + F8 + PgDn + PgDn + Enter);
  EXPECT_EQ(ed->block[1].disp, kAboveWindow);
  EXPECT_EQ(ed->block[2].disp, kAboveWindow);
  EXPECT_FALSE(ed->blockinverse);
  type(CPgUp);
  EXPECT_EQ(shown()[1], "lin[e 2");
  EXPECT_EQ(shown()[2], "l]ine 3");
}

TEST_F(EdEdit, BlockScrolledAboveIsShownFromTheTopRow)
{
  Lines many;
  for (int i = 1; i <= 12; ++i) many.push_back("line " + std::to_string(i));
  open(many, {.w = 20, .textrows = 5});
  type(D + F7 + times(7, D) + R + R + F8);
  // Rows 2..6 show lines 5..9; the block ends behind "li" of line 9.
  const std::uint8_t m = ed->col.colmarked, n = ed->col.coltext;
  for (Row y = 2; y <= 5; ++y) EXPECT_EQ(pagecell(1, y).attr, m) << y;
  // The end is exclusive: offset 2 is column 3, the first cell in the normal colour again.
  EXPECT_EQ(pagecell(2, 6).attr, m);
  EXPECT_EQ(pagecell(3, 6).attr, n);
  EXPECT_EQ(ed->block[1].disp, kAboveWindow);
}

TEST_F(EdEdit, LocalMenu)
{
  // Opened from row 20 of a 25-line window the menu moves up so that all
  // 19 rows fit: rows 6 to 24. Seen while it waits for a key.
  open(Lines(30, "text"));
  std::vector<std::string> seen;
  // The hook runs while the program waits for input, which is after the typed keys are used up and
  // the menu stands open. It may be called many times; the check on seen makes it take one picture
  // and send its keys once. F10 then closes the menu and Esc ends the loop, so type is told to add
  // none.
  multi3 = [&] {
    if (!seen.empty()) return;
    for (Row y = 5; y <= 25; ++y) seen.push_back(row(y));
    screen.pushinput(F10 + "\x1b");
  };
  type(times(19, D) + F10, false);
  // The hook refers to the local seen and must not outlive this test.
  multi3 = nullptr;
  // Index 0 is row 5, so the menu's borders are at 1 and 19 and the rows next to it at 0 and 20.
  // The compared bytes are the line-drawing characters of code page 437.
  ASSERT_EQ(seen.size(), 21u);
  EXPECT_EQ(seen[0].substr(0, 4), "text");
  EXPECT_EQ(static_cast<unsigned char>(seen[1][0]), 0xDA);
  EXPECT_NE(seen[1].find(" Block "), std::string::npos);
  EXPECT_EQ(seen[2].substr(0, 11), "\xb3 Kopieren ");
  EXPECT_EQ(static_cast<unsigned char>(seen[8][0]), 0xC3);  // a separator
  EXPECT_EQ(static_cast<unsigned char>(seen[19][0]), 0xC0);
  EXPECT_EQ(seen[20].substr(0, 4), "text");

  // End and Enter choose the last entry: quit. Enter on the first (copy to
  // the clipboard) beeps: no block is shown.
  open({"abc"});
  EXPECT_EQ(type(F10 + End + Enter, false), 124);
  // The menu has 17 lines between its borders, and the number of the last entry is 17 as well:
  // separators are counted.
  EXPECT_EQ(lastmenuentry, 17);
  open({"abc"});
  beeps = 0;
  // Home makes the choice independent of the entry the menu opens on.
  type(F10 + Home + Enter);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(lastmenuentry, 1);
  // F10 closes it with nothing; a hot-key letter chooses and accepts (find
  // beeps without an application's search panel).
  open({"abc"});
  beeps = 0;
  type(F10 + F10 + F10 + "u");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(lastmenuentry, 8);
}

}  // namespace
}  // namespace dunrik::editor
