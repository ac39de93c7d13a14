/*
 * Checks how boards get their place in an order kept as Index numbers, how board list lines become
 * table rows, and how a reply's data is drawn from a stored message. The fixture writes rows with
 * chosen Index values, calls the placement or renumbering code on the global board table, then
 * reads the table back as a map of name to Index. Hooks record the message boxes and progress text
 * on the way. The functions under test work on the current row and the active index, so the
 * position set just before a call is part of its input.
 */
#include "upcallfakes.h"
#include "msgbase/boards.h"

#include <map>
#include <tuple>

#include "base/resource.h"
#include "dwlib/stream.h"
#include "msgbase/addresses.h"
#include "msgbase/viewstate.h"
#include "msgbase_testutil.h"
#include "platform/dosfile.h"

namespace dunrik {
namespace {

class Boards : public MsgbaseTest {
 protected:
  // Turns only the letters a to z into capitals. Seeks through index 1 use such capital keys,
  // while the stored board name keeps its own spelling.
  static std::string up(std::string k)
  {
    for (char& ch : k)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return k;
  }
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    // The box corner handed back here, x = 10 and y = 5, is what later screen positions are worked
    // out from: the percentage column in AlphaIndexIgnoresCase starts from this 10.
    uihooks.msgbox.install([this](int w, int h, const std::string&, int& x, int& y) {
      boxes.emplace_back(w, h);
      x = 10;
      y = 5;
    });
    uihooks.closebox.install([this] { ++closed; });
    fakeprogress().progresswrt = [this](int x, int y, const std::string& s) { writes.push_back({x, y, s}); };
  }
  void TearDown() override
  {
    MsgbaseTest::TearDown();
  }

  // A board with a given place in the order; its record number.
  int32_t board(const std::string& name, int32_t index)
  {
    // addnewbrett leaves the new row current, so the Index written next goes into that row. No
    // placement code runs, which lets a test build gaps, ties to 0 or an order that differs from
    // the names.
    addnewbrett(name, "", "BOX", 14, 0, 0);
    dbwritenint(bbase, bb_index, index);
    dbflush(bbase);
    return dbrecno(bbase);
  }
  // Board name -> Index, for every row.
  std::map<std::string, int32_t> order()
  {
    std::map<std::string, int32_t> m;
    // The active index is saved and put back, but the current row is not: the walk ends past the
    // last row. A test that checks dbrecno must do so before it calls order().
    const uint16_t ix = dbgetindex(bbase);
    // Index 0 walks the table without a sort key, so the walk does not depend on the Index values
    // being tested.
    dbsetindex(bbase, 0);
    // Rows that share a name would share one map entry, so the map's size counts names and not
    // rows.
    for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1))
      m[dbreadnstr(bbase, bb_brettname)] = dbreadintn(bbase, bb_index);
    dbsetindex(bbase, ix);
    return m;
  }
  // Runs makebrett on a new board and returns the Index it got.
  int32_t place(const std::string& name)
  {
    int32_t n = 0;
    // n is raised by makebrett for a board it creates. The name is given without the leading A
    // that makebrett puts in front, hence the "A" + name in the lookup; at() throws if the row is
    // absent.
    makebrett(name, n, "BOX", 2, false);
    EXPECT_EQ(n, 1) << name;
    return order().at("A" + name);
  }
  struct Write {
    int x, y;
    std::string s;
  };
  // Width and height of the boxes opened, in call order; closed counts the matching closes.
  std::vector<std::pair<int, int>> boxes;
  std::vector<Write> writes;
  int closed = 0;
};

TEST_F(Boards, MakebrettReadsBoardListLines)
{
  // Values picked to be recognisable: a newly created board must take its group and its holding
  // time from these two globals.
  netzgruppe = 7;
  stdhaltezeit = 30;
  struct Case {
    const char* line;
    uint8_t netztyp;
    const char* code;     // nullptr: nothing created or changed
    const char* comment;  // the board's comment afterwards
    int created;
  };
  // The rows run in order on one table and build on each other. Row 1 creates the board, row 2
  // finds it, row 3 replaces its comment, and the word "No" in row 4 leaves "Neuer Kommentar"
  // standing. The name ends at the first blank or tab, so in "/news/blank first\tthen tab" the
  // later tab stays in the comment. A comment is cut after 30 characters, which drops EXTRA.
  const Case cases[] = {
      {"* /de/comp/misc   Allerlei Rechner", 2, "A/de/comp/misc", "Allerlei Rechner", 1},
      {"* /de/comp/misc   Allerlei Rechner", 2, "A/de/comp/misc", "Allerlei Rechner", 0},
      {"de/comp/misc Neuer Kommentar", 2, "A/de/comp/misc", "Neuer Kommentar", 0},
      {"/de/comp/misc No", 2, "A/de/comp/misc", "Neuer Kommentar", 0},
      {"/de/comp/misc", 2, "A/de/comp/misc", "Neuer Kommentar", 0},
      {"q", 2, "A/q", "", 1},
      {"", 2, nullptr, "", 0},
      {"   ", 2, nullptr, "", 0},
      {"/news/tab\twith a tab", 40, "A/news/tab", "with a tab", 1},
      {"/news/blank first\tthen tab", 40, "A/news/blank", "first\tthen tab", 1},
      {"/x/no No", 2, "A/x/no", "", 1},
      {"/y/long 123456789012345678901234567890EXTRA", 2, "A/y/long", "123456789012345678901234567890", 1},
  };
  for (const Case& c : cases) {
    int32_t n = 0;
    const size_t before = order().size();
    makebrett(c.line, n, "BOX", c.netztyp, false);
    EXPECT_EQ(n, c.created) << c.line;
    // With no board name to seek, an unchanged number of names shows that a blank line added
    // nothing.
    if (!c.code) {
      EXPECT_EQ(order().size(), before) << c.line;
      continue;
    }
    dbseek(bbase, 1, up(c.code));
    ASSERT_TRUE(dbfound()) << c.line;
    EXPECT_EQ(dbreadnstr(bbase, bb_brettname), c.code);
    EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), c.comment) << c.line;
    // Box, holding time, group and flags are checked just for new rows; a repeated line is
    // expected to touch no more than the comment.
    if (c.created) {
      EXPECT_EQ(dbreadnstr(bbase, bb_pollbox), "BOX");
      EXPECT_EQ(dbreadintn(bbase, bb_haltezeit), 30);
      EXPECT_EQ(dbreadintn(bbase, bb_gruppe), 7);
      EXPECT_EQ(dbreadintn(bbase, bb_flags), c.netztyp == 40 ? 16 : 0) << c.line;
    }
  }
}

TEST_F(Boards, MakebrettFlagsPerNetTypeAndCommentSetting)
{
  // With this switch off the text after the name is still split off, so the board is found as
  // A/net/40 and not with the words attached, but the comment field stays empty.
  brettkomm = false;
  // Net types 40 and up in this list give flag 16, the lower ones 0.
  const std::pair<uint8_t, int> nets[] = {{0, 0}, {2, 0}, {30, 0}, {40, 16}, {41, 16}, {50, 16}, {51, 16}, {52, 16}};
  for (const auto& [nt, flags] : nets) {
    int32_t n = 0;
    const std::string name = "/net/" + std::to_string(nt);
    makebrett(name + " ein Kommentar", n, "BOX", nt, false);
    dbseek(bbase, 1, up("A" + name));
    ASSERT_TRUE(dbfound());
    EXPECT_EQ(dbreadintn(bbase, bb_flags), flags) << int(nt);
    EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "");
  }
}

TEST_F(Boards, LongNameIsCreatedOnce)
{
  // 121 characters, 122 with the leading A. The second call must find the row of the first however
  // the name is stored.
  const std::string name = "/" + std::string(120, 'n');
  int32_t n = 0;
  // n runs on over both calls, so a final 1 means the second call created nothing.
  makebrett(name, n, "BOX", 2, false);
  makebrett(name, n, "BOX", 2, false);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(order().size(), 1u);
}

TEST_F(Boards, PlacementBetweenNeighbours)
{
  // The calls depend on each other. Outside the present range a board gets a distance of 100,
  // inside it the middle: (10000 + 10100) / 2 = 10050.
  EXPECT_EQ(place("/m"), 10000);  // first board of an empty table
  EXPECT_EQ(place("/z"), 10100);  // last by name after 10000
  EXPECT_EQ(place("/p"), 10050);  // between 10000 and 10100
  EXPECT_EQ(place("/a"), 9900);   // first by name: before the first in the order
  EXPECT_TRUE(boxes.empty());     // no renumbering was needed
}

TEST_F(Boards, NoRoomRenumbersFirst)
{
  // No whole number lies between 10000 and 10001. Renumbering first spreads the two to 10000 and
  // 10100, and only then does the middle, 10050, become free.
  board("A/a", 10000);
  board("A/c", 10001);
  EXPECT_EQ(place("/b"), 10050);
  EXPECT_EQ(order(), (std::map<std::string, int32_t>{{"A/a", 10000}, {"A/b", 10050}, {"A/c", 10100}}));
  // The renumbering shows one progress box and closes it again, and it leaves aufbau set.
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(aufbau);
}

TEST_F(Boards, PlacementFollowsTheOrderNotTheNames)
{
  // The user moved /x to the front of the order.
  board("A/x", 5000);
  board("A/b", 10000);
  board("A/d", 10100);
  EXPECT_EQ(place("/c"), 10050);  // before /d, after what precedes /d in the order
  // By name /y comes last, yet it does not go to the end at 10200. It follows its neighbour by
  // name, /x at 5000, and the next in the order is /b at 10000, which gives 7500.
  EXPECT_EQ(place("/y"), 7500);   // after /x, before what follows /x
}

TEST_F(Boards, NextBoardWithoutPlaceEndsTheSearch)
{
  // A board without a place (Index 0) follows the new one by name: no
  // renumbering can make room before it, so the new board goes last.
  board("A/b", 10000);
  board("A/x", 0);
  EXPECT_EQ(place("/w"), 10100);
  EXPECT_EQ(order().at("A/x"), 0);
}

TEST_F(Boards, PlacementKeepsCurrentRowAndIndex)
{
  board("A/a", 10000);
  const int32_t rec = board("A/c", 10100);
  // An index other than the one by name is made active, so that a placement which forgets to
  // restore it is noticed.
  dbsetindex(bbase, 2);
  addnewbrett("A/b", "", "BOX", 14, 0, 0);
  const int32_t fresh = dbrecno(bbase);
  // Takes no argument: it places the current row, here the one addnewbrett has just made, between
  // 10000 and 10100.
  setbrettindex();
  EXPECT_EQ(dbgetindex(bbase), 2);
  EXPECT_EQ(dbrecno(bbase), fresh);
  EXPECT_EQ(dbreadintn(bbase, bb_index), 10050);
  EXPECT_NE(rec, fresh);
}

TEST_F(Boards, EndOfTheOrder)
{
  addnewbrett("A/first", "", "BOX", 14, 0, 0);
  setbrettindexende();
  dbflush(bbase);
  EXPECT_EQ(order().at("A/first"), 10000);
  // The highest Index is written before a lower one, so the end of the order is not simply the row
  // added last. The new board gets 20000 + 100.
  board("A/b", 20000);
  board("A/a", 15000);
  addnewbrett("A/c", "", "BOX", 14, 0, 0);
  setbrettindexende();
  dbflush(bbase);
  EXPECT_EQ(order().at("A/c"), 20100);

  // makebrett appends at the end only with both switches on.
  int32_t n = 0;
  makebrett("/0", n, "BOX", 2, true);
  // By name /0 comes before /a at 15000, and the row ahead of that in the order is 10000, so it
  // gets 12500. The next call, /00, falls between 12500 and 15000 and gets 13750.
  EXPECT_EQ(order().at("A/0"), 12500);
  newbrettende = true;
  makebrett("/00", n, "BOX", 2, false);
  EXPECT_EQ(order().at("A/00"), 13750);
  makebrett("/000", n, "BOX", 2, true);
  EXPECT_EQ(order().at("A/000"), 20200);
}

TEST_F(Boards, AlphaIndexIgnoresCase)
{
  // Capitals sort before small letters in plain byte order, which would put xB and xC ahead of xa.
  // The starting Index values contradict the expected result as well, so they cannot produce it by
  // chance.
  board("A/xB", 5);
  board("A/xa", 900);
  board("A/xC", 7);
  const int32_t rec = board("A/q", 1);
  dbsetindex(bbase, 4);
  dbgo(bbase, rec);
  alphabrettindex();
  EXPECT_EQ(dbgetindex(bbase), 4);
  EXPECT_EQ(dbrecno(bbase), rec);
  EXPECT_EQ(order(), (std::map<std::string, int32_t>{{"A/q", 10000}, {"A/xa", 10100}, {"A/xB", 10200},
                                                       {"A/xC", 10300}}));
  // The box and the percentage column 5 left of the end of text 339.
  const std::string text = getres(339);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::make_pair(static_cast<int>(text.size()) + 6, 3));
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front().s, text);
  EXPECT_EQ(writes.back().x, 10 + 3 + static_cast<int>(text.size()) - 5);
  EXPECT_EQ(writes.back().s, "100");
  EXPECT_EQ(closed, 1);
}

TEST_F(Boards, AlphaIndexBeforeTheTablesAreOpen)
{
  board("A/b", 0);
  board("A/a", 0);
  // With the tables closed there is no row or index to return to, and alphabrettindex has to reach
  // the board table by itself. Unlike the reorganisation, it also gives a place to boards whose
  // Index was 0.
  closedatabases();
  alphabrettindex();
  opendatabases();
  EXPECT_EQ(order(), (std::map<std::string, int32_t>{{"A/a", 10000}, {"A/b", 10100}}));
}

TEST_F(Boards, ReorgKeepsOrderAndUnplacedRows)
{
  // Sorted by name, eighteen would come first; the result must follow 5, 17, 18 instead. The row
  // with 0 is skipped and uses up no number, so seventeen gets 10100.
  board("A/five", 5);
  board("A/zero", 0);
  board("A/seventeen", 17);
  const int32_t rec = board("A/eighteen", 18);
  dbsetindex(bbase, 1);
  dbgo(bbase, rec);
  aufbau = false;
  reorgbrettindex();
  EXPECT_EQ(dbgetindex(bbase), 1);
  EXPECT_EQ(dbrecno(bbase), rec);
  EXPECT_EQ(order(), (std::map<std::string, int32_t>{
                         {"A/five", 10000}, {"A/zero", 0}, {"A/seventeen", 10100}, {"A/eighteen", 10200}}));
  EXPECT_TRUE(aufbau);
  EXPECT_EQ(writes.back().s, "100");
}

TEST_F(Boards, UserNetType)
{
  withtable("BOXEN", [](DB b) {
    dbappend(b);
    dbwritestr(b, "boxname", "UUCPBOX");
    dbwriteint(b, "netztyp", 40);
  });
  // The net type is reached in two steps: the user's row names the server UUCPBOX, and the BOXEN
  // row of that server holds 40. An address without a user row gives 0.
  addnewuser("hans@example.org", "UUCPBOX");
  dbflush(ubase);
  EXPECT_EQ(usernetztyp("Hans@Example.ORG"), 40);
  EXPECT_EQ(usernetztyp("nobody@example.org"), 0);
}

TEST_F(Boards, WriteHeaderWritesTheWritersLines)
{
  THeader hd;
  hd.netztyp = 2;
  hd.empfaenger = {"/TEST/BRETT"};
  hd.absender = "hans@example.org";
  hd.betreff = "Hallo";
  hd.datum = "2612141200";
  hd.msgid = "1@example.org";
  // The expected bytes come from the header's own writer, run on a copy so that hd reaches
  // writeheader as filled in above.
  THeader copy = hd;
  TMemoryStream expected;
  copy.WriteToStream(expected);

  DosFile f(path("HEAD.TXT"));
  ASSERT_TRUE(f.rewrite(1));
  // Two bytes ahead of the header show that writeheader writes at the file's current position and
  // does not start the file anew.
  ASSERT_TRUE(f.blockwrite("xy", 2));
  EXPECT_TRUE(writeheader(hd, f));
  f.close();
  EXPECT_EQ(slurp(path("HEAD.TXT")), "xy" + expected.data());

  DosFile records(path("REC.TXT"));
  // The header has no fixed length, so a file opened with records of 128 bytes is refused with an
  // exception; a record size of 1 is required.
  ASSERT_TRUE(records.rewrite(128));
  EXPECT_THROW(writeheader(hd, records), std::invalid_argument);
}

class Reply : public Boards {
 protected:
  // Stores a message with these header lines (CR LF added) and a body of
  // six bytes in a ZConnect store as the current MSGS record.
  void storemsg(const std::vector<std::string>& lines, int32_t netztyp)
  {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // Net type 2 is stored without this line; any other type is recorded in the header as well as
    // in the MSGS record.
    if (netztyp != 2) text += "X-DW-NTP: " + std::to_string(netztyp) + "\r\n";
    text += "LEN: 6\r\n\r\nbody\r\n";
    addmsg(10, text, 6, netztyp);
    dbwritenstr(mbase, mb_brett, "A1234");
    dbflush(mbase);
  }
  std::vector<ReplyGlobals> got;
};

TEST_F(Reply, PublicAnswerToAFollowUpBoard)
{
  storemsg({"EMP: /de/test", "ABS: hans@example.org (Hans Meier)", "BET: Frage", "EDA: 20261214120000W+0",
            "MID: m1@example.org", "X-DW-ORGMID: org@example.org", "DISKUSSION-IN: /de/ziel",
            "DISKUSSION-IN: /de/zwei", "BEZ: r1@x", "BEZ: r2@x", "STICHWORT: k1", "U-Distribution: world",
            "F-TO: Someone"},
           40);
  // Both outputs start with stale values, which get_bezug must overwrite. anz counts the two
  // DISKUSSION-IN lines, and repto takes the first of them with the board letter A in front.
  std::string repto = "old", betreff;
  int32_t anz = -1;
  TSendUUData sd;
  got.push_back(get_bezug(false, repto, anz, betreff, sd, false));
  EXPECT_EQ(betreff, "Frage");
  EXPECT_EQ(repto, "A/de/ziel");
  EXPECT_EQ(anz, 2);
  EXPECT_EQ(sd.references, (TStringList{"r1@x", "r2@x"}));
  EXPECT_EQ(sd.keywords, "k1");
  EXPECT_EQ(fidoto, "Hans Meier");  // RFC net and a Fido recipient: the real name
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bezug, "m1@example.org");
  EXPECT_EQ(got[0].orgref, "org@example.org");
  EXPECT_EQ(got[0].beznet, 40);
  EXPECT_FALSE(got[0].pmreply);
  EXPECT_FALSE(got[0].replypath.has_value());
}

TEST_F(Reply, PrivateAnswerAndFidoRecipientNames)
{
  struct Case {
    int32_t nt;
    std::string abs;
    std::string fto;  // F-TO line value, empty: none
    bool indirect;
    std::string fidoto;
  };
  const std::string longname(50, 'l');
  // The name is normally the part of the sender before the at sign, cut to 35 characters, or the
  // whole sender if there is none. The real name in brackets is used for net type 2 and for a
  // sender containing "#". The F-TO name wins only where indirect is set.
  const Case cases[] = {
      {40, "a@b", "", false, ""},
      {2, "a@b", "Gerd", false, "Real Name"},
      {30, "Kurt Beispiel@2:240/5", "", false, "Kurt Beispiel"},
      {30, "Kurt Beispiel@2:240/5", "Gerd", true, "Gerd"},
      {30, "Kurt Beispiel@2:240/5", "Gerd", false, "Kurt Beispiel"},
      {30, "k#1@2:240/5", "", false, "Real Name"},
      {30, longname + "@2:240/5", "", false, longname.substr(0, 35)},
      {20, "ohneat", "", false, "ohneat"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"EMP: /board", "ABS: " + c.abs + " (Real Name)", "EDA: 20261214120000W+0",
                                      "MID: id@x", "ROT: PFAD!X", "ANTWORT-AN: reply@example.org", "BEZ: r@x"};
    if (!c.fto.empty()) lines.push_back("F-TO: " + c.fto);
    storemsg(lines, c.nt);
    std::string repto, betreff;
    int32_t anz = -1;
    TSendUUData sd;
    got.push_back(get_bezug(true, repto, anz, betreff, sd, c.indirect));
    EXPECT_EQ(fidoto, c.fidoto) << c.nt << " " << c.abs;
    EXPECT_EQ(repto, "reply@example.org");
    EXPECT_EQ(anz, 0);
    EXPECT_TRUE(sd.references.empty());  // only public answers carry them
    EXPECT_EQ(betreff, getres(343));     // no subject
    EXPECT_TRUE(got.back().pmreply);     // private answer to a board message
    // Just the net type 20 case returns a reply path, taken from the ROT line, and the group from
    // EMP.
    EXPECT_EQ(got.back().replypath.has_value(), c.nt == 20);
    if (c.nt == 20) {
      EXPECT_EQ(*got.back().replypath, "PFAD!X");
      EXPECT_EQ(sd.replygroup, "/board");
    }
  }
  // storemsg files this message under A1234 like the ones above, so the different pmreply comes
  // from the header, whose recipient is now an address.
  storemsg({"EMP: x@y", "ABS: a@b", "EDA: 20261214120000W+0"}, 2);
  std::string repto, betreff;
  int32_t anz = 0;
  TSendUUData sd;
  got.push_back(get_bezug(true, repto, anz, betreff, sd, false));
  EXPECT_FALSE(got.back().pmreply);  // an answer to private mail
}

TEST_F(Reply, UnreadableHeaderCountsAsEmpty)
{
  addrec(10, 0, 5000, 10);  // a store that does not exist
  // The filled-in values must be cleared even though no header could be read; the subject falls
  // back to the same text as for a message without one.
  std::string repto = "x", betreff;
  int32_t anz = 3;
  TSendUUData sd;
  got.push_back(get_bezug(false, repto, anz, betreff, sd, false));
  EXPECT_EQ(betreff, getres(343));
  EXPECT_EQ(repto, "");
  EXPECT_EQ(anz, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bezug, "");
}

}  // namespace
}  // namespace dunrik
