// The selection loop and the movement keys on the fixture base: paging and
// its overlap, beeps at the ends and the swallowed repeat, empty lists,
// the pick-view protocol, read mode 1, newest first, the menu keys, the
// quick search, the end keys, the reply tree's positions, and the two
// safety rules (the list height clamp, a command's error).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/colours.h"
#include "app/fkeyprog.h"
#include "browser/commands.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"
#include "platform/path.h"
#include "ui/keyloop.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

class Browser : public BrowserFixture {
 protected:
  // The list line under the cursor (found by its colour), 0 when none.
  int cursorline(int ya)
  {
    for (int n = 1; n <= bs.actgl; ++n) {
      const auto a = attrat(3, n + 3 + ya);
      if (a == col.colbretterinv || a == col.colmsgsinv || a == col.colmsgsinvuser) return n;
    }
    return 0;
  }
  // The subject on list line n of a message view (from column 46).
  std::string subject(int n)
  {
    std::string s = line(n, 1);
    std::size_t at = 0;
    for (int col = 1; col < 46 && at < s.size(); ++col)  // UTF-8: skip 45 characters
      do ++at;
      while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xc0) == 0x80);
    return at < s.size() ? s.substr(at) : std::string();
  }
  // The hot keys of the views as the browser has them, for a fake that
  // adds one key.
  std::function<void(View&)> plainhotkeys = viewhotkeys;
};

TEST_F(Browser, PagingMovesAndBeepsInABoard)
{
  struct Case {
    std::string keys;
    std::string top;
    int cursor;
    int beeps;
  };
  // TALK: Talk 01 .. Talk 30 and Cross, 19 lines a page.
  const Case cases[] = {
      {"", "Talk 01", 1, 0},
      {"<PgDn>", "Talk 19", 1, 0},                 // the old last line on top
      {"<PgDn><PgDn>", "Talk 19", 13, 0},          // not a full page: the last record
      {"<PgDn><PgDn><PgDn>", "Talk 19", 13, 1},
      {"<PgDn><PgUp>", "Talk 01", 1, 0},           // the old top line at the bottom
      {"<PgUp>", "Talk 01", 1, 1},
      {"<End>", "Talk 13", 19, 0},
      {"<End><Home>", "Talk 01", 1, 0},
      {"<End><Down>", "Talk 13", 19, 1},
      {"<End><Down><Down>", "Talk 13", 19, 2},     // the repeat is swallowed with a beep
      {"<Up><Up><Down>", "Talk 01", 2, 2},
      {"<Ctrl-End><Down>", "Talk 02", 19, 0},      // scrolls by one line
      {"<Ctrl-End><Down><Ctrl-Home><Up>", "Talk 01", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    beeps = 0;
    EXPECT_FALSE(play(kViewBoards, "<Down><Enter>" + c.keys));
    EXPECT_EQ(subject(1), c.top);
    EXPECT_EQ(cursorline(1), c.cursor);
    EXPECT_EQ(beeps, c.beeps);
    resetbrowserstate();
  }
  // PgUp brings the old top line to the bottom.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><PgDn><PgUp>"));
  EXPECT_EQ(subject(19), "Talk 19");
}

TEST_F(Browser, BoardListEndsAndShortPage)
{
  struct Case {
    std::string keys;
    int cursor;
    int beeps;
  };
  const Case cases[] = {
      {"<Up>", 1, 1},
      {"<PgDn>", 9, 0},           // the page is not full: the last board
      {"<PgDn><PgDn>", 9, 1},
      {"<End><Down>", 9, 1},
      {"<Ctrl-End>", 9, 0},       // the cursor never rests on an empty line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    beeps = 0;
    EXPECT_FALSE(play(kViewBoards, c.keys));
    EXPECT_EQ(cursorline(0), c.cursor);
    EXPECT_EQ(beeps, c.beeps);
    resetbrowserstate();
  }
}

TEST_F(Browser, NewestFirst)
{
  msgnewfirst = true;
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>"));
  EXPECT_EQ(subject(1), "Cross");
  EXPECT_EQ(subject(2), "Talk 30");
  resetbrowserstate();
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><End>"));
  EXPECT_EQ(subject(1), "Talk 19");
  EXPECT_EQ(subject(19), "Talk 01");
  EXPECT_EQ(cursorline(1), 19);
  resetbrowserstate();
  // The mark list runs from the newest too.
  for (const char* s : {"Talk 12", "Talk 20"}) {
    dbgo(mbase, FixtureBase::msgrec(s));
    msgaddmark();
  }
  EXPECT_FALSE(play(kViewMarked, ""));
  EXPECT_EQ(subject(1), "Talk 20");
  EXPECT_EQ(subject(2), "Talk 12");
}

TEST_F(Browser, AUsersMessagesOpenOnTheNewest)
{
  for (const bool newest : {false, true}) {
    SCOPED_TRACE(newest);
    msgnewfirst = newest;
    // maja is the fourth line of the address book.
    EXPECT_FALSE(play(kViewBoards, "<Tab><Down><Down><Down><Enter>"));
    EXPECT_EQ(subject(newest ? 1 : 2), "Note two");
    EXPECT_EQ(cursorline(1), newest ? 1 : 2);
    resetbrowserstate();
  }
}

TEST_F(Browser, ReadModeOneKeepsAMessageJustRead)
{
  readmode = 1;
  // Reading marks the message read and redraws its line.
  fakeroutines().read_msg_ = [](View& v) {
    dbwritenint(mbase, mb_gelesen, 1);
    v.reread_line();
  };
  // Unread: Talk 11 .. Talk 30 and Cross; Talk 29 on the last line is read,
  // stays, and Down from it goes to the next unread message in date order.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Ctrl-End><Enter><Down>"));
  EXPECT_EQ(subject(1), "Talk 12");
  EXPECT_EQ(subject(18), "Talk 29");
  EXPECT_EQ(subject(19), "Talk 30");
  EXPECT_EQ(line(18, 1).substr(0, 2), "  ");
  EXPECT_EQ(line(19, 1).substr(0, 2), " >");
  // Opened again, the list shows the unread messages only.
  resetbrowserstate();
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>"));
  EXPECT_EQ(row(4).substr(0, 15), " Unread  -  /DU");
  EXPECT_EQ(subject(18), "Talk 28");
  EXPECT_EQ(subject(19), "Talk 30");
}

TEST_F(Browser, KeyHelpLineOfEachView)
{
  // The key-help line (row 2) names the commands of the view in front.
  struct Case {
    bool ext;
    std::string keys, shown;
  } cases[] = {
      {false, "", "All  b-Write  Textfile  Binary  Special  List"},
      {true, "", "Special  H-New  Edit  Delete  V-Link  +/-"},
      {false, "<Down><Enter>", "Special  b-Answer  ^B-Quote  Private  Hold  Delete  Print  Info"},
      {false, "<Tab><Down><Down><Down><Enter>", "Special  b-Answer  ^B-Quote  Private  Hold  Delete  Print  Info"},
      {false, "<Tab>", "b-Write  Textfile  Binary  Special  Sort  Password"},
      {true, "<Tab>", "Special  H-New  V-List  Edit  Delete  +/-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    bs.dispext = c.ext;
    EXPECT_FALSE(play(kViewBoards, c.keys));
    EXPECT_EQ(row(2).substr(0, 2 + c.shown.size()), "  " + c.shown);
    resetbrowserstate();
  }
  bs.dispext = false;
}

TEST_F(Browser, KeyProceduresSeeTheMessageUnderTheCursor)
{
  // A key procedure of the key wait (as the node lookup on Alt-N) finds
  // the message table on the cursor line, also in a list just entered.
  int32_t seen = 0, shown = 0;
  int at = 0;
  const AltProcEntry saved = altproc[1];
  altproc[1] = AltProcEntry{taste{'\0', 0x31}, [&] {
                              seen = dbrecno(mbase);
                              shown = bs.disprec[at];
                            },
                            false};
  const std::pair<std::string, int> cases[] = {{"<Down><Enter><Alt-N>", 1}, {"<Down><Enter><Down><Down><Alt-N>", 3}};
  for (const auto& [keys, line] : cases) {
    SCOPED_TRACE(keys);
    seen = shown = 0;
    at = line;
    EXPECT_FALSE(play(kViewBoards, keys));
    EXPECT_NE(shown, 0);
    EXPECT_EQ(seen, shown);
    resetbrowserstate();
  }
  altproc[1] = saved;
}

TEST_F(Browser, FunctionKeyProgramsGetTheMessageUnderTheCursor)
{
  // The file-name callback the browser installs for $FILE: in a message
  // list the message under the cursor ("x" asks for it as Shift-F1
  // would); on the board list error 401, and Shift-F1 runs nothing.
  const FKeyEntry saved = fkeys[1][0];
  const std::string savedtemp = temppath;
  std::filesystem::create_directories(dir + "/TEMP");
  temppath = dir + "/TEMP/";
  fkeys[1][0] = FKeyEntry{};
  fkeys[1][0].prog = "cp $FILE " + dir + "/got.txt";
  fkeys[1][0].bname = true;
  std::string fn;
  int32_t extracted = 0;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() != taste("x")) return plainhotkeys(v);
    ASSERT_TRUE(getfilename);
    bs.isempty = false;
    bs._p = static_cast<uint8_t>(v.p());
    dbgotop(mbase);
    fn = getfilename(1, 1);
    extracted = dbrecno(mbase);
  };
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Down>x"));
  EXPECT_FALSE(fn.empty());
  EXPECT_TRUE(std::filesystem::exists(dospath(fn))) << fn;
  EXPECT_EQ(extracted, FixtureBase::msgrec("Talk 02"));
  resetbrowserstate();
  // The keys run out while the error box waits.
  EXPECT_FALSE(play(kViewBoards, "<Shift-F1>"));
  bool shown = false;
  for (int y = 1; y <= screenlines; ++y)
    shown = shown || row(y).find("The program needs a message under the cursor in a message list.") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_FALSE(std::filesystem::exists(dir + "/got.txt"));
  fakeroutines().hotkeys_ = plainhotkeys;
  fkeys[1][0] = saved;
  temppath = savedtemp;
}

class EmptyBrowser : public Browser {
 protected:
  bool filled() const override { return false; }
};

TEST_F(EmptyBrowser, EmptyListsShowTheirText)
{
  struct Case {
    int8_t view;
    int32_t mode;
    bool all;
    int row;
    std::string text;
  };
  const Case cases[] = {
      {kViewBoards, 0, false, 5, " No board has messages for this read mode."},
      {kViewBoards, 1, false, 5, " No board has unread messages."},
      {kViewBoards, 1, true, 5, " There are no boards."},
      {kViewBoardPick, 2, false, 6, " No board has messages for this read mode."},
      {kViewUsersBook, 0, false, 5, " The address book is empty."},
      {kViewUsersByName, 0, false, 5, " There are no users."},
      {kViewUserPickByName, 0, false, 6, " There are no users."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    readmode = c.mode;
    bs.brettall = c.all;
    EXPECT_FALSE(play(c.view, "<Down><PgDn><End>"));
    EXPECT_EQ(row(c.row), c.text);
    resetbrowserstate();
  }
  // The pick views return nothing whatever key leaves them.
  for (const char* keys : {"<Enter>", "<Esc>"}) {
    bs.selpos = -1;
    EXPECT_TRUE(play(kViewBoardPick, keys));
    EXPECT_EQ(bs.selpos, 0);
    bs.selpos = -1;
    EXPECT_TRUE(play(kViewUserPickBook, keys));
    EXPECT_EQ(bs.selpos, 0);
  }
}

TEST_F(Browser, AnEmptyBoardShowsItsTextUnderTheInformationLine)
{
  EXPECT_FALSE(play(kViewBoards, "<End><Enter><Down>"));
  EXPECT_EQ(row(4), " /MAJA");
  EXPECT_EQ(row(6), " No messages.");
}

TEST_F(Browser, PickViews)
{
  const int32_t sizes = FixtureBase::boardrec("A/DUNRIK/SIZES");
  const int32_t netze = FixtureBase::boardrec("$/T-");
  const int32_t maja = FixtureBase::boardrec("1/MAJA");
  struct Case {
    int32_t wlpos;
    bool wltrenn;
    std::string keys;
    bool returned;
    int32_t selpos;
  };
  const Case cases[] = {
      {0, false, "<Enter>", true, sizes},          // starts on the first board from "A"
      {0, false, "<Down><Enter>", false, -1},      // a separator line is not taken
      {0, true, "<Down><Enter>", true, netze},
      {0, false, "<Down><Esc>", true, 0},
      {maja, false, "<Enter>", true, maja},        // starts on the given board
      {maja, false, "<F10><Left><x41><Esc>", true, 0},  // no menu, no hot keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    bs.selpos = -1;
    bs.wlpos = c.wlpos;
    bs.wltrenn = c.wltrenn;
    EXPECT_EQ(play(kViewBoardPick, c.keys), c.returned);
    if (c.returned) {
      EXPECT_EQ(bs.selpos, c.selpos);
    }
    EXPECT_TRUE(browsercalls.empty());
    resetbrowserstate();
  }
  // The given board shows with the boards before it above, the whole order
  // from the top when fewer than ten precede it.
  bs.wlpos = maja;
  EXPECT_FALSE(play(kViewBoardPick, ""));
  EXPECT_EQ(row(4), "Choose a board");
  EXPECT_EQ(line(1, 1), "   " + std::string(76, '='));
  EXPECT_EQ(cursorline(1), 9);
  EXPECT_EQ(bs.wlpos, 0);  // cleared by the next return
}

TEST_F(Browser, MenuKeysAndEndKeys)
{
  std::vector<taste> opened;
  fakeroutines().menuopt_ = [&](View&, const taste& t) { opened.push_back(t); };
  EXPECT_FALSE(play(kViewBoards, "<F10><F4><Left><Right><Alt-S><Alt-Z>"));
  const std::vector<taste> want = {taste("\0\x44", 2), taste("\0\x3e", 2), "H", "D", "S"};
  EXPECT_EQ(opened, want);
  resetbrowserstate();
  // Q and Alt-F4 quit; Alt-F4 not while a program is set on it.
  EXPECT_TRUE(play(kViewBoards, "q"));
  EXPECT_TRUE(quit);
  quit = false;
  resetbrowserstate();
  EXPECT_TRUE(play(kViewBoards, "<Down><Enter><Alt-F4>"));
  EXPECT_TRUE(quit);
  quit = false;
  resetbrowserstate();
  fkeys[3][3].menue = "Ende";
  EXPECT_FALSE(play(kViewBoards, "<Alt-F4>"));
  EXPECT_FALSE(quit);
  resetbrowserstate();
  // Tab to the user list and back; the user list opens where it was left.
  EXPECT_FALSE(play(kViewBoards, "<Tab><Down><Down><Tab><Down><Tab>"));
  EXPECT_EQ(row(2).substr(0, 12), "  b-Write  T");
  EXPECT_EQ(cursorline(0), 3);
  EXPECT_EQ(line(1), "     otto@example.net");
}

TEST_F(Browser, QuickSearchKeys)
{
  std::string typed;
  fakeroutines().hotkeys_ = [](View& v) {
    if (v.t() == taste("/")) v.level().suchen = true;
  };
  fakeroutines().suchchar_ = [&](View&, char c) { typed += c; };
  // A blank ends the search and is consumed; Down after it moves.
  EXPECT_FALSE(play(kViewBoards, "/ab<x08>c<Space><Down>"));
  EXPECT_EQ(typed, "ab\x08" "c");
  EXPECT_EQ(cursorline(0), 2);
  typed.clear();
  resetbrowserstate();
  // Enter or a cursor key ends it and acts.
  EXPECT_FALSE(play(kViewBoards, "/x<Down>y"));
  EXPECT_EQ(typed, "x");
  EXPECT_EQ(cursorline(0), 2);
}

TEST_F(Browser, ReplyTreePositions)
{
  for (int n = 1; n <= 30; ++n) {
    char s[16];
    std::snprintf(s, sizeof s, "Talk %02d", n);
    bs.replytree.push_back(FixtureBase::msgrec(s));
  }
  std::vector<std::string> wrong;
  std::string current;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.dispmode() == kViewBoards && v.t() == taste("r")) {
      dbgo(mbase, bs.replytree[25]);
      v.selcall(kViewReplyTree);
    } else if (v.dispmode() == kViewReplyTree && v.t() == taste("c")) {
      v.gop();
      current = dbreadstrn(mbase, mb_betreff);
      const BrowserLevel& l = v.level();
      if (l.bezpos != l.p + l.komofs - 1 || bs.replytree[l.bezpos] != dbrecno(mbase))
        wrong.push_back(std::to_string(l.p) + "/" + std::to_string(l.komofs) + "/" + std::to_string(l.bezpos));
    }
  };
  // The current message opens five lines above the bottom.
  EXPECT_FALSE(play(kViewBoards, "rc"));
  EXPECT_EQ(cursorline(1), 15);
  EXPECT_EQ(current, "Talk 26");
  EXPECT_FALSE(play(kViewBoards, "rc<Down>c<PgDn>c<Up>c<PgUp>c<Home>c<End>c<Up><Up>c<Ctrl-Home><Up>c"));
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

TEST_F(Browser, TheListHeightStaysWithinTheLineArrays)
{
  setsize(80, 170);
  EXPECT_EQ(listheight(), kMaxListLines);
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><End>"));
  EXPECT_EQ(bs.actgl, kMaxListLines - 1);
  EXPECT_EQ(subject(31), "Cross");
}

TEST_F(Browser, FewerListLinesClampTheCursor)
{
  fakeroutines().hotkeys_ = [this](View& v) {
    if (v.t() == taste("k"))
      dunrik::lines(3);  // two more function-key lines
    else
      plainhotkeys(v);
  };
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Ctrl-End>k"));
  EXPECT_EQ(bs.actgl, 17);
  EXPECT_EQ(cursorline(1), 17);
}

TEST_F(Browser, ACommandsErrorEndsTheCommandOnly)
{
  fakeroutines().hotkeys_ = [](View& v) {
    if (v.t() == taste("x")) throw std::runtime_error("the command failed");
  };
  EXPECT_FALSE(play(kViewBoards, "<Down>x"));
  bool shown = false;
  for (int y = 1; y <= 25; ++y) shown |= row(y).find("the command failed") != std::string::npos;
  EXPECT_TRUE(shown);
  resetbrowserstate();
  // The box closes and the list goes on.
  EXPECT_FALSE(play(kViewBoards, "<Down>x<Enter><Down>"));
  EXPECT_EQ(cursorline(0), 3);
  EXPECT_FALSE(quit);
}

TEST_F(Browser, AFaultInAnInnerViewLeavesTheOuterViewIntact)
{
  bs.replytree = {FixtureBase::msgrec("Talk 01")};
  fakeroutines().bezbaum_ = [](const std::string&) { throw std::runtime_error("tree broken"); };
  int32_t mode = -2;
  DB table = nullptr;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.dispmode() == kViewBoards && v.t() == taste("r")) {
      dbgo(mbase, bs.replytree[0]);
      bs.xaufbau = true;
      v.selcall(kViewReplyTree);
    } else if (v.t() == taste("z")) {
      mode = aktdispmode;
      table = bs.dispdat;
    }
  };
  EXPECT_FALSE(play(kViewBoards, "<Down><Down>r<Enter>z"));
  EXPECT_EQ(mode, kViewBoards);
  EXPECT_EQ(table, bbase);
  EXPECT_EQ(line(2), " \xc2\xbb /DUNRIK/TALK");
  EXPECT_EQ(cursorline(0), 3);
}

TEST_F(Browser, EnterOnAMessageReadsIt)
{
  int reads = 0;
  fakeroutines().read_msg_ = [&](View& v) {
    EXPECT_TRUE(v.msgview());
    ++reads;
  };
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Enter><Enter><Esc>"));
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(browsercalls.empty()) << testing::PrintToString(browsercalls);
}

TEST_F(Browser, AMarkListOpensOnce)
{
  bs.markaktiv = true;
  aufbau = false;
  EXPECT_TRUE(play(kViewMarked, ""));
  EXPECT_TRUE(aufbau);
  EXPECT_TRUE(bs.markaktiv);
}

}  // namespace
}  // namespace dunrik::test
