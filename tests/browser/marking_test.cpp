// Marking and its limits, hold flags, the quick search, the separator
// search, switching the user lists, opening message views and moving on,
// and the main window's idle cycle on the fake clock.
#include "app/startup.h"
#include "base/appservices.h"
#include "base/strings.h"
#include "msgbase/boards.h"
#include "commands_fixture.h"
#include "msgbase/viewstate.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

class Marking : public Commands {
 protected:
  // Fills a mark list with n records the base does not have.
  static void fillmarks(int n)
  {
    for (int i = 0; i < n; ++i) marked.push_back({1000000 - i, 0, 0});
  }
  static void fillbmarks(int n)
  {
    for (int i = 0; i < n; ++i) bmarked.push_back(1000000 - i);
  }
  // The quick search's text and the top line after each search step.
  struct Step {
    std::string text;
    int32_t top;
  };
  std::vector<Step> steps;
  void recordsearch()
  {
    fakeroutines().suchchar_ = [this](View& v, char c) {
      dunrik::suchchar(v, c);
      steps.push_back({v.level().suchst, bs.disprec[1]});
    };
  }
  static int32_t user(const std::string& name)
  {
    dbseek(ubase, 1, upper437(name));
    return dbfound() ? dbrecno(ubase) : 0;
  }
};

TEST_F(Marking, MarksToggleMoveDownAndStopAtTheirLimits)
{
  struct Case {
    std::string keys;
    int premarked;      // messages or boards marked before
    bool boards;
    std::size_t count;  // marks afterwards
    int cursor;
    std::string box;    // a refusal's text
  };
  const Case cases[] = {
      {"<Down><Enter><Space>", 0, false, 1, 2, ""},
      {"<Down><Enter><Space><Up><Space>", 0, false, 0, 2, ""},  // unmarking moves down too
      {"<Down><Enter><Space>", maxmark - 1, false, maxmark, 2, ""},
      {"<Down><Enter><Space>", maxmark, false, maxmark, 2, "No more than 20000 messages can be marked."},
      {"<Down><Space>", 0, true, 1, 3, ""},
      {"<Down><Space>", maxbmark - 1, true, maxbmark, 3, ""},
      {"<Down><Space>", maxbmark, true, maxbmark, 3, "No more than 1000 boards or users can be marked."},
      {"<Space>", 0, true, 0, 2, ""},  // a separator line: down only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " " + std::to_string(c.premarked));
    again();
    c.boards ? fillbmarks(c.premarked) : fillmarks(c.premarked);
    EXPECT_FALSE(play(kViewBoards, c.keys));
    if (!c.box.empty()) {
      EXPECT_TRUE(onscreen(c.box));
      EXPECT_FALSE(play(kViewBoards, c.keys + "<Enter>"));  // the box closes, the cursor moves on
    }
    EXPECT_EQ(c.boards ? bmarked.size() : marked.size(), c.count);
    EXPECT_EQ(cursorline(c.boards ? 0 : 1), c.cursor);
  }
  // The mark shows in the line.
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Space>"));
  EXPECT_EQ(line(2).substr(0, 3), "\xe2\x96\xa0");
}

TEST_F(Marking, AGroupMarksUpToTheLimit)
{
  dbgo(bbase, FixtureBase::boardrec("A/DUNRIK/TALK"));
  const int32_t g = dbreadintn(bbase, bb_gruppe);
  int ingroup = 0;
  for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1)) ingroup += dbreadintn(bbase, bb_gruppe) == g;
  ASSERT_GE(ingroup, 3);
  EXPECT_FALSE(play(kViewBoards, "<Down><x07>"));
  EXPECT_EQ(bmarked.size(), static_cast<std::size_t>(ingroup));
  EXPECT_FALSE(onscreen("No more than"));
  // Near the limit: the walk stops at 1000 and says so.
  again();
  fillbmarks(maxbmark - 2);
  EXPECT_FALSE(play(kViewBoards, "<Down><x07>"));
  EXPECT_EQ(bmarked.size(), static_cast<std::size_t>(maxbmark));
  EXPECT_TRUE(onscreen("No more than 1000 boards or users can be marked."));
  // Ctrl-E clears the marks.
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><x07><x05>"));
  EXPECT_TRUE(bmarked.empty());
}

TEST_F(Marking, HoldFlagsToggleAndMoveDown)
{
  struct Case {
    std::string keys;
    std::string subject;
    int32_t flag;
  };
  const Case cases[] = {
      {"h", "Talk 01", 1},      {"l", "Talk 01", 2},        {"<Ins>", "Talk 01", 1},
      {"<Down>h", "Talk 02", 0},  // kept already: cleared
      {"<Down><Down><Del>", "Talk 03", 0},
      {"hh", "Talk 02", 0},     // the second key acts on the next line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    FixtureBase::setmsgfield("Talk 01", mb_halteflags, 0);
    FixtureBase::setmsgfield("Talk 02", mb_halteflags, 1);
    FixtureBase::setmsgfield("Talk 03", mb_halteflags, 2);
    EXPECT_FALSE(play(kViewBoards, "<Down><Enter>" + c.keys));
    dbgo(mbase, FixtureBase::msgrec(c.subject));
    EXPECT_EQ(dbreadintn(mbase, mb_halteflags), c.flag);
  }
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>hh"));
  EXPECT_EQ(cursorline(1), 3);
  // On the last line the message there becomes the top line, the cursor
  // stands on line 2.
  std::string down;
  for (int i = 1; i < 19; ++i) down += "<Down>";
  for (const char* key : {"h", "l"}) {
    SCOPED_TRACE(key);
    again();
    ASSERT_FALSE(play(kViewBoards, "<Down><Enter>" + down));
    ASSERT_EQ(cursorline(1), 19);
    ASSERT_NE(line(19, 1).find("Talk 19"), std::string::npos) << line(19, 1);
    again();
    EXPECT_FALSE(play(kViewBoards, std::string("<Down><Enter>") + down + key));
    EXPECT_NE(line(1, 1).find("Talk 19"), std::string::npos) << line(1, 1);
    EXPECT_NE(line(2, 1).find("Talk 20"), std::string::npos) << line(2, 1);
    EXPECT_EQ(cursorline(1), 2);
  }
}

TEST_F(Marking, UnmarkingInTheMarkList)
{
  // The only mark: the list is empty afterwards.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Space><Esc>"));
  EXPECT_EQ(marked.size(), 1u);
  fakeroutines().hotkeys_ = [this](View& v) {
    if (v.t() == taste("m")) return v.selcall(kViewMarked);
    plainhotkeys(v);
  };
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Space><Esc>m<Space>"));
  EXPECT_TRUE(marked.empty());
  EXPECT_TRUE(onscreen("No messages."));
  // Three marks: the second one goes, the list keeps the others.
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Space><Space><Space><Esc>m<Down><Space>"));
  EXPECT_EQ(marked.size(), 2u);
}

TEST_F(Marking, QuickSearchInTheBoardList)
{
  recordsearch();
  const int32_t fido = FixtureBase::boardrec("A/NET/FIDO"), sizes = FixtureBase::boardrec("A/DUNRIK/SIZES"),
                maja = FixtureBase::boardrec("1/MAJA");
  // Boards of the other kinds, past every public board by name.
  const auto addboard = [](const std::string& name) {
    addnewbrett(name, "", "", 0, 0, 0);
    return FixtureBase::boardrec(upper437(name));
  };
  const int32_t user = addboard("1/user/example.org"), program = addboard("$/ZZ-PROGRAM");
  addboard("$/T1");
  struct Case {
    std::string keys;
    std::vector<Step> want;
    int beeps;
  };
  const Case cases[] = {
      {"/n", {{"/N", fido}}, 0},
      {"/nE", {{"/N", fido}, {"/NE", fido}}, 0},
      {"/d/", {{"/D", sizes}, {"/DUNRIK/", sizes}}, 0},  // "/" completes to the next level
      {"/m", {{"/M", maja}}, 0},                          // a private-mail board
      {"/dx", {{"/D", sizes}, {"/D", sizes}}, 1},         // no match: the text stays
      {"/q", {{"/", 0}}, 1},                              // no board of any kind: the text stays
      {"/u", {{"/U", user}}, 0},     // a private-mail board behind every public one
      {"/u/", {{"/U", user}, {"/user/", user}}, 0},  // completed as the name is written
      {"/zz", {{"/Z", program}, {"/ZZ", program}}, 0},  // the program's own board
      {"/t", {{"/", 0}}, 1},                              // a separator line is no board
      {"/<x08>", {{"/", 0}}, 1},                          // "/" cannot be shortened
      {"/n<x08>", {{"/N", fido}, {"/", sizes}}, 0},
      {"/long/" + std::string(25, 'x'), {}, 0},           // see below
  };
  addnewbrett("A/LONG/" + std::string(40, 'X'), "", "", 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    steps.clear();
    EXPECT_FALSE(play(kViewBoards, c.keys));
    if (c.keys.size() > 20) {
      // The 31st character beeps and changes nothing.
      ASSERT_EQ(steps.size(), 30u);
      EXPECT_EQ(steps[28].text, "/LONG/" + std::string(24, 'X'));
      EXPECT_EQ(steps[29].text, steps[28].text);
      EXPECT_EQ(beeps, 1);
      continue;
    }
    ASSERT_EQ(steps.size(), c.want.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].text, c.want[i].text) << i;
      if (c.want[i].top) {
        EXPECT_EQ(steps[i].top, c.want[i].top) << i;
      }
    }
    EXPECT_EQ(beeps, c.beeps);
  }
  // A match stands on the top line under the cursor.
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Down>/nf"));
  EXPECT_EQ(line(1), " \xc2\xbb /NET/FIDO");
  EXPECT_EQ(cursorline(0), 1);
}

TEST_F(Marking, QuickSearchInTheUserLists)
{
  recordsearch();
  const int32_t maja = user("maja@example.org"), otto = user("otto@example.net");
  struct Case {
    uint8_t adrbtop;
    std::string keys;
    std::string text;
    int32_t top;
    int beeps;
  };
  const Case cases[] = {
      {0, "<Tab>/m", "M", maja, 0},
      {0, "<Tab>/ot", "OT", otto, 0},
      {0, "<Tab>a/o", "O", otto, 0},
      {0, "<Tab>/n", "", 0, 1},  // no user begins with it
      {0, "<Tab>/z", "", 0, 0},  // past the table's end: nothing happens
      {0, "<Tab>/<x08>", "", 0, 1},
      {1, "<Tab>/o", "", 0, 1},  // otto is outside the shown groups
      {1, "<Tab>a/o", "O", otto, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " " + std::to_string(c.adrbtop));
    again();
    bs.adrbtop = c.adrbtop;
    steps.clear();
    EXPECT_FALSE(play(kViewBoards, c.keys));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().text, c.text);
    if (c.top) {
      EXPECT_EQ(steps.back().top, c.top);
    }
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST_F(Marking, SeparatorSearch)
{
  // From the top: the next separator line becomes the top line.
  EXPECT_FALSE(play(kViewBoards, "<x19>"));
  const std::string top = line(1), next = line(2);
  EXPECT_NE(top.find("Netze"), std::string::npos);
  EXPECT_EQ(beeps, 0);
  // None further: a beep, and the list stays as it is.
  again();
  EXPECT_FALSE(play(kViewBoards, "<x19><x19>"));
  EXPECT_EQ(line(1), top);
  EXPECT_EQ(line(2), next);
  EXPECT_EQ(beeps, 1);
}

TEST_F(Marking, SwitchingTheUserLists)
{
  std::vector<int> views;
  std::vector<int32_t> tops;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() == taste("z")) {
      views.push_back(v.dispmode());
      tops.push_back(bs.disprec[1]);
    } else
      plainhotkeys(v);
  };
  // The list left is the one Tab opens next.
  EXPECT_FALSE(play(kViewBoards, "<Tab>z<Tab><Tab>az<Tab><Tab>z<Tab><Tab>az<Tab><Tab>z"));
  EXPECT_EQ(views, (std::vector<int>{kViewUsersBook, kViewUsersByName, kViewUsersByName, kViewUsersBook,
                                     kViewUsersBook}));
  EXPECT_EQ(bs.userdispmode, 1);
  // Where the switched list starts. By name: the distribution list first;
  // in the book (groups from 1): the separator first.
  const int32_t maja = user("maja@example.org"), otto = user("otto@example.net");
  const int32_t freunde = user("\x04[Freunde]@V");
  dbseek(ubase, 2, "\x01");
  const int32_t bookfirst = dbrecno(ubase);
  struct Case {
    uint8_t adrbtop;
    std::string keys;
    int32_t top;
  };
  const Case cases[] = {
      {0, "<Tab>az", freunde},              // above the top line a user outside the book: from the start
      {1, "<Tab>az", freunde},
      {0, "<Tab>/m<Space>az", maja},        // above it one of the book: the top user stays
      {0, "<Tab>a/m<Space>az", maja},       // found in the book by name
      {1, "<Tab>a/o<Space>az", bookfirst},  // not in the book: from the start
      {0, "<Tab>a/o<Space>az", otto},       // ... which shows users outside it too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " " + std::to_string(c.adrbtop));
    again();
    bs.adrbtop = c.adrbtop;
    tops.clear();
    EXPECT_FALSE(play(kViewBoards, c.keys));
    EXPECT_EQ(tops, std::vector<int32_t>{c.top});
  }
}

class EmptyMarking : public Marking {
 protected:
  bool filled() const override { return false; }
};

TEST_F(EmptyMarking, SwitchingAnEmptyUserList)
{
  std::vector<int> views;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() == taste("z"))
      views.push_back(v.dispmode() * 100 + (bs.disprec[1] != 0));
    else
      plainhotkeys(v);
  };
  EXPECT_FALSE(play(kViewBoards, "<Tab>zaz"));
  EXPECT_EQ(views, (std::vector<int>{kViewUsersBook * 100, kViewUsersByName * 100}));
  EXPECT_TRUE(onscreen("There are no users."));
}

}  // namespace
}  // namespace dunrik::test
