// Opening message views: where the cursor moves on after a board or a
// user, the keys that keep it, the sender's messages, the date limit of a
// hold time; and the main window's idle cycle on the fake clock.
#include <algorithm>
#include <map>

#include "app/startup.h"
#include "base/appservices.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "commands_fixture.h"
#include "msgbase/viewstate.h"
#include "ui/keyloop.h"
#include "ui/windows.h"
#include "../base/basefakes.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

class MsgWindow : public Commands {
 protected:
  // The text of the list line under the cursor.
  std::string cursorboard() { return line(cursorline(0)); }
};

TEST_F(MsgWindow, MovingOnAfterABoard)
{
  struct Case {
    int readmode;
    bool brettall;
    bool brettweiter;
    bool modifier;  // Ctrl or Shift held when leaving
    std::string keys;
    std::string board;  // under the cursor afterwards
  };
  // Lines: 1 "$/T=", 2 TALK, 3 SIZES, 4 "$/T-", 5 RFC, 6 FIDO, 7 READ,
  // 8 the private-mail board, 9 MAJA.
  const Case cases[] = {
      {0, false, true, false, "<Down><Enter><Esc>", "/DUNRIK/SIZES"},
      {0, false, true, false, "<Down><Down><Enter><Esc>", "/NET/RFC"},  // past the separator
      {0, false, true, false, "<Down><Enter><Shift-Tab>", "/DUNRIK/TALK"},
      {0, false, true, true, "<Down><Enter><Esc>", "/DUNRIK/TALK"},
      {0, false, true, false, "<End><Enter><Esc>", "/MAJA"},  // nothing below
      // Read mode 1: the next board with unread messages.
      {1, true, true, false, "<Down><Enter><Esc>", "/DUNRIK/SIZES"},
      {1, true, true, false, "<Down><Down><Down><Down><Down><Enter><Esc>", "/point/dunrik.test"},
      {1, true, false, false, "<Down><Down><Down><Down><Down><Enter><Esc>", "/NET/READ"},
      {1, true, true, true, "<Down><Down><Down><Down><Down><Enter><Esc>", "/NET/FIDO"},
      {1, true, true, false, "<End><Up><Enter><Esc>", "/MAJA"},  // none left: the list's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " mode " + std::to_string(c.readmode) + (c.brettweiter ? " weiter" : "") +
                 (c.modifier ? " held" : ""));
    again();
    readmode = c.readmode;
    bs.brettall = c.brettall;
    bs.brettweiter = c.brettweiter;
    fakeroutines().leavemodifier_ = [&c] { return c.modifier; };
    EXPECT_FALSE(play(kViewBoards, c.keys));
    const std::string got = cursorboard();
    EXPECT_NE(got.find(c.board), std::string::npos) << got;
  }
}

TEST_F(MsgWindow, ABoardReadToTheEndLeavesReadModeOne)
{
  // Reading marks the message read; the board then no longer shows and
  // the next one takes its line.
  fakeroutines().read_msg_ = [](View&) {
    dbwritenint(mbase, mb_gelesen, 1);
    dbflush(mbase);
    bs.u_read = true;
  };
  readmode = 1;
  bs.brettweiter = true;
  EXPECT_FALSE(play(kViewBoards, "<Home>"));
  int fido = 0;
  for (int n = 1; n <= 9 && !fido; ++n)
    if (line(n).find("/NET/FIDO") != std::string::npos) fido = n;
  ASSERT_NE(fido, 0);
  std::string keys;
  for (int n = 1; n < fido; ++n) keys += "<Down>";
  again();
  readmode = 1;
  bs.brettweiter = true;
  EXPECT_FALSE(play(kViewBoards, keys + "<Enter><Enter><Esc>"));
  EXPECT_EQ(cursorline(0), fido);
  EXPECT_NE(cursorboard().find("/point/dunrik.test"), std::string::npos) << cursorboard();
  dbgo(bbase, FixtureBase::boardrec("A/NET/FIDO"));
  EXPECT_EQ(dbreadintn(bbase, bb_flags) & 2, 0);
}

TEST_F(MsgWindow, MovingOnScrollsTheList)
{
  setsize(80, 10);  // five list lines
  EXPECT_FALSE(play(kViewBoards, "<Down><Down><Down><Down><Enter><Esc>"));
  EXPECT_EQ(cursorline(0), 1);
  EXPECT_NE(line(1).find("/NET/FIDO"), std::string::npos);
}

TEST_F(MsgWindow, MovingOnAfterAUser)
{
  struct Case {
    bool userweiter;
    std::string keys;
    int cursor;
  };
  const Case cases[] = {
      {true, "<Tab><Enter><Esc>", 3},  // past the address-book separator
      {false, "<Tab><Enter><Esc>", 1},
      {true, "<Tab><Enter><Shift-Tab>", 1},
      {true, "<Tab><End><Enter><Esc>", 4},  // the last user: the list's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    bs.userweiter = c.userweiter;
    EXPECT_FALSE(play(kViewBoards, c.keys));
    EXPECT_EQ(cursorline(0), c.cursor);
  }
}

// A user's messages left: no board's unread mark changes, also not the
// one of the board whose internal number is the user's.
TEST_F(MsgWindow, LeavingAUsersMessagesLeavesTheBoardsMarks)
{
  auto flags = [] {
    std::map<int32_t, int32_t> r;  // record: its unread mark
    for (dbgotop(bbase); !dbeof(bbase); dbnext(bbase)) r[dbrecno(bbase)] = dbreadintn(bbase, bb_flags) & 2;
    return r;
  };
  const std::map<int32_t, int32_t> before = flags();
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& f) { return f.second == 2; }));
  for (const char* keys : {"<Tab><Enter><Esc>", "<Tab><Down><Enter><Esc>", "<Tab><Down><Down><Enter><Esc>",
                           "<Tab><End><Enter><Esc>"}) {
    SCOPED_TRACE(keys);
    again();
    bs.userweiter = false;
    EXPECT_FALSE(play(kViewBoards, keys));
    EXPECT_EQ(flags(), before);
  }
}

TEST_F(MsgWindow, TheSendersMessages)
{
  std::vector<std::string> specs;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() == taste("z"))
      specs.push_back(bs.dispspec);
    else
      plainhotkeys(v);
  };
  // A sender with a user entry: maja's messages, then back.
  EXPECT_FALSE(play(kViewBoards, "<End><Up><Enter>uz<Esc>z"));
  EXPECT_EQ(specs, (std::vector<std::string>{"Umaja@example.org", "1/point/dunrik.test"}));
  // A sender without one.
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>u"));
  EXPECT_TRUE(onscreen("The sender is not in the user list."));
  // Not from a user's own messages.
  again();
  EXPECT_FALSE(play(kViewBoards, "<Tab><Down><Down><Down><Enter>u"));
  EXPECT_TRUE(onscreen("Not possible in this board."));
}

TEST_F(MsgWindow, DateLimitOfAHoldTime)
{
  struct Case {
    std::time_t now;
    int32_t days;
    const char* limit;  // yymmddhhmm, "" none
  };
  const std::time_t dec10 = 1796904000;   // 10 December 2026, 12:00 UTC
  const std::time_t mar2 = 1803988800;    // 2 March 2027
  const std::time_t mar2leap = 1835611200;  // 2 March 2028
  const Case cases[] = {
      {dec10, 0, ""},
      {dec10, 1, "2612100000"},
      {dec10, 10, "2612010000"},
      {dec10, 11, "2611300000"},
      {dec10, 344, "2601010000"},
      {dec10, 345, "2512310000"},
      {mar2, 5, "2702260000"},
      {mar2leap, 4, "2802270000"},  // February counts 28 days in a leap year too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.days));
    setwallclock([&c] { return c.now; });
    EXPECT_EQ(gethdat(c.days), *c.limit ? ixdat(c.limit) : 0);
  }
  // A board with hold time 1 marks what came before today as expired.
  setwallclock([] { return dec10; });
  dbgo(bbase, FixtureBase::boardrec("A/DUNRIK/TALK"));
  dbwritenint(bbase, bb_haltezeit, 1);
  dbflush(bbase);
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>"));
  EXPECT_EQ(line(1, 1).substr(0, 5), "  \xe2\x88\x99");
}

TEST_F(MsgWindow, TheMainWindowsStart)
{
  struct Case {
    int32_t mode;
    bool aa[3];
  };
  const Case cases[] = {{3, {true, true, false}}, {0, {false, true, true}}};
  for (const Case& c : cases) {
    again();
    defreadmode = c.mode;
    aamsg = c.aa[0], aabrett = c.aa[1], aauser = c.aa[2];
    bs.ubpos = 5;
    bs.userdispmode = 2;
    multi3 = [] { pushkey(taste("q")); };
    mainwindow();
    multi3 = nullptr;
    EXPECT_EQ(readmode, c.mode);
    // Read mode 3 counts from today 00:00.
    if (c.mode == 3) {
      EXPECT_EQ(readdate, ixdat("2612100000"));
    }
    EXPECT_EQ(bs.nachweiter, c.aa[0]);
    EXPECT_EQ(bs.brettweiter, c.aa[1]);
    EXPECT_EQ(bs.userweiter, c.aa[2]);
    EXPECT_EQ(bs.ubpos, 0);
    EXPECT_EQ(bs.userdispmode, 1);
  }
}

// A change of the terminal's size while the board list waits types
// nothing (a key queued for the list would reach whatever reads keys
// next: the editor, a password box), and the list is laid out at once for
// the new size.
TEST_F(MsgWindow, AChangeOfSizeTypesNothingAndTheListFollows)
{
  again();
  // The frame's part of a change, in short: the screen's size and the
  // list area.
  screenresizehook = [](int cols, int rows) {
    wrelayout([&](const std::vector<std::uint8_t>&, int, int) {
      screenwidth = cols;
      screenlines = rows;
      syssetscreensize(rows, cols);
      dunrik::lines(1);
    });
  };
  int step = 0;
  bool typed = true;
  int height = 0;
  multi3 = [&] {
    if (keypressed()) return;
    if (step == 0) {
      screen.setdisplaysize(100, 30);
      typed = keypressed();
    } else if (step == 1) {
      height = bs.actgl;
      pushkey(taste("q"));
    }
    ++step;
  };
  mainwindow();
  multi3 = nullptr;
  EXPECT_FALSE(typed) << "a change of size queued a key";
  EXPECT_EQ(height, 25) << "the list is not as high as the new size allows";
}

TEST_F(MsgWindow, IdleCycleClosesAndChecksTheDropDirectory)
{
  struct Case {
    std::vector<double> keys;         // seconds at which a key comes
    double closed;                    // first closing after start
  };
  const Case cases[] = {{{}, 3}, {{2}, 5}, {{1, 2.5}, 5.5}};
  for (const Case& c : cases) {
    again();
    std::vector<double> closes, checks;
    std::vector<bool> closedafter;  // the state at the first idle step after each check
    startsteps.autoexec = [&](bool batch) {
      EXPECT_FALSE(batch);
      EXPECT_FALSE(mbase->tempclosed);  // open while the directory is processed
      checks.push_back(elapsed());
    };
    const double start = elapsed();
    bool wasclosed = false;
    std::size_t nextkey = 0;
    multi3 = [&] {
      const double t = elapsed() - start;
      if (mbase->tempclosed && !wasclosed) closes.push_back(t);
      if (closedafter.size() < checks.size()) closedafter.push_back(mbase->tempclosed);
      wasclosed = mbase->tempclosed;
      if (nextkey < c.keys.size() && t >= c.keys[nextkey]) {
        ++nextkey;
        pushkey(keydown);
      } else if (t >= 700 && !keypressed())
        pushkey(taste("q"));
    };
    mainwindow();
    multi3 = nullptr;
    ASSERT_FALSE(closes.empty());
    EXPECT_NEAR(closes[0], c.closed, 1.01);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_NEAR(checks[0] - start, c.closed + 30, 1.01);
    EXPECT_NEAR(checks[1] - checks[0], 300, 1.01);
    EXPECT_NEAR(checks[2] - checks[1], 300, 1.01);
    // Closed again after each check.
    EXPECT_EQ(closedafter, (std::vector<bool>{true, true, true}));
  }
}

}  // namespace
}  // namespace dunrik::test
