// The list editor's file formats and notations without a screen: line-list
// files byte for byte, timing lines and their field checks, key names and
// the key notation, the key-macro loader and the header-line layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/fkeyprog.h"
#include "app/language.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "config/listedit/headerlayout.h"
#include "config/listedit/keymacros.h"
#include "config/listedit/linefiles.h"
#include "config/listedit/timing.h"
#include "config/listedit/uniedit.h"
#include "ui/keys.h"
#include "../ui/english_texts.h"
#include "config_fakes.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Drives the list editor's own functions directly and compares their results with literal bytes.
// The list tests share the globals that the code works on: e holds the lines, anzahl their number
// and filewidth the longest line kept. A test writes a file into a fresh temporary directory,
// loads it, and reads the globals or saves them to be compared. The timing, notation and header
// tests mostly pass values straight in, while the action and macro tests also hook the error calls
// to collect message numbers.
std::string slurp(const std::string& path)
{
  // Binary mode keeps CR LF as two bytes, so a wrong line end shows up in the comparison.
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& text)
{
  std::ofstream f(path, std::ios::binary);
  f << text;
}

class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // mkdtemp writes the final name over the X's, so the template must be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/dunrik-listedit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The macro tests name their file without a directory but write it into dir, so the program's
    // own path has to point there, with its closing slash.
    ownpath = dir + "/";
  }
  void TearDown() override
  {
    resetall();
    fs::remove_all(dir);
  }
  std::string dir;
};

const std::string kDays7(7, '\xFE');

TEST_F(ListFiles, LineListsRoundTripByteForByte)
{
  struct Case {
    int typ;
    int width;
    std::string file;      // as written by the program
    std::size_t entries;
  };
  const std::string macro = "<F7>           ***       x^X<F5>";
  // In the second case three file lines make two entries: the line with "!" joins the macro above
  // it on loading and becomes a line of its own again on saving. The empty file must come back
  // empty, without a stray line end.
  const Case cases[] = {
      {1, 116, "+ 08:00 17:59 01.01. 31.12. " + kDays7 + " NETCALL BOX1\r\n  06:00 06:59 01.01. 31.12. " + kDays7 + " REORG\r\n", 2},
      {2, 250, macro + "\r\n!a comment\r\n_a             *      *  abc\r\n", 2},
      {2, 250, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    spit(dir + "/IN", c.file);
    // The width has to be set before the load, because loading cuts lines to it; timing lists use
    // 116 here and key macros 250.
    filewidth = c.width;
    loadfile(c.typ, dir + "/IN");
    EXPECT_EQ(e.size(), c.entries);
    // anzahl has to follow the size of e after every load.
    EXPECT_EQ(anzahl, static_cast<int>(c.entries));
    ASSERT_TRUE(savefile(c.typ, dir + "/OUT"));
    EXPECT_EQ(slurp(dir + "/OUT"), c.file);
  }
  // The comment sits in columns 226-249 of its macro's line.
  spit(dir + "/IN", macro + "\r\n!a comment\r\n");
  loadfile(2, dir + "/IN");
  ASSERT_EQ(e.size(), 1u);
  // Joining fills the gap between the macro text and column 226 with blanks. The comparison from
  // offset 225 runs to the end of the entry, so it also shows that nothing is padded on behind the
  // comment.
  EXPECT_EQ(e[0].substr(0, macro.size()), macro);
  EXPECT_EQ(e[0].substr(225), "a comment");
}

TEST_F(ListFiles, LoadingDropsBlankLinesLeadingCommentsAndCutsLongLines)
{
  filewidth = 250;
  // A comment belongs to the macro line before it; this one has none, so it goes, as do the empty
  // line and the line of blanks. One entry of the four lines remains.
  spit(dir + "/IN", "!orphan comment\r\n\r\n   \r\n_a             *         abc\r\n");
  loadfile(2, dir + "/IN");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], "_a             *         abc");
  filewidth = 116;
  spit(dir + "/IN", std::string(130, 'x') + "\n");
  loadfile(1, dir + "/IN");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].size(), 116u);
  // A missing file gives an empty list and must not leave the entry of the previous load behind.
  loadfile(1, dir + "/MISSING");
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(anzahl, 0);
}

// A save replaces the file as a whole: a second name of the old file
// still shows the old text (a file written in place would change under it).
TEST_F(ListFiles, SavingReplacesTheFileThroughARename)
{
  spit(dir + "/TIMING.1", "old\r\n");
  // The hard link keeps the old file's contents reachable after TIMING.1 has been given to the new
  // file.
  fs::create_hard_link(dir + "/TIMING.1", dir + "/old-link");
  e = {"new"};
  ASSERT_TRUE(savefile(1, dir + "/TIMING.1"));
  EXPECT_EQ(slurp(dir + "/TIMING.1"), "new\r\n");
  EXPECT_EQ(slurp(dir + "/old-link"), "old\r\n");
  // No temporary file may be left over: only the saved file and the link are in the directory.
  for (const auto& f : fs::directory_iterator(dir))
    EXPECT_TRUE(f.path().filename() == "TIMING.1" || f.path().filename() == "old-link") << f.path();
}

TEST(TimingLines, ParseAndFormat)
{
  const std::string line = "+ 08:00 17:59 01.01. 31.12. " + kDays7 + " NETCALL BOX1";
  TimeRec tr;
  str2time(line, tr);
  EXPECT_TRUE(tr.active);
  EXPECT_EQ(tr.von, "08:00");
  EXPECT_EQ(tr.bis, "17:59");
  EXPECT_EQ(tr.vond, "01.01.");
  EXPECT_EQ(tr.bisd, "31.12.");
  EXPECT_EQ(tr.action, "NETCALL BOX1");
  EXPECT_EQ(time2str(tr), line);

  struct Case {
    std::string in, out;
  };
  // Both inputs change in form but not in meaning. The blanks in "M x S" stay unset days, and the
  // short line grows to the column where the action would start.
  const Case cases[] = {
      // Any letter in a weekday column is a set day, written as FEh.
      {"  06:00 06:59 01.01. 31.12. M x S   REORG", "  06:00 06:59 01.01. 31.12. \xFE \xFE \xFE   REORG"},
      // A short hand-made line reads as if padded with blanks.
      {"+ 06:00 06:59", "+ 06:00 06:59                       "},
  };
  for (const Case& c : cases) {
    TimeRec t;
    str2time(c.in, t);
    EXPECT_EQ(time2str(t), c.out) << c.in;
  }
}

TEST(TimingLines, FieldChecks)
{
  struct TimeCase {
    std::string in;
    bool from;
    std::string out;
  };
  // timeok corrects the string in place. A time with a blank in it is replaced as a whole, not
  // repaired: "1 :30" becomes 00:00, not 01:30. The flag picks the replacement, the start of the
  // day for a "from" field and its last minute for an "until" field.
  for (const TimeCase& c : std::vector<TimeCase>{{"  :  ", true, "00:00"},
                                                  {"  :  ", false, "23:59"},
                                                  {"1 :30", true, "00:00"},
                                                  {"07:15", false, "07:15"}}) {
    std::string s = c.in;
    timeok(s, c.from);
    EXPECT_EQ(s, c.out) << c.in;
  }
  struct DateCase {
    const char* s;
    bool ok;
  };
  // The dates carry no year, so 29.02. has to pass, while 30.02. and 31.04. fail on the length of
  // their month.
  for (const DateCase& c : {DateCase{"29.02.", true}, DateCase{"31.12.", true}, DateCase{"01.01.", true},
                            DateCase{"31.04.", false}, DateCase{"01.13.", false}, DateCase{"30.02.", false},
                            DateCase{"  .  .", false}, DateCase{"1x.05.", true}})
    EXPECT_EQ(dateok(c.s), c.ok) << c.s;
}

class TimingActions : public ListFiles {
 protected:
  void SetUp() override
  {
    ListFiles::SetUp();
    // The only server and the only node that exist for these tests; every other name makes the
    // lookup fail.
    routines.onisbox = [](const std::string& b) { return b == "BOX1"; };
    routines.onisnode = [](const std::string& a) { return a == "2:240/5"; };
    cfgroutines.set(&routines);
    // Records the message numbers, so a test can tell which refusal came and that there was just
    // one.
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
  }
  void TearDown() override
  {
    // The hooks point into this fixture, so they are taken out before it goes away.
    cfgroutines.reset();
    ListFiles::TearDown();
  }
  std::vector<int> errors;
  test::FakeConfigRoutines routines;
};

TEST_F(TimingActions, TheActionCheck)
{
  defaultbox = "BOX1";
  struct Case {
    std::string in;
    bool ok;
    int error;  // 0: none
    std::string out;
  };
  // Command words count in either case and keep the case typed. Each refusal has its own number:
  // 1001 for an unknown command, 1002 for an unknown server, 2116 for an unknown node.
  const Case cases[] = {
      {"", true, 0, "NETCALL BOX1"},
      {"reorg", true, 0, "reorg"},
      {"PACKEN", true, 0, "PACKEN"},
      {"exec ls -l", true, 0, "exec ls -l"},
      {"NETCALL BOX1", true, 0, "NETCALL BOX1"},
      {"netcall nobox", false, 1002, "netcall nobox"},
      {"CRASH 2:240/5", true, 0, "CRASH 2:240/5"},
      {"CRASH 2:240/6", false, 2116, "CRASH 2:240/6"},
      {"FORMAT C:", false, 1001, "FORMAT C:"},
  };
  for (const Case& c : cases) {
    errors.clear();
    std::string s = c.in;
    // testaction may rewrite its argument: the empty action becomes a NETCALL to defaultbox. So it
    // works on a copy, and the text is checked even after a refusal, which must leave it as typed.
    EXPECT_EQ(testaction(s), c.ok) << c.in;
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(errors, c.error ? std::vector<int>{c.error} : std::vector<int>{}) << c.in;
  }
}

TEST_F(TimingActions, NewEntriesGoInByTheirTimes)
{
  // The list starts out sorted by time. The three inserts then cover a place in the middle, one
  // before the first entry and one after the last.
  e = {"+ 07:00 07:59 01.01. 31.12. " + kDays7 + " REORG", "+ 09:00 09:59 01.01. 31.12. " + kDays7 + " PACK"};
  anzahl = 2;
  inserttiming("+ 08:00 08:30 01.01. 31.12. " + kDays7 + " END");
  inserttiming("+ 06:00 06:30 01.01. 31.12. " + kDays7 + " QUIT");
  inserttiming("+ 10:00 10:30 01.01. 31.12. " + kDays7 + " EXEC x");
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(anzahl, 5);
  std::string order;
  // Offset 2 skips the active mark and its blank, so two characters give the hour of the start
  // time.
  for (const std::string& l : e) order += l.substr(2, 2) + " ";
  EXPECT_EQ(order, "06 07 08 09 10 ");
  bool modified = false;
  // Index 0 is now the 06:00 line; switching it turns its "+" into a blank and reports the change
  // through the flag.
  changeactive(0, modified);
  EXPECT_TRUE(modified);
  EXPECT_EQ(e[0][0], ' ');
}

TEST(KeyNotation, NamesOfKeys)
{
  const KeyNames& ta = settap();
  struct Case {
    const char* text;
    taste key;
  };
  // Keys without a character are a zero byte and a code. They need the explicit length, since a
  // plain C string would end at the zero. Names match in either case, and a name not in the table
  // gives an empty key.
  const Case cases[] = {
      {"<alt q>", taste("\0\x10", 2)}, {"<Alt Q>", taste("\0\x10", 2)},   {"<F1>", keyf1},
      {"<Ctrl PgUp>", keycpgu},        {"<Shift Tab>", keyctab},          {"<Alt \xE1>", taste("\0\x82", 2)},
      {"<F12>", taste("\0\x86", 2)},   {"<Home>", keyhome},               {"<<>", "<"},
      {"<^>", "^"},                    {"<Nokey>", ""},                   {"<>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(extkey(c.text, ta), c.key) << c.text;
}

TEST(KeyNotation, TextToKeys)
{
  struct Case {
    const char* text;
    std::string keys;
  };
  // "^" and a letter give the control code, so "^a" is 1. The F5 case splits its literal because
  // "\x3fc" would be read as one escape; the five bytes are a, b, 0, 3Fh and c. An unknown name
  // drops out and the text after it still counts.
  const Case cases[] = {
      {"^[", "\x1b"},
      {"^0", "^"},
      {"^a", "\x01"},
      {"<<>", "<"},
      {"<>>", ">"},
      {"<^>", "^"},
      {"< >", " "},
      {"<Ctrl A>", "\x01"},
      {"ab<F5>c", std::string("ab\0\x3f" "c", 5)},
      {"<alt q><Unknown>x", std::string("\0\x10x", 3)},
      {"x<F1", "x"},  // no closing ">" ends the conversion
  };
  for (const Case& c : cases) EXPECT_EQ(_getmacro(c.text), c.keys) << c.text;
}

TEST(KeyNotation, RecordedKeysAndKeyFields)
{
  const KeyNames& ta = settap();
  struct Case {
    taste key;
    std::string field, notation;
  };
  // The field form marks a plain character with "_", while the notation writes it bare. Only "<",
  // ">" and "^" need brackets there, because they would otherwise start or end a key name. Code
  // 18h is 24, the 24th letter, hence ^X.
  const Case cases[] = {
      {"\x18", "^X", "^X"}, {"x", "_x", "x"}, {taste("\0\x3f", 2), "<F5>", "<F5>"},
      {"<", "_<", "<<>"},   {">", "_>", "<>>"}, {"^", "_^", "<^>"}, {"\x1b", "^[", "^["},
  };
  std::string recorded;
  for (const Case& c : cases) {
    EXPECT_EQ(keyfield(c.key, ta), c.field);
    EXPECT_EQ(keynotation(c.key, ta), c.notation);
    recorded += keynotation(c.key, ta);
  }
  std::string keys;
  for (const Case& c : cases) keys += c.key;
  EXPECT_EQ(_getmacro(recorded), keys);  // recording and reading agree
  EXPECT_TRUE(keyok(ta, "a"));
  EXPECT_TRUE(keyok(ta, keyf1));
  EXPECT_FALSE(keyok(ta, taste("\0\x4c", 2)));  // code 76 has no name
  EXPECT_FALSE(keyok(ta, taste("\0\x8d", 2)));  // beyond the table
  // Each column is one bit, the leftmost the lowest: marks in columns 1 and 4 give 1 + 8 = 9.
  EXPECT_EQ(getflags("*  *    "), 0x09);
  EXPECT_EQ(getflags("********"), 0xFF);
}

class KeyMacroFile : public ListFiles {
 protected:
  void SetUp() override
  {
    ListFiles::SetUp();
    keydeffile = "KEYDEFE.CFG";
    fakescreen().rfehler1_ = [this](int nr, const std::string& s) { errors.push_back(nr), texts.push_back(s); };
  }
  void write(const std::string& text) { spit(dir + "/KEYDEFE.CFG", text); }
  // A macro line: key in columns 1-15, scope marks from 16, text from 26.
  static std::string line(const std::string& key, const std::string& scopes, const std::string& text)
  {
    // Key and scopes must fit their 15 and 10 columns: for longer ones the unsigned subtraction
    // would wrap to a huge count and the string constructor would throw.
    return (key + std::string(15 - key.size(), ' ')) + (scopes + std::string(10 - scopes.size(), ' ')) + text + "\r\n";
  }
  taste pressed(const taste& key, std::uint8_t scope)
  {
    // xmakro can change the key itself and queue further keys in forwardkeys. Emptying the queue
    // first and joining both afterwards gives the whole sequence of this one press.
    forwardkeys.clear();
    taste t = key;
    xmakro(t, scope);
    return t + forwardkeys;
  }
  std::vector<int> errors;
  std::vector<std::string> texts;
};

TEST_F(KeyMacroFile, ScopesAndKeysDecideWhereAMacroRuns)
{
  write(line("^A", "*  *", "one") + "!a comment\r\n" + line("_a", "**", "two") + line("<F7>", "     *", "<F1>x") +
        line("_b", "*", "") + line("zz", "*", "never"));
  readkeydefs();
  // Five macro lines, three macros: the one without text and the one with the unreadable key "zz"
  // are not counted.
  ASSERT_EQ(keymacros, 3);
  struct Case {
    taste key;
    std::uint8_t scope;
    std::string result;
  };
  // The scopes are the bits of the marks: "*  *" runs in 1 and 8, "**" in 1 and 2, and the sixth
  // column is 32. Elsewhere the key comes back unchanged. A macro on "a" leaves "A" alone.
  const Case cases[] = {
      {"\x01", 1, "one"}, {"\x01", 2, "\x01"}, {"\x01", 4, "\x01"}, {"\x01", 8, "one"}, {"\x01", 16, "\x01"},
      {"a", 1, "two"},    {"a", 2, "two"},     {"a", 8, "a"},       {"A", 1, "A"},
      {taste("\0\x41", 2), 32, std::string("\0\x3bx", 3)},          {"b", 1, "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(pressed(c.key, c.scope), c.result) << c.key << " " << int(c.scope);
  EXPECT_TRUE(errors.empty());
}

TEST_F(KeyMacroFile, AFileOfMoreThanAHundredMacrosLoadsTheFirstHundredAndSaysSo)
{
  std::string text;
  for (int i = 1; i <= 120; ++i) text += line("<F1>", "*", "m" + std::to_string(i));
  write(text);
  readkeydefs();
  EXPECT_EQ(keymacros, 100);
  // macrodef counts from 1, so the hundredth macro is at index 100. The message names the 120
  // found, not the 20 left out.
  EXPECT_EQ(macrodef[100], "m100");
  EXPECT_EQ(errors, std::vector<int>{1016});
  EXPECT_EQ(texts, std::vector<std::string>{"120"});
  write("");
  readkeydefs();
  EXPECT_EQ(keymacros, 0);
}

TEST(HeaderLayout, InsertDeleteAndMove)
{
  using V = std::vector<std::uint8_t>;
  struct Move {
    int from, to;
    V out;
  };
  const Move moves[] = {
      {2, 5, {1, 3, 4, 5, 2, 6}},
      {5, 2, {1, 5, 2, 3, 4, 6}},
      {1, 7, {2, 3, 4, 5, 6, 1}},  // onto the end-mark row: last
      {3, 3, {1, 2, 3, 4, 5, 6}},
  };
  for (const Move& m : moves) {
    V v{1, 2, 3, 4, 5, 6};
    moveheaderline(v, m.from, m.to);
    EXPECT_EQ(v, m.out) << m.from << "->" << m.to;
  }
  V v{7};
  EXPECT_FALSE(delheaderline(v, 2));  // the end-mark row
  EXPECT_TRUE(delheaderline(v, 1));
  EXPECT_TRUE(v.empty());
  ExtHeaderType h;
  storelayout(v, h);
  // anz is the index of the last entry, not the number of entries: -1 for an empty layout, 2 for
  // the three lines below.
  EXPECT_EQ(h.anz, -1);
  EXPECT_TRUE(layoutentries(h).empty());
  // Builds {3}, then {0, 3}, then {0, 3, 0}. Row 3 is the end-mark row by then, so the last insert
  // appends; the separator 0 may occur more than once.
  EXPECT_TRUE(insertheaderline(v, 1, 3));
  EXPECT_TRUE(insertheaderline(v, 1, 0));
  EXPECT_TRUE(insertheaderline(v, 3, 0));
  EXPECT_EQ(v, (V{0, 3, 0}));
  storelayout(v, h);
  EXPECT_EQ(h.anz, 2);
  EXPECT_EQ(layoutentries(h), v);
  V full(kMaxHeaderLines, 0);
  EXPECT_FALSE(insertheaderline(full, 1, 0));
  EXPECT_EQ(full.size(), static_cast<std::size_t>(kMaxHeaderLines));
}

TEST(HeaderLayout, NamesAndFreeItemsComeFromTheTexts)
{
  test::EnglishTexts texts;
  EXPECT_EQ(headerlinename(3), "subject");
  EXPECT_EQ(headerlinename(0), "separator line");
  const std::vector<std::uint8_t> all = freeheaderitems({});
  EXPECT_FALSE(all.empty());
  EXPECT_TRUE(freeheaderitems(all).empty());  // only the separator is left to offer
  // Using one item takes exactly that one off the offer.
  const std::vector<std::uint8_t> rest = freeheaderitems({3});
  EXPECT_EQ(rest.size() + 1, all.size());
}

TEST_F(ListFiles, NodelistLinesLeaveCommentsOut)
{
  std::string text;
  // i runs from 0 to 299, so every 15th line makes 20 comments and leaves 280 lines to count.
  for (int i = 0; i < 300; ++i) text += (i % 15 == 0 ? ";comment\r\n" : "Host,1,x\r\n");
  spit(dir + "/NODELIST.001", text);
  EXPECT_EQ(nodelistlines(dir + "/NODELIST.001"), 280);
  // The count is shown at every 100th line; a stop
  // (the break key) ends it where it stands.
  std::vector<std::int64_t> shown;
  // The calls follow the counted lines, not the lines read; otherwise the 300th line of the file
  // would bring a third call.
  EXPECT_EQ(nodelistlines(dir + "/NODELIST.001", [&](std::int64_t n) { shown.push_back(n); return true; }), 280);
  EXPECT_EQ(shown, (std::vector<std::int64_t>{100, 200}));
  EXPECT_EQ(nodelistlines(dir + "/NODELIST.001", [](std::int64_t n) { return n < 100; }), 100);
  // A last line without its line end counts.
  spit(dir + "/NODELIST.002", "Host,1,x\r\n;c\r\n\r\nZone,2,y");
  // The host line, the empty line and the unfinished last line count; only the comment is left
  // out.
  EXPECT_EQ(nodelistlines(dir + "/NODELIST.002"), 3);
}

}  // namespace
}  // namespace dunrik
