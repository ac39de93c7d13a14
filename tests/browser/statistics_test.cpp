// The statistics: board and system statistics on the fixture base and on
// synthetic tables above 2^31 bytes, group statistics, the charge counter on
// a hand-made call log, the unsent-buffer table, the nodelist statistics on
// a crafted list, and the age of the last netcall.
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>

#include "app/files.h"
#include "app/language.h"
#include "base/fileio.h"
#include "platform/path.h"
#include "app/startchecks.h"
#include "base/calendar.h"
#include "browser/statistics.h"
#include "commands_fixture.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/extract.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"

namespace dunrik::test {
namespace {

// Fixture for the statistics tests. It adds helpers to Commands that build groups and assign
// boards to them, and it puts back the two globals these tests change, locgruppe and bmarked, so
// that no test passes its groups or marks on to the next.
class Stats : public Commands {
 protected:
  // The reports name the months in the language of the texts.
  void SetUp() override
  {
    Commands::SetUp();
    getresdata();
  }
  void TearDown() override
  {
    locgruppe = savedloc;
    // MarkedBoardsOnly pushes a record number of this test's base. Left in the list, it would
    // point at some record of the next one.
    bmarked.clear();
    Commands::TearDown();
  }
  // Initialised when the fixture object is built, so it holds the value from before groups() can
  // overwrite locgruppe.
  int32_t savedloc = locgruppe;
  // Joins the screen rows from 1 to screenlines with line ends, for failure messages that show
  // what stood on the screen.
  static std::string screentext()
  {
    std::string all;
    for (int y = 1; y <= screenlines; ++y) all += row(y) + "\n";
    return all;
  }
  // Appends a group and returns its number. int_nr is not written here but read back from the
  // stored record, so the caller gets the number the database gave it.
  int32_t newgroup(const std::string& name)
  {
    int32_t g = 0;
    withtable("GRUPPEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "name", name);
      dbflush(d);
      g = dbreadint(d, "int_nr");
    });
    return g;
  }
  // Moves a board to group g. The key is looked up in upper case, which names such as
  // 1/point/dunrik.test need. The call leaves bbase on index 1 and on this board. A failed ASSERT
  // leaves only this helper; the calling test runs on.
  void setgroup(const std::string& board, int32_t g)
  {
    dbsetindex(bbase, 1);
    dbseek(bbase, 1, upper437(board));
    ASSERT_TRUE(dbfound()) << board;
    dbwritenint(bbase, bb_gruppe, g);
  }
  // Groups: "Talk" holds the DUNRIK boards, "Nets" the NET boards and the
  // private-mail boards, "Local" the separators; "Idle" has no board.
  void groups()
  {
    const int32_t talk = newgroup("Talk"), nets = newgroup("Nets"), local = newgroup("Local");
    newgroup("Idle");
    for (const char* b : {"A/DUNRIK/TALK", "A/DUNRIK/SIZES"}) setgroup(b, talk);
    for (const char* b : {"A/NET/RFC", "A/NET/FIDO", "A/NET/READ", "1/point/dunrik.test", "1/MAJA"}) setgroup(b, nets);
    for (const char* b : {"$/T=", "$/T-"}) setgroup(b, local);
    // From here on the separators' group is the local one. A test that wants a board treated as
    // local moves it to locgruppe, and must call groups() first.
    locgruppe = local;
  }
};

// Compares text with the golden file tests/data/statistics/name
// (DUNRIK_REGOLD=1 writes it instead).
void golden(const std::string& name, const std::string& text)
{
  const std::string fn = std::string(DUNRIK_TEST_DATA) + "/statistics/" + name;
  // Only the presence of the variable counts, so an empty value or 0 rewrites the file too. The
  // comparison below still runs and reads back what was just written.
  if (std::getenv("DUNRIK_REGOLD")) {
    std::filesystem::create_directories(std::string(DUNRIK_TEST_DATA) + "/statistics");
    std::ofstream(fn, std::ios::binary) << text;
  }
  // The stream that wrote the file was a temporary and is closed by now. A missing golden file
  // reads as an empty string, so the comparison fails for a non-empty text.
  std::ifstream in(fn, std::ios::binary);
  const std::string want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, want) << name;
}

// Renders a table to a string, so that a test can compare the whole report, column widths
// included.
std::string report(const StatTable& t, const MultistatHead& h)
{
  std::ostringstream out;
  writemultistat(out, t, h);
  return out.str();
}

// --- board and system statistics -------------------------------------------

TEST(StatSystem, SenderToSystem)
{
  struct Case {
    const char* absender;
    bool fido;
    const char* sys;
  };
  // The system is what follows the last @, or the whole text without one, cut to 20 characters. A
  // trailing .ZER goes only in capitals, and the point number (.7 in 2:240/5.7) only when the Fido
  // flag is set.
  const Case cases[] = {
      {"user@host.example.org", false, "host.example.org"},
      {"a@b@last.host", false, "last.host"},
      {"sysop@MYBOX.ZER", false, "MYBOX"},
      {"sysop@mybox.zer", false, "mybox.zer"},  // exact case only
      {"Hein Bloed@2:240/5.7", true, "2:240/5"},
      {"Hein Bloed@2:240/5.7", false, "2:240/5.7"},
      {"x@a-very-long-system-name.example", false, "a-very-long-system-n"},
      {"noat", false, "noat"},
  };
  for (const Case& c : cases) EXPECT_EQ(statsystem(c.absender, c.fido), c.sys) << c.absender;
}

TEST_F(Stats, SystemReportSumsAbove2GiB)
{
  StatTable t(false, 5000);
  // 3 GiB from one system, two spellings of another share its first row
  for (int i = 0; i < 3; ++i) t.count("big.example", int64_t(1) << 30, 0);
  // 511 and 513 bytes make 1024, printed as 1 KB. The row keeps the spelling that came first.
  t.count("Small.Example", 511, 0);
  t.count("SMALL.example", 513, 0);
  // These two stand on either side of the rounding limit: 512 bytes print as 1 KB, 511 as 0.
  t.count("half", 512, 0);
  t.count("none", 511, 0);
  t.sortsys(true);
  // The last field chooses what the percentages refer to: true takes the kilobytes, false the
  // messages. It goes with the argument of sortsys, so that the order of the rows and their shares
  // agree.
  MultistatHead h{"System statistics", "10.12.26", "01.01.80", "10.12.26", false, 0, "", true};
  EXPECT_EQ(report(t, h),
            "\n"
            "System statistics of 10.12.26 (all boards)\n"
            "Messages from 01.01.80 to 10.12.26\n"
            "\n"
            "   #  System              Messages            KB        %\n"
            "---------------------------------------------------------\n"
            "   1  big.example                3       3145728    100.0\n"
            "   2  Small.Example              2             1      0.0\n"
            "   3  half                       1             1      0.0\n"
            "   4  none                       1             0      0.0\n"
            "---------------------------------------------------------\n"
            "Total                           7       3145730    100.0\n"
            "---------------------------------------------------------\n"
            "\n");
}

TEST_F(Stats, BoardReportHoldTimesAndOneMark)
{
  StatTable t(true, 5000);
  // In a board table the third argument is the hold time: 0 leaves the column blank, 365 prints as
  // it is and -14 prints as #14. The zero-byte calls bring in the board and its hold time without
  // adding a message, so A/KEPT gets five calls but 4 messages.
  t.count("A/EMPTY", 0, 0);
  t.count("A/HELD", 0, -14);
  t.count("A/KEPT", 0, 365);
  for (int i = 0; i < 4; ++i) t.count("A/KEPT", 1000, 0);
  t.count("A/HELD", 600, 0);
  t.sortsys(false);
  MultistatHead h{"Board statistics", "10.12.26", "01.12.26", "10.12.26", true, 1, "KEPT", false};
  // The total equals the sum of the rounded rows, 4 + 1 = 5 KB. The 4600 bytes rounded in one go
  // would give 4. The shares are those of the messages, 4 of 5 and 1 of 5, and the first letter of
  // the board name is not printed.
  EXPECT_EQ(report(t, h),
            "\n"
            "Board statistics of 10.12.26 \n"
            "Board: KEPT\n"
            "Messages from 01.12.26 to 10.12.26\n"
            "\n"
            "   #  Board                                         KB  Messages       %   Hold\n"
            "------------------------------------------------------------------------------\n"
            "   1  /KEPT                                        4         4    80.0    365\n"
            "   2  /HELD                                        1         1    20.0    #14\n"
            "   3  /EMPTY                                       0         0     0.0\n"
            "------------------------------------------------------------------------------\n"
            " Total                                             5         5   100.0\n"
            "------------------------------------------------------------------------------\n"
            "\n");
}

TEST_F(Stats, FullTableCountsKnownNamesOnly)
{
  StatTable t(false, 2);
  EXPECT_TRUE(t.count("a", 1, 0));
  EXPECT_TRUE(t.count("b", 1, 0));
  // The table is limited to two names, so a third is refused and count reports it by returning
  // false.
  EXPECT_FALSE(t.count("c", 1, 0));
  // A differs from a only in case, so it is a known name and still counts although the table is
  // full.
  EXPECT_TRUE(t.count("A", 1, 0));
  ASSERT_EQ(t.rows().size(), 2u);
  EXPECT_EQ(t.rows()[1].msgs, 2);
}

TEST_F(Stats, BoardStatisticsOnTheFixtureBase)
{
  MultistatOptions o;
  // Only the end date is set. The start date 01.01.80 in the heading comes from the default of
  // o.von.
  o.bis = "10.12.26";
  StatTable t(true, 5000);
  ASSERT_TRUE(multistatcount(1, o, t));
  t.sortsys(true);
  MultistatHead h{"Board statistics", "10.12.26", o.von, o.bis, false, 0, "", true};
  // SIZES rounds up to 1044 KB here, while the group report truncates and shows 1043 for Talk,
  // which holds the same board. The list has neither private-mail boards nor separators, which is
  // why it ends at 40 messages and the group report at 42.
  EXPECT_EQ(report(t, h),
            "\n"
            "Board statistics of 10.12.26 \n"
            "Messages from 01.01.80 to 10.12.26\n"
            "\n"
            "   #  Board                                         KB  Messages       %   Hold\n"
            "------------------------------------------------------------------------------\n"
            "   1  /DUNRIK/SIZES                             1044         3   100.0     14\n"
            "   2  /DUNRIK/TALK                                 0        31     0.0     14\n"
            "   3  /NET/RFC                                     0         4     0.0\n"
            "   4  /NET/READ                                    0         1     0.0     14\n"
            "   5  /NET/FIDO                                    0         1     0.0     14\n"
            "------------------------------------------------------------------------------\n"
            " Total                                          1044        40   100.0\n"
            "------------------------------------------------------------------------------\n"
            "\n");
}

TEST_F(Stats, SystemStatisticsOnTheFixtureBaseByReceptionDate)
{
  groups();
  // Must follow groups(), which sets locgruppe. Before that the board would go to whatever group
  // the variable named.
  setgroup("A/DUNRIK/SIZES", locgruppe);  // left out: local
  MultistatOptions o;
  o.von = "01.12.26";
  o.bis = "10.12.26";
  // Selects messages by the date of reception instead of the date of origin.
  o.erstdat = false;
  o.sortkb = false;
  StatTable t(false, 5000);
  ASSERT_TRUE(multistatcount(0, o, t));
  t.sortsys(false);
  MultistatHead h{"System statistics", "10.12.26", o.von, o.bis, false, 0, "", false};
  // Each share is rounded by itself: 33, 2 and 1 of 36 give 91.7, 5.6 and 2.8, which add up to
  // 100.1, while the total line prints 100.0.
  EXPECT_EQ(report(t, h),
            "\n"
            "System statistics of 10.12.26 (all boards)\n"
            "Messages from 01.12.26 to 10.12.26\n"
            "\n"
            "   #  System              Messages            KB        %\n"
            "---------------------------------------------------------\n"
            "   1  example.org               33             0     91.7\n"
            "   2  example.com                2             0      5.6\n"
            "   3  2:240/5                    1             0      2.8\n"
            "---------------------------------------------------------\n"
            "Total                          36             0    100.0\n"
            "---------------------------------------------------------\n"
            "\n");
}

TEST_F(Stats, MarkedBoardsOnly)
{
  dbsetindex(bbase, 1);
  dbseek(bbase, 1, "A/DUNRIK/SIZES");
  ASSERT_TRUE(dbfound());
  // The list of marks holds record numbers, so bbase has to stand on the board when its number is
  // taken.
  bmarked.push_back(dbrecno(bbase));
  MultistatOptions o;
  o.bis = "10.12.26";
  o.marked = true;
  StatTable t(false, 5000);
  ASSERT_TRUE(multistatcount(0, o, t));
  ASSERT_EQ(t.rows().size(), 1u);
  EXPECT_EQ(t.rows()[0].name, "example.org");
  // The same 3 messages that the board report shows for SIZES. Any other count would mean that
  // unmarked boards were read too.
  EXPECT_EQ(t.rows()[0].msgs, 3);
}

// The report posted into the statistics board: a new internal message,
// unread, its text the report's; the report file is gone afterwards.
// Without a server to post through, the error is shown and then the
// report in the lister.
TEST_F(Stats, ReportPostedIntoTheStatisticsBoardReadsBack)
{
  // Puts the two settings back in its destructor, because a failed ASSERT returns from the test at
  // once and would skip plain statements at its end.
  struct Restore {
    std::string box = defaultbox;
    ~Restore()
    {
      dwstat::statbrett = false;
      defaultbox = box;
    }
  } restore;
  const std::string text = "\r\nBoard statistics of 10.12.26\r\n   1  /DUNRIK/SIZES   1044\r\n";
  std::string fn = ownpath + "REPORT.TMP";
  std::ofstream(fn, std::ios::binary) << text;
  // This is the switch that sends reports to a board. The plain statbrett used further down is
  // another variable, the name of that board.
  dwstat::statbrett = true;
  defaultbox = "NOBOX";
  // Enter closes the error box. playrun then returns false because the lister still waits for a
  // key when the script has run out.
  EXPECT_FALSE(playrun("<Enter>", [&] { showstat(fn, "Board statistics"); }));
  EXPECT_TRUE(onscreen("Board statistics of 10.12.26")) << screentext();
  // The report file must outlive the failed posting, since the second showstat call below reads
  // the same file.
  EXPECT_TRUE(std::filesystem::exists(fn));

  // Gives defaultbox a server record to point at, which NOBOX had not. The same showstat call can
  // now post the report.
  withtable("BOXEN", [](DB d) {
    dbappend(d);
    dbwritestr(d, "boxname", "ZBOX");
    dbwritestr(d, "dateiname", "ZBOX");
    dbwriteint(d, "netztyp", 2);
    dbflush(d);
  });
  defaultbox = "ZBOX";
  // An empty script: the posting has to run through without asking for a key, or playrun returns
  // false.
  ASSERT_TRUE(playrun("", [&] { showstat(fn, "Board statistics"); })) << "a box waited for a key:\n" << screentext();
  EXPECT_FALSE(std::filesystem::exists(fn));
  dbsetindex(bbase, 1);
  dbseek(bbase, 1, upper437(statbrett));
  ASSERT_TRUE(dbfound()) << statbrett;
  // The code is built from the first letter of the board name and the current record of bbase, so
  // the seek above must have found the board.
  const std::string code = mbrettd(statbrett[0], bbase);
  dbsetindex(mbase, 1);
  dbseek(mbase, 1, code);
  // A seek without an exact hit can end behind the last record or on a message of another board,
  // hence both checks.
  ASSERT_TRUE(!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == code) << "no message in the board";
  // Date and time are part of the subject, so the test depends on the clock standing at 10.12.26,
  // 12:00.
  EXPECT_EQ(dbreadstrn(mbase, mb_betreff), "Board statistics from 10.12.26, 12:00");
  EXPECT_EQ(dbreadintn(mbase, mb_gelesen), 0);
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt) & 1, 0);
  const std::string out = ownpath + "READBACK.TXT";
  ASSERT_TRUE(extract_msg(xmText, "", out, false, 0));
  std::ifstream in(out, std::ios::binary);
  const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  std::remove(out.c_str());
  // Searches for the middle of the report instead of comparing all of it, so the line ends around
  // the text do not matter.
  EXPECT_NE(got.find("Board statistics of 10.12.26\r\n   1  /DUNRIK/SIZES   1044"), std::string::npos) << got;
  // Messages of one board are neighbours in this index. The next record must therefore be the end
  // or belong to another board.
  dbnext(mbase);
  EXPECT_TRUE(dbeof(mbase) || dbreadnstr(mbase, mb_brett) != code) << "one message only";
}

// --- group statistics ---------------------------------------------------------

TEST_F(Stats, GroupReportTruncatesKilobytes)
{
  // A row holds number, name, messages and bytes. 1023 bytes truncate to 0 KB, and 5 GiB are
  // 5242880 KB, a byte sum beyond 32 bits. The rows go in unsorted, and the report puts the
  // largest first; Small precedes Empty although both print 0 KB.
  std::vector<GroupRow> rows = {
      {1, "Small", 2, 1023}, {2, "Empty", 0, 0}, {3, "Huge", 5, int64_t(5) << 30}};
  std::ostringstream out;
  writegruppenstat(out, rows, "10.12.26");
  EXPECT_EQ(out.str(),
            "\n"
            "Group statistics of 10.12.26\n"
            "\n"
            "   #   Group                         KB     Messages         %\n"
            "---------------------------------------------------------------\n"
            "   1   Huge                      5242880            5     100.0\n"
            "   2   Small                          0            2       0.0\n"
            "   3   Empty                          0            0       0.0\n"
            "---------------------------------------------------------------\n"
            "Total                           5242880            7     100.0\n"
            "---------------------------------------------------------------\n"
            "\n");
}

TEST_F(Stats, GroupStatisticsOnTheFixtureBase)
{
  groups();
  std::vector<GroupRow> rows;
  ASSERT_TRUE(gruppenstatcount(rows));
  std::ostringstream out;
  writegruppenstat(out, rows, "10.12.26");
  // Talk: 34 messages, 1,068,575 bytes and more, truncated; the groups
  // without messages in name order.
  EXPECT_EQ(out.str(),
            "\n"
            "Group statistics of 10.12.26\n"
            "\n"
            "   #   Group                         KB     Messages         %\n"
            "---------------------------------------------------------------\n"
            "   1   Talk                        1043           34     100.0\n"
            "   2   Nets                           0            8       0.0\n"
            "   3   Idle                           0            0       0.0\n"
            "   4   Local                          0            0       0.0\n"
            "---------------------------------------------------------------\n"
            "Total                              1043           42     100.0\n"
            "---------------------------------------------------------------\n"
            "\n");
}

// --- charges -----------------------------------------------------------------------

// A call-log line: kind, day, month, year, server, sent, received, charge.
std::string logline(char kind, const char* dmy, const char* box, long sent, long recv, const char* charge)
{
  char buf[128];
  // The columns have fixed widths, with the server padded to 15 characters on the right and the
  // numbers set to the right. The fields used here come to 63 characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "%c %s 12:00 %-15s  %9ld %9ld %9s", kind, dmy, box, sent, recv, charge);
  return buf;
}

TEST_F(Stats, ChargeReportOnAHandMadeLog)
{
  const std::string lines[] = {
      logline('C', "03.02.24", "MYBOX", 1000, 2000, "1.00"),
      logline('S', "03.02.24", "MYBOX", 10, 20, "0.20"),
      logline('C', "05.04.24", "other", 5000000, 7000000, "0.50"),
      logline('c', "05.04.24", "MYBOX", 1, 1, "9.00"),       // lower case: not used
      logline('C', "05.04.23", "MYBOX", 1, 1, "9.00"),       // another year
      logline('C', "05.13.24", "MYBOX", 1, 1, "9.00"),       // month out of range
      logline('C', "32.04.24", "MYBOX", 1, 1, "9.00"),       // day out of range
      logline('C', "00.04.24", "MYBOX", 1, 1, "9.00"),
      logline('C', "xx.04.24", "MYBOX", 1, 1, "9.00"),
      "",
      "Connect to MYBOX",
  };
  // The same lines fill two tables, one for all servers and one for a single server.
  CallTable all, one;
  int used = 0;
  for (const std::string& l : lines) {
    used += countcallline(l, 2024, "", all);
    // The log spells this server in lower case, so the filter must ignore case. Otherwise the
    // table would stay empty and the second writecallstat below would return false.
    countcallline(l, 2024, "OTHER", one);
  }
  // The two calls of 3 February and the one of 5 April. The empty line and the one that is no log
  // entry must be passed over as well.
  EXPECT_EQ(used, 3);
  // Sets the calendar to the leap year before the report is written; the 29 columns of February
  // depend on it.
  schalt(2024);
  std::ostringstream out;
  ASSERT_TRUE(writecallstat(out, all, 2024, "", true, 0.5));
  // February 2024 has 29 columns; its largest day (1.20) gives the lines
  // 1.50, 1.00 and 0.50; March between the months with calls has none.
  golden("charges_2024.txt", out.str());
  std::ostringstream o2;
  ASSERT_TRUE(writecallstat(o2, one, 2024, "OTHER", false, 0.5));
  golden("charges_2024_other.txt", o2.str());
  CallTable none;
  std::ostringstream o3;
  // Without a counted call there is no report, and the return value tells the caller so.
  EXPECT_FALSE(writecallstat(o3, none, 2024, "", true, 0.5));
}

TEST(LastCall, DaysAndAgeTexts)
{
  struct Case {
    const char* adate;
    int32_t days;
  };
  // 1501 stands for no usable age: the day after the reference date gives it, and so does
  // 01.01.70. The case of 29.02.24 runs over a leap day: 1 day to 1 March, 730 to 1 March 2026 and
  // 284 to 10 December make 1015.
  const Case cases[] = {
      {"10.12.26", 0}, {"09.12.26", 1}, {"10.11.26", 30}, {"06.11.25", 399},
      {"11.12.26", 1501}, {"01.01.70", 1501}, {"29.02.24", 1015},
  };
  for (const Case& c : cases) EXPECT_EQ(dayssince(c.adate, "10.12.2026"), c.days) << c.adate;
}

TEST_F(Stats, AgeTexts)
{
  EXPECT_EQ(agetext(0), "today");
  EXPECT_EQ(agetext(1), "yesterday");
  EXPECT_EQ(agetext(99), "99 days ago");
  // 400 days are 13 months of 30 days, with the rest dropped.
  EXPECT_EQ(agetext(400), "13 months ago");
  // The value dayssince returns for an unusable date gives an empty text.
  EXPECT_EQ(agetext(1501), "");
}

// --- unsent buffers --------------------------------------------------------------------

TEST_F(Stats, BufferTableOrderLimitAndEmptyFiles)
{
  const std::string d = dir + "/buf/";
  std::filesystem::create_directories(d);
  // Writes a file of the given size; only names and sizes matter to collectbuffers.
  auto put = [&](const std::string& name, std::size_t size) { std::ofstream(d + name) << std::string(size, 'x'); };
  put("B.PP", 10);
  put("C.PP", 20);
  put("A.PP", 30);
  // An empty buffer gets no entry, so E must be missing below.
  put("E.PP", 0);
  put("C.EPP", 5);
  // There is no D.PP: an EPP file alone makes an entry too, and its extension may be in lower
  // case.
  put("D.epp", 7);
  // Starts as true, so that the false checked below must come from collectbuffers.
  bool more = true;
  std::vector<PPEntry> e = collectbuffers(d, 25, more);
  EXPECT_FALSE(more);
  ASSERT_EQ(e.size(), 4u);
  // The files were created as B, C, A, so this order shows that the table is sorted by name. C.PP
  // and C.EPP share one entry with two sizes.
  EXPECT_EQ(e[0].name + e[1].name + e[2].name + e[3].name, "ABCD");
  EXPECT_EQ(e[2].psize, 20);
  EXPECT_EQ(e[2].esize, 5);
  EXPECT_EQ(e[3].psize, 0);
  EXPECT_EQ(e[3].esize, 7);
  for (int i = 0; i < 60; ++i) put("S" + std::to_string(100 + i) + ".PP", 1);
  struct Case {
    int32_t lines;
    std::size_t shown;
  };
  // With 64 names waiting, the table takes 11 entries fewer than the screen has lines, 25 giving
  // 14 and 40 giving 29, but never more than 39. For 60 lines that limit applies instead of 49.
  // more reports that names were left out.
  for (const Case& c : {Case{25, 14}, Case{40, 29}, Case{60, 39}, Case{100, 39}}) {
    e = collectbuffers(d, c.lines, more);
    EXPECT_TRUE(more) << c.lines;
    EXPECT_EQ(e.size(), c.shown) << c.lines;
  }
}

TEST_F(Stats, BufferLines)
{
  // The first two numbers are message counts and the last four are sizes that are added up: 1500 +
  // 20000 is shown as 21.500. The second count appears only when it is not 0.
  EXPECT_EQ(bufferline("MYBOX", 3, 0, 1500, 0, 20000, 0), "MYBOX                 3          21.500");
  EXPECT_EQ(bufferline("MYBOX", 3, 2, 1500, 500, 0, 1000), "MYBOX             3 + 2           3.000");
  // A count of -1 marks a buffer that could not be read through; the sizes are then not shown.
  EXPECT_EQ(bufferline("MYBOX", -1, 0, 1500, 0, 0, 0), "MYBOX            buffer damaged");
}

TEST_F(Stats, BufferBoxShowsCountsAndDamage)
{
  std::ofstream(ownpath + "GOOD.PP", std::ios::binary) << FixtureBase::buffer();
  // The header announces 1000 bytes, but only 7 follow, so the buffer breaks off inside its
  // message.
  std::ofstream(ownpath + "BAD.PP", std::ios::binary) << "EMP: /X\r\nABS: a@b.c\r\nLEN: 1000\r\n\r\nshort\r\n";
  EXPECT_FALSE(playrun("", [] { uv_stat(); }));  // the box waits for a key
  const std::size_t size = FixtureBase::buffer().size();
  std::string bytes = std::to_string(size);
  // Puts a dot before each group of three digits, from the right: 1234567 becomes 1234.567 and
  // then 1.234.567. The index is signed because it falls to 0 or below at the end, where an
  // unsigned one would wrap round.
  for (int p = static_cast<int>(bytes.size()) - 3; p > 0; p -= 3) bytes.insert(static_cast<std::size_t>(p), ".");
  // Both stay false if the row is not on the screen at all, so a missing line fails the test as
  // well as a wrong one.
  bool good = false, bad = false;
  for (int y = 1; y <= screenlines; ++y) {
    const std::string r = row(y);
    if (r.find("GOOD") != std::string::npos) good = r.find(bytes) != std::string::npos;
    if (r.find("BAD") != std::string::npos) bad = r.find("buffer damaged") != std::string::npos;
  }
  EXPECT_TRUE(good) << bytes;
  EXPECT_TRUE(bad) << screentext();
  // With both buffers gone the same command has nothing to list and must show its message instead.
  std::remove((ownpath + "GOOD.PP").c_str());
  std::remove((ownpath + "BAD.PP").c_str());
  EXPECT_FALSE(playrun("", [] { uv_stat(); }));
  EXPECT_TRUE(onscreen("No unsent messages are waiting."));
}

// --- nodelist statistics -----------------------------------------------------------------

TEST_F(Stats, NodelistStatisticsOnACraftedList)
{
  // The list mixes the cases: a node before the first Zone line, keywords and flags in either
  // case, a Down node, zones out of order, a comment and a line without a comma.
  const std::string list =
      ";A crafted nodelist\r\n"
      ",1,Lone_Node,Here,Sysop,-Unpublished-,300,CM\r\n"
      "Zone,2,Europe_Zone,Europe,Z,1-1,9600,CM,XA\r\n"
      ",1,Node_One,Town,A,1-2,9600,CM,XA,V34\r\n"
      "Region,24,Germany,DE,R,1-3,9600,CM\r\n"
      "Host,240,Net_240,City,H,1-4,9600,CM,IBN:24554\r\n"
      ",1,A,B,C,D,9600,CM,XA\r\n"
      ",2,A,B,C,D,9600,cm,V.FC,MO\r\n"
      "Down,3,A,B,C,D,9600,CM,XX\r\n"
      "HOST,241,Net_241,City,H,1-5,9600\r\n"
      ",1,A,B,C,D,9600,CM\r\n"
      "Zone,1,North_America,USA,Z,1-6,9600,CM\r\n"
      "Host,100,Net_100,City,H,1-7,9600\r\n"
      ",1,A,B,C,D,9600,CM\r\n"
      "no comma line\r\n";
  // Down counts only with countdown: one node, one flag 9600 and CM more.
  for (bool countdown : {false, true}) {
    NodeStat s(countdown, 3);
    std::istringstream in(list);
    ASSERT_TRUE(s.read(in, 0, 2));
    std::ostringstream out;
    s.output(out, {"NODELIST.123"}, 2, 2);
    // Lone_Node gets the row (2), which has no zone name. Zone 2 has one node directly below it,
    // two in net 240 and one in net 241. The nodes per net are truncated: with the Down node 5 / 2
    // gives 2. The bool adds 0 or 1, so the numbers keep one digit and the columns stay in line.
    EXPECT_EQ(out.str(),
              "   Nodelist     | Zone                     |Region| Nets  | Nodes | Nodes/Net\n"
              "   -------------+--------------------------+------+-------+-------+-----------\n"
              "   NODELIST.123 |   1: North America       |    0 |     1 |     1 |      1\n"
              "   NODELIST.123 |   2: Europe Zone         |    1 |     2 |     " + std::to_string(4 + countdown) + " |      2\n"
              "   NODELIST.123 | (2)                      |    0 |     0 |     1 |      0\n"
              "   -------------+--------------------------+------+-------+-------+-----------\n"
              "   Total        |                          |    1 |     3 |     " + std::to_string(6 + countdown) + " |      2\n"
              "\n\n"
              "The 3 largest nets:\n"
              "\n"
              "   Net     | Host                           | Nodes\n"
              "   --------+--------------------------------+------\n"
              "   2:240   | Net 240                        |     " + std::to_string(2 + countdown) + "\n"
              "   1:100   | Net 100                        |     1\n"
              "   2:241   | Net 241                        |     1\n"
              "\n\n"
              "Flags:\n"
              "\n"
              "   9600         " + std::to_string(5 + countdown) + " | CM           " + std::to_string(6 + countdown) +
                  " | XA           2 | \n"
              "\n\n")
        << countdown;
  }
}

TEST_F(Stats, NineFlagsMakeThreeLines)
{
  std::string list = "Zone,1,Z,Z,Z,Z,9600\n";
  // The flag stands where a node line has its speed, so each node brings exactly one flag. The
  // 9600 of the Zone line must not appear in the result.
  for (const char* f : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}) list += std::string(",1,a,b,c,d,") + f + "\n";
  NodeStat s(false, 1);
  std::istringstream in(list);
  ASSERT_TRUE(s.read(in, 0, 1));
  std::ostringstream out;
  s.output(out, {"NL"}, 1, 1);
  const std::string text = out.str();
  // Cuts off the zone and net tables. If the heading were missing, find would return npos and
  // substr would throw, which also fails the test.
  const std::string flags = text.substr(text.find("Flags:"));
  // Four flags fit on a line, so the ninth starts a third one. A separator follows the last entry
  // of a line too, which leaves a blank at its end.
  EXPECT_EQ(flags,
            "Flags:\n\n"
            "   F1           1 | F2           1 | F3           1 | F4           1 | \n"
            "   F5           1 | F6           1 | F7           1 | F8           1 | \n"
            "   F9           1 | \n"
            "\n\n");
}

}  // namespace
}  // namespace dunrik::test
