// The line forms of the browser's lists: the pieces (hold time, size,
// priority, name forms, separator lines) as tables, and the board, user
// and message lines of the fixture base at 80 and 132 columns.
#include "browser/linedisplay.h"

#include "app/colours.h"
#include "base/numfmt.h"
#include "browser/smallcommands.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"

namespace dunrik::test {
namespace {

TEST(LinePieces, HoldTimeSizeAndPriority)
{
  EXPECT_EQ(hz(0), "   \xec");
  EXPECT_EQ(hz(14), "  14");
  EXPECT_EQ(hz(9999), "9999");
  struct Size {
    int64_t bytes;
    const char* shown;
  };
  for (const Size& c : {Size{0, "    0"}, Size{9999, " 9999"}, Size{10000, "   9k"}, Size{1048575, "1023k"},
                        Size{1048576, "   1M"}, Size{1073741823, "1023M"}, Size{1073741824, "   1G"}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(siz(c.bytes), c.shown);
  }
  EXPECT_EQ(getprio(0, true), 0);
  EXPECT_EQ(getprio(3 << 3, true), 4);
  EXPECT_EQ(getprio(3 << 3, false), 0);  // board flags keep it in bits 5-7
  EXPECT_EQ(getprio(1 << 5, false), 2);
}

TEST(LinePieces, SeparatorLines)
{
  struct Case {
    int lead, width, trenn;
    std::string comment, line;
  };
  const std::string l70(70, '-');
  const Case cases[] = {
      {3, 80, 3, "", "   " + std::string(76, '=') + " "},
      {3, 80, 1, "Netze", "   Netze " + l70 + " "},
      {3, 80, 3, "Netze", "   " + l70 + " Netze "},
      // Centred: odd room, the extra fill character goes right.
      {3, 80, 2, "Netze", "   " + std::string(34, '-') + " Netze " + std::string(35, '-') + " "},
      {3, 80, 2, "Ab", "   " + std::string(36, '-') + " Ab " + std::string(36, '-') + " "},
      {5, 132, 3, "", "     " + std::string(126, '=') + " "},
      {5, 80, 3, "Freunde", "     " + std::string(66, '-') + " Freunde "},
      // A comment longer than the room gets no fill characters.
      {3, 80, 3, std::string(78, 'k'), "    " + std::string(76, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment + " " + std::to_string(c.trenn));
    trennkomm = static_cast<uint8_t>(c.trenn);
    const char fill = c.comment.empty() ? '=' : '-';
    EXPECT_EQ(trennline(c.lead, fill, c.comment, c.width), c.line);
  }
  trennkomm = 3;
}

TEST(LinePieces, NameForms)
{
  struct Case {
    uint8_t anzeige;
    bool ngdisp, ngall;
    std::string name;
    uint8_t flags;
    bool user;
    std::string shown;
  };
  const Case cases[] = {
      {0, false, false, "A/de/comp/lang", 0x10, false, "A/de/comp/lang"},
      {1, false, false, "A/DUNRIK/TALK", 0, false, "A/Dunrik/Talk"},
      {2, false, false, "A/DUNRIK", 0, false, "a/dunrik"},
      {2, false, false, "UMAJA", 0, true, "Umaja"},
      // Newsgroup boards with dots; without the flag only under "all".
      {0, true, false, "A/de/comp/lang", 0x10, false, "A/de.comp.lang"},
      {0, true, false, "A/de/comp/lang", 0, false, "A/de/comp/lang"},
      {0, true, true, "A/de/comp", 0, false, "Ade.comp"},
      {0, true, true, "1/maja/box", 0, false, "1maja@box"},
      {0, true, false, "A/TAMRIX/32/bin", 0x10, false, "A/TAMRIX/32.bin"},
      {0, true, true, "UMAJA/X", 0, true, "UMAJA/X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brettanzeige = c.anzeige;
    newsgroupdisp = c.ngdisp;
    newsgroupdispall = c.ngall;
    EXPECT_EQ(brettform(c.name, c.flags, c.user), c.shown);
  }
  brettanzeige = 0;
  newsgroupdisp = newsgroupdispall = false;
}

class LineForms : public BrowserFixture {};

TEST_F(LineForms, BoardListInItsReadModes)
{
  ubaddmark(FixtureBase::boardrec("A/DUNRIK/SIZES"));
  struct Case {
    int32_t mode;
    bool all;
    int width;
    std::vector<std::string> rows;  // list lines 1..
  };
  const std::string sep80 = "   " + std::string(76, '=');
  const std::string net80 = "   " + std::string(70, '-') + " Netze";
  const std::string sep132 = "   " + std::string(128, '=');
  const Case cases[] = {
      {0, false, 80,
       {sep80, " \xc2\xbb /DUNRIK/TALK", "\xe2\x96\xa0\xc2\xbb /DUNRIK/SIZES", net80, " \xc2\xbb /NET/RFC",
        " \xc2\xbb /NET/FIDO", "   /NET/READ", " \xc2\xbb /point/dunrik.test", "   /MAJA", ""}},
      // Read mode 1: boards without unread messages are left out.
      {1, false, 80,
       {sep80, " \xc2\xbb /DUNRIK/TALK", "\xe2\x96\xa0\xc2\xbb /DUNRIK/SIZES", net80, " \xc2\xbb /NET/RFC",
        " \xc2\xbb /NET/FIDO", " \xc2\xbb /point/dunrik.test", ""}},
      // Since 6 December, all boards: newer unread », older unread →,
      // newer without unread ►.
      {2, true, 80,
       {sep80, " \xc2\xbb /DUNRIK/TALK", "\xe2\x96\xa0\xe2\x86\x92 /DUNRIK/SIZES", net80, " \xc2\xbb /NET/RFC",
        " \xc2\xbb /NET/FIDO", " \xe2\x96\xba /NET/READ", " \xe2\x86\x92 /point/dunrik.test", "   /MAJA"}},
      {0, false, 132, {sep132, " \xc2\xbb /DUNRIK/TALK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.width));
    setsize(c.width, 25);
    readmode = c.mode;
    readdate = ixdat("2612060000");
    bs.brettall = c.all;
    EXPECT_FALSE(play(kViewBoards, ""));
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(line(static_cast<int>(i) + 1), c.rows[i]) << i + 1;
    resetbrowserstate();
  }
}

TEST_F(LineForms, BoardMarkersFollowTheReadModeChosenInTheList)
{
  // Opened since a date; Alt-L switches to unread only (and back to all)
  // while the list stays open: the markers follow at once.
  installsmallcommands();
  ubaddmark(FixtureBase::boardrec("A/DUNRIK/SIZES"));
  const std::pair<std::string, std::string> cases[] = {
      {"<Alt-L><Up><Enter>", "\xe2\x96\xa0\xc2\xbb /DUNRIK/SIZES"},
      {"<Alt-L><Up><Up><Enter>", "\xe2\x96\xa0\xc2\xbb /DUNRIK/SIZES"},
  };
  for (const auto& [keys, sizes] : cases) {
    SCOPED_TRACE(keys);
    readmode = 2;
    readdate = ixdat("2612060000");
    bs.brettall = true;
    EXPECT_FALSE(play(kViewBoards, keys));
    EXPECT_EQ(line(3), sizes);
    for (int n = 1; n <= 10; ++n) {
      EXPECT_EQ(line(n).find("\xe2\x86\x92"), std::string::npos) << n;  // →
      EXPECT_EQ(line(n).find("\xe2\x96\xba"), std::string::npos) << n;  // ►
    }
    resetbrowserstate();
  }
  readmode = 0;
}

TEST_F(LineForms, BoardColoursAndLongNames)
{
  FixtureBase::boardrec("A/DUNRIK/SIZES");
  ubaddmark(dbrecno(bbase));
  const std::string longname = "A/" + std::string(50, 'L');
  addnewbrett(longname, "A comment", "", 14, 0, 0);
  dbwritenint(bbase, bb_index, 10350);  // after SIZES
  dbflush(bbase);
  readmode = 0;
  EXPECT_FALSE(play(kViewBoards, "<Down><Down><Down>"));
  // The cursor line, a marked board, a separator and a plain board.
  EXPECT_EQ(attrat(5, 7), col.colbretterinv);
  EXPECT_EQ(attrat(5, 6), col.colbretterhi);
  EXPECT_EQ(attrat(5, 4), col.colbrettertr);
  EXPECT_EQ(attrat(5, 5), col.colbretter);
  // A name over 42 characters with a comment: 60 columns, a blank, the comment.
  EXPECT_EQ(line(4), "   /" + std::string(50, 'L') + std::string(9, ' ') + " A comment");
}

TEST_F(LineForms, ExtendedBoardLines)
{
  bs.dispext = true;
  EXPECT_FALSE(play(kViewBoards, ""));
  // Blank or "-" for the newest date, the hold time (infinity for 0),
  // server, group and name from column 26.
  dbgo(bbase, FixtureBase::boardrec("A/DUNRIK/TALK"));
  EXPECT_EQ(line(2), "     " + hz(dbreadintn(bbase, bb_haltezeit)) + "  " + forms(dbreadnstr(bbase, bb_pollbox), 9) +
                         strsn(dbreadintn(bbase, bb_gruppe), 4) + " /DUNRIK/TALK");
  EXPECT_EQ(line(9), " -      \xe2\x88\x9e" + std::string(14, ' ') + "0 /MAJA");
}

TEST_F(LineForms, UserLines)
{
  struct Case {
    int8_t view;
    bool ext;
    std::vector<std::string> rows;
  };
  const std::string maja = "\xe2\x88\x9a    maja@example.org" + std::string(28, ' ') + " Maja";
  const std::string sep = "     " + std::string(66, '-') + " Freunde";
  const Case cases[] = {
      {kViewUsersBook, false, {"     otto@example.net", sep, "V    [Freunde]", maja, ""}},
      // By name: separators of the address book are hidden.
      {kViewUsersByName, false, {"V    [Freunde]", maja, "     otto@example.net", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    bs.dispext = c.ext;
    EXPECT_FALSE(play(c.view, ""));
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(line(static_cast<int>(i) + 1), c.rows[i]) << i + 1;
    resetbrowserstate();
  }
  // Extended: hold time, group, server, then the name (32) and comment.
  bs.dispext = true;
  EXPECT_FALSE(play(kViewUsersBook, ""));
  EXPECT_EQ(line(4), "\xe2\x88\x9a" + std::string(6, ' ') + "   \xe2\x88\x9e" + "  1" + std::string(11, ' ') +
                         "maja@example.org" + std::string(16, ' ') + " Maja");
}

TEST_F(LineForms, MessageLines)
{
  struct Case {
    const char* board;
    int width;
    std::string order;
    uint8_t absender;
    std::vector<std::string> rows;  // lines 1.. below the information line
  };
  const Case cases[] = {
      {"A/DUNRIK/SIZES", 80, "FGDAEB", 0,
       {" >      9999 05.12 big@example.org           Small", " >        9k 05.12 big@example.org           Medium",
        " >        1M 05.12 big@example.org           Large", ""}},
      {"A/DUNRIK/SIZES", 132, "FGDAEB", 0, {" >      9999 05.12 big@example.org             Small"}},
      // Without the date its six columns go to sender and subject.
      {"A/DUNRIK/SIZES", 80, "FGAEB", 0, {" >      9999 big@example.org              Small"}},
      {"A/DUNRIK/SIZES", 80, "BAF", 0, {"Small" + std::string(37, ' ') + "big@example.org" + std::string(17, ' ') + " >"}},
      {"A/DUNRIK/SIZES", 80, "FGDAEB", 2, {" >      9999 05.12 big @ example.org         Small"}},
      {"A/DUNRIK/SIZES", 80, "FGDAEB", 5, {" >      9999 05.12 big              example. Small"}},
      // Hold flags, unsent states, read and unread.
      {"A/DUNRIK/TALK", 80, "FGDAEB", 0,
       {"           6 01.12 user1@example.org         Talk 01", "  +        6 01.12 user2@example.org         Talk 02",
        "  -        6 01.12 user3@example.org         Talk 03", "   !       6 01.12 user4@example.org         Talk 04",
        "   3       6 01.12 user5@example.org         Talk 05"}},
      // A year away: month and year; a reply with "Re^" keeps its subject,
      // one without a reply prefix gets "-".
      {"A/NET/RFC", 80, "FGDAEB", 0,
       {" >         5 01/25 news@example.com          Question",
        " >         3 06.12 answer@example.com        Re^2: Question",
        " >         3 06.12 answer@example.com        -Plain answer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " " + std::to_string(c.width) + " " + c.order);
    setsize(c.width, 25);
    msgfeldtausch = c.order;
    sabsender = c.absender;
    EXPECT_FALSE(play(kViewBoards, c.board == std::string("A/DUNRIK/SIZES") ? "<Down><Down><Enter>"
                                   : c.board == std::string("A/DUNRIK/TALK") ? "<Down><Enter>"
                                                                             : "<Down><Down><Down><Down><Enter>"));
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(line(static_cast<int>(i) + 1, 1), c.rows[i]) << i + 1;
    resetbrowserstate();
  }
}

TEST_F(LineForms, MarkedMessagesAndTheMarkList)
{
  for (const char* s : {"Talk 12", "Talk 20"}) {
    dbgo(mbase, FixtureBase::msgrec(s));
    msgaddmark();
  }
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Down>"));
  EXPECT_EQ(line(12, 1).substr(0, 4), "\xe2\x96\xa0>");  // marked and unread
  EXPECT_EQ(attrat(1, 12 + 4), col.colmsgshigh);
  resetbrowserstate();
  // The mark list: every line carries the mark and its normal colour.
  EXPECT_FALSE(play(kViewMarked, "<Down>"));
  EXPECT_EQ(row(4).substr(0, 23), "Marked messages: 2");
  EXPECT_EQ(line(1, 1).substr(0, 4), "\xe2\x96\xa0>");
  EXPECT_EQ(attrat(1, 5), col.colmsgs);
  EXPECT_EQ(attrat(1, 6), col.colmsgsinv);
}

}  // namespace
}  // namespace dunrik::test
