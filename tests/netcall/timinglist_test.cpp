// The timed run on a fake clock: the day's table (windows across midnight,
// date ranges, weekdays, entries already recorded in TIMING.DAT), retries
// of failed netcalls, QUIT codes, the marker files of a netcall list, the
// special lists' file, and the netcall commands' time and date helpers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "app/cmdline.h"
#include "app/startup.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "app/startchecks.h"
#include "netcall/automode.h"
#include "netcall/fido.h"
#include "netcall/fidocrash.h"
#include "netcall/netcalldriver.h"
#include "netcall/netcallcmds.h"
#include "netcall/speciallists.h"
#include "netcall/timinglist.h"
#include "platform/clock.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "netcall_fixture.h"

namespace dunrik::test {
namespace {

// The tests run timing lists on a clock that stands still until a test moves it. A TimedRun gets
// its list lines in liste; begin_day builds the day's table and the next end of the countdown, and
// pass then carries out what is due and returns false when the run is over. Netcalls, dialogs and
// maintenance are replaced by hooks that record their calls. Lists and records of done entries are
// real files in the fixture's directory. Settings such as quit and errlevel are global, so tests
// that change them put them back.
const std::string kAll(7, '\xFE');

// A list line: active, window, dates, weekdays, action.
std::string line(const std::string& von, const std::string& bis, const std::string& action,
                 const std::string& dates = "01.01. 31.12.", const std::string& days = kAll, char act = '+')
{
  // With the defaults this gives "+ 09:00 12:00 01.01. 31.12. ", the seven day marks and the
  // action. The marks run from Monday to Sunday; any other first character than '+' here, such as
  // a blank, makes the line inactive.
  return std::string(1, act) + " " + von + " " + bis + " " + dates + " " + days + " " + action;
}

// Supplies four known servers on one port and a netcall whose outcome the tests choose.
class TimingTest : public NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    // Reads the member at every call, so setting now is enough to move the time.
    wallclock.install([this] { return now; });
    nc->routines.isboxf = ([this](const std::string& b) { return boxes.count(b) > 0; });
    nc->routines.boxinfof = ([](const std::string&, std::int32_t& cm, std::uint8_t& port, std::int32_t& rw) {
      // Two connects allowed, port 1, 120 seconds until redial; the retry times expected below
      // follow from these.
      cm = 2;
      port = 1;
      rw = 120;
    });
    nc->routines.netcallf = ([this](const std::string& box, bool, bool& connected) {
      // The time is recorded with the server, so a test can check both the order and the moment of
      // the calls.
      calls.push_back(box + "@" + dunrik::time());
      // Both results are read when the call is made, so a test can change them between two passes.
      connected = connect;
      return ok;
    });
    // Off, because all servers share a port: otherwise a call without connection would hold up the
    // next server too. The tests of the port pause switch it on again.
    for (ComRec& c : comn) c.postsperre = false;
  }
  void TearDown() override
  {
    for (ComRec& c : comn) c.postsperre = true;
    NetcallFixture::TearDown();
  }
  void at(int y, int mo, int d, int h, int mi, int s = 0) { now = localtimet(y, mo, d, h, mi, s); }
  std::vector<std::string> table(const TimedRun& r)
  {
    std::vector<std::string> t;
    // Window and action are enough to compare; the other fields are checked where they matter.
    for (const TimeRec& e : r.table) t.push_back(e.von + "-" + e.bis + " " + trim(e.action));
    return t;
  }

  std::time_t now = 0;
  std::map<std::string, int> boxes{{"BOX", 1}, {"A", 1}, {"B", 1}, {"C", 1}};
  std::vector<std::string> calls;
  bool connect = false, ok = false;
};

TEST_F(TimingTest, DayTableAcrossMidnightDatesAndWeekdays)
{
  struct Case {
    const char* name;
    int h, mi;              // the time the table is built (Wed 16.12.2026)
    // An entry counts as done if its recorded time lies in the same part of the same day. At 00:30
    // on the 16th, a record of 00:10 that day removes the morning part, while one of 22:30 on the
    // 15th leaves this evening's part standing.
    std::string timingdat;  // TIMING.DAT
    // A window from 22:00 to 02:00 becomes two entries, 00:00-02:00 and 22:00-23:59, and a part
    // already over is dropped. A date range is not split like this: 01.12. to 31.01. gives nothing
    // on 16.12.
    std::vector<std::string> liste;
    // In order of start time, whatever the order of the list. With equal starts PACK until 11:00
    // comes before REORG until 20:00.
    std::vector<std::string> want;
  };
  const std::string wrap = "NETCALL BOX";
  const std::vector<Case> cases = {
      {"evening at 23:00", 23, 0, "", {line("22:00", "02:00", wrap)}, {"22:00-23:59 NETCALL BOX"}},
      {"both parts at 00:30", 0, 30, "", {line("22:00", "02:00", wrap)},
       {"00:00-02:00 NETCALL BOX", "22:00-23:59 NETCALL BOX"}},
      {"morning done today", 0, 30, "NETCALL BOX=16.12.26 00:10\r\n", {line("22:00", "02:00", wrap)},
       {"22:00-23:59 NETCALL BOX"}},
      {"evening done yesterday", 0, 30, "NETCALL BOX=15.12.26 22:30\r\n", {line("22:00", "02:00", wrap)},
       {"00:00-02:00 NETCALL BOX"}},
      {"across the year end never", 10, 0, "", {line("08:00", "20:00", wrap, "01.12. 31.01.")}, {}},
      {"weekday not marked", 10, 0, "", {line("08:00", "20:00", wrap, "01.01. 31.12.", "\xFE\xFE     ")}, {}},
      {"Wednesday marked", 10, 0, "", {line("08:00", "20:00", wrap, "01.01. 31.12.", "  \xFE    ")},
       {"08:00-20:00 NETCALL BOX"}},
      {"inactive", 10, 0, "", {line("08:00", "20:00", wrap, "01.01. 31.12.", kAll, ' ')}, {}},
      {"window closed", 21, 0, "", {line("08:00", "20:00", wrap)}, {}},
      {"unknown server and command", 10, 0, "", {line("08:00", "20:00", "NETCALL NOBOX"), line("08:00", "20:00", "DANCE")}, {}},
      {"sorted by start", 10, 0, "",
       {line("12:00", "13:00", "END"), line("09:00", "20:00", "REORG"), line("09:00", "11:00", "PACK")},
       {"09:00-11:00 PACK", "09:00-20:00 REORG", "12:00-13:00 END"}},
      {"executed already", 10, 0, "EXEC X=16.12.26 09:30\r\n", {line("09:00", "11:00", "EXEC x")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at(2026, 12, 16, c.h, c.mi);
    // Otherwise the record of one case would remove entries in the next.
    std::filesystem::remove(path("TIMING.DAT"));
    if (!c.timingdat.empty()) spit(path("TIMING.DAT"), c.timingdat);
    TimedRun r;
    r.liste = c.liste;
    r.parse_liste();
    EXPECT_EQ(table(r), c.want);
  }
}

TEST_F(TimingTest, DayTableIsCapped)
{
  at(2026, 12, 16, 10, 0);
  TimedRun r;
  for (int i = 0; i < 120; ++i) r.liste.push_back(line("09:00", "20:00", "REORG"));
  r.parse_liste();
  // Of the 120 lines, those beyond the limit are left out without an error.
  EXPECT_EQ(r.table.size(), kMaxDayEntries);
}

TEST_F(TimingTest, AddTimeAndEndTime)
{
  EXPECT_EQ(addtime("10:00:00", 120), "10:02:00");
  // The hour is not wrapped at midnight: 24:01:00 still compares greater than any time of this
  // day, where 00:01:00 would look long past.
  EXPECT_EQ(addtime("23:59:00", 120), "24:01:00");
  struct Case {
    std::string t;
    int n;
    std::string want;
  };
  for (const Case& c : std::vector<Case>{{"10:00:59", 1, "10:01:00"}, {"10:59:59", 1, "11:00:00"},
                                         {"10:00:00", -1, "09:59:59"}, {"10:01:00", -1, "10:00:59"}}) {
    std::string t = c.t;
    // Changes the string in place and carries through minutes and hours in both directions.
    addendtime(t, c.n);
    EXPECT_EQ(t, c.want) << c.t << " " << c.n;
  }
}

TEST_F(TimingTest, FailedNetcallsAreRetriedAfterTheRedialWait)
{
  at(2026, 12, 16, 10, 0);
  TimedRun r;
  r.liste = {line("09:00", "12:00", "NETCALL A"), line("09:00", "12:00", "NETCALL B")};
  r.begin_day();
  // Entries are due at once, so the countdown ends at the present time.
  EXPECT_EQ(r.endtime, "10:00:00");
  // A: no connection. It waits behind B (due now) with its retry time.
  EXPECT_TRUE(r.pass(""));
  EXPECT_EQ(calls, (std::vector<std::string>{"A@10:00:00"}));
  ASSERT_EQ(r.table.size(), 2u);
  EXPECT_EQ(trim(r.table[0].action), "NETCALL B");
  EXPECT_EQ(r.table[1].nxtime, "10:02:00");
  // The index is the port number, so 1 is the port both servers use. The time is kept for a port
  // that got no connection.
  EXPECT_EQ(r.lastbusy[1], "10:00:00");
  // B: reached but failed; two connects allowed, so one retry.
  connect = true;
  EXPECT_TRUE(r.pass(""));
  ASSERT_EQ(r.table.size(), 2u);
  EXPECT_TRUE(r.netcalls);
  // Nothing is due before 10:02:00.
  at(2026, 12, 16, 10, 1, 59);
  // One second before the retry time: the pass goes on but calls nobody.
  EXPECT_TRUE(r.pass(""));
  EXPECT_EQ(calls.size(), 2u);
  // At 10:02 A is tried again and succeeds; B's last connect fails: done.
  at(2026, 12, 16, 10, 2);
  ok = true;
  EXPECT_TRUE(r.pass(""));
  ok = false;
  EXPECT_TRUE(r.pass(""));
  EXPECT_EQ(calls, (std::vector<std::string>{"A@10:00:00", "B@10:00:00", "A@10:02:00", "B@10:02:00"}));
  EXPECT_TRUE(r.table.empty());
  // With an empty table the countdown runs to the end of the day.
  EXPECT_EQ(r.endtime, "24:00:00");
}

TEST_F(TimingTest, PortPauseAfterACallWithoutConnection)
{
  // comn counts from 0, port numbers from 1: this is port 1.
  comn[0].postsperre = true;
  at(2026, 12, 16, 10, 0);
  TimedRun r;
  r.liste = {line("09:00", "12:00", "NETCALL A"), line("09:00", "12:00", "NETCALL B")};
  r.begin_day();
  r.pass("");
  EXPECT_EQ(r.endtime, "10:02:00");  // B waits for the pause of the port A got no connection on
  // The clock has not moved, so this pass must not call B.
  r.pass("");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimingTest, ThePortPauseBeforeAnyCallWithoutConnection)
{
  // The dial lock is on (its default): calls that all reach their servers
  // run one after the other at once.
  comn[0].postsperre = true;
  at(2026, 12, 16, 10, 0);
  TimedRun r;
  r.liste = {line("09:00", "12:00", "NETCALL A"), line("09:00", "12:00", "NETCALL B"),
             line("09:00", "12:00", "NETCALL C")};
  r.begin_day();
  ok = connect = true;
  // The port has no time without connection yet, and computing the pause from that starting value
  // must not throw.
  for (int i = 0; i < 3; ++i) ASSERT_NO_THROW(r.pass(""));
  EXPECT_EQ(calls, (std::vector<std::string>{"A@10:00:00", "B@10:00:00", "C@10:00:00"}));
  // A call that reached its server leaves the starting value, so no pause follows it.
  EXPECT_EQ(r.lastbusy[1], "00:00:00");
}

TEST_F(TimingTest, TheMarkersGoWhenTheRunEndsByAnError)
{
  at(2026, 12, 16, 10, 0);
  spit(path("NETCALL.DAT"), "A B\r\n");
  nc->routines.netcallf = ([](const std::string&, bool, bool&) -> bool { throw std::runtime_error("broken"); });
  // The exception passes through autotiming to the caller, yet both marker files must be gone by
  // then, or they would tell of a run still going on.
  EXPECT_THROW(autotiming(-1, true, false, true, 1), std::runtime_error);
  EXPECT_FALSE(exists("NETCALL.ALL"));
  EXPECT_FALSE(exists("NETCALL.END"));
}

TEST_F(TimingTest, RetryAfterTheLastMinuteIsNeverReached)
{
  at(2026, 12, 16, 23, 59);
  TimedRun r;
  r.liste = {line("23:00", "23:59", "NETCALL A")};
  r.begin_day();
  // The failed call is planned again for 23:59 plus 120 seconds. The entry stays in the table, but
  // the clock returns to 00:00 before it could reach 24:01.
  r.pass("");
  ASSERT_EQ(r.table.size(), 1u);
  EXPECT_EQ(r.table[0].nxtime, "24:01:00");
  EXPECT_EQ(r.endtime, "24:01:00");
}

TEST_F(TimingTest, QuitEndsTheRunWithItsCode)
{
  struct Case {
    std::string action;
    int code;
    // QUIT_ONCE is entered in TIMING.DAT so that it is not carried out again that day; plain QUIT
    // leaves no record.
    bool recorded;
  };
  // A number too large for an exit code, such as 300, gives 0, just as a missing one does.
  for (const Case& c : std::vector<Case>{{"QUIT 7", 7, false}, {"QUIT 300", 0, false}, {"QUIT_ONCE 3", 3, true}, {"QUIT", 0, false}}) {
    SCOPED_TRACE(c.action);
    at(2026, 12, 16, 10, 0);
    std::filesystem::remove(path("TIMING.DAT"));
    quit = false;
    TimedRun r;
    r.liste = {line("09:00", "11:00", c.action)};
    r.begin_day();
    EXPECT_FALSE(r.pass(""));
    EXPECT_TRUE(r.quit);
    // The run's own member and the global flag are both set: the first ends this run, the second
    // the program.
    EXPECT_TRUE(quit);
    EXPECT_EQ(r.errlevel, c.code);
    EXPECT_EQ(std::filesystem::exists(path("TIMING.DAT")), c.recorded);
  }
  quit = false;
  errlevel = 0;
}

TEST_F(TimingTest, ListNumberIsAskedWhenNoneIsGiven)
{
  at(2026, 12, 16, 10, 0);
  // The extension is the list's number, so this is list 3.
  std::ofstream(path("TIMING.3"), std::ios::binary) << line("09:00", "11:00", "QUIT 5") << "\r\n";
  int asked = 0;
  bool cancel = true;
  nc->dialogs.readtimingnrf = ([&](bool& brk) {
    ++asked;
    brk = cancel;
    // The hook returns 3 even when cancelled, so the first call also shows that brk outweighs the
    // number.
    return std::int32_t{3};
  });
  // Esc in the number dialog runs nothing.
  EXPECT_FALSE(autotiming(0, false, false, false, 1));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(quit);
  // The number given runs that list; a number in the call asks nothing.
  cancel = false;
  autotiming(0, false, false, false, 1);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(quit);
  EXPECT_EQ(errlevel, 5);
  quit = false;
  errlevel = 0;
  autotiming(3, false, false, false, 1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(errlevel, 5);
  quit = false;
  errlevel = 0;
}

TEST_F(TimingTest, KeysMoveTheCountdown)
{
  at(2026, 12, 16, 10, 0);
  TimedRun r;
  r.liste = {line("11:00", "12:00", "REORG")};
  r.begin_day();
  EXPECT_EQ(r.endtime, "11:00:00");
  // A plus puts the end one second later, a minus one second earlier.
  r.pass("+");
  EXPECT_EQ(r.endtime, "11:00:01");
  r.pass("-");
  r.pass("-");
  EXPECT_EQ(r.endtime, "10:59:59");
  r.endtime = "10:00:01";
  // From 10:00:01 a minus reaches the present time and stops there. REORG stays in the table,
  // since its own start at 11:00 has not come.
  r.pass("-");  // down to now, not below
  EXPECT_EQ(r.endtime, "10:00:00");
  EXPECT_EQ(r.table.size(), 1u);
  r.endtime = "23:59:59";
  // The end is not pushed past the last second of the day.
  r.pass("+");
  EXPECT_EQ(r.endtime, "23:59:59");
  EXPECT_FALSE(r.pass(keyesc));
}

TEST_F(TimingTest, NetcallListMarksAndEndsByItself)
{
  at(2026, 12, 16, 10, 0);
  bool brk = false;
  spit(path("NETCALL.DAT"), "A\r\nX  B   C\r\n");
  // The last argument picks the line of NETCALL.DAT: the second, with its unknown X and uneven
  // blanks.
  std::vector<std::string> l = makeallliste(brk, true, true, 2);
  ASSERT_FALSE(brk);
  ASSERT_EQ(l.size(), 2u);  // X is no server
  // The entry is valid from now until the end of the day, on all dates and weekdays, so it is due
  // at once.
  EXPECT_EQ(l[0], "+ 10:00 23:59 01.01. 31.12. " + kAll + " NETCALL B");
  TimedRun r;
  r.liste = l;
  // Makes the run end after its last call instead of waiting for the end of the day.
  r.netcalllist = true;
  makenetcallall();
  EXPECT_TRUE(exists("NETCALL.ALL"));
  r.begin_day();
  ok = true;
  EXPECT_TRUE(r.pass(""));
  // After the first of two calls the marker still stands for a run in progress.
  EXPECT_TRUE(exists("NETCALL.ALL"));
  EXPECT_FALSE(r.pass(""));  // the last call: renamed, then the run ends
  EXPECT_FALSE(exists("NETCALL.ALL"));
  EXPECT_TRUE(exists("NETCALL.END"));
  EXPECT_EQ(calls, (std::vector<std::string>{"B@10:00:00", "C@10:00:00"}));
  removenetcallmarks();
  EXPECT_FALSE(exists("NETCALL.END"));
  // Unattended, an empty or missing list is no run.
  makeallliste(brk, true, true, 5);
  EXPECT_TRUE(brk);
  // The message carries the number of the list that could not be used.
  EXPECT_EQ(errors.back(), "E1019 5");
}

TEST_F(TimingTest, NetcallDatIsAlwaysTwentyLines)
{
  spit(path("NETCALL.DAT"), "A B\r\n");
  readnetcallspecialdata();
  // The lists count from 1. The blanks around the text are cut when it is written.
  netcallspeciallist[3] = "  C  ";
  ASSERT_TRUE(writenetcallspecialdata());
  std::string want = "A B\r\n\r\nC\r\n";
  // Empty lists are written as empty lines, so a list keeps its number as its position in the
  // file.
  for (int i = 4; i <= 20; ++i) want += "\r\n";
  EXPECT_EQ(slurp(path("NETCALL.DAT")), want);
  // Lines after the twentieth are not read.
  std::string many;
  for (int i = 1; i <= 25; ++i) many += "L" + std::to_string(i) + "\r\n";
  spit(path("NETCALL.DAT"), many);
  readnetcallspecialdata();
  EXPECT_EQ(netcallspeciallist[20], "L20");
}

TEST_F(TimingTest, EditorOfTheSpecialLists)
{
  spit(path("NETCALL.DAT"), "A\r\n");
  int edited = 0;
  // Stands for the line editor; nr shows which list the selection bar was on.
  nc->dialogs.editlistf = ([&](std::string& l, int nr) {
    edited = nr;
    l = "  B  C ";
  });
  // The keys are queued beforehand: down twice to list 3, Enter to edit it, End to move the bar
  // away, Esc to leave. The change must be on disk afterwards.
  keyboard(keydown + keydown + keycr + keyend + keyesc);
  editnetcalldat();
  EXPECT_EQ(edited, 3);
  // Cutting the blanks at the ends leaves the two between B and C alone.
  std::string want = "A\r\n\r\nB  C\r\n";
  for (int i = 4; i <= 20; ++i) want += "\r\n";
  EXPECT_EQ(slurp(path("NETCALL.DAT")), want);
}

TEST_F(TimingTest, CountdownOfTheTimedNetcall)
{
  struct Case {
    int h, mi, s;
    std::string zeit, want;
  };
  // During the named minute itself nothing is left to wait, even at 10:00:30. From 10:01:00 on the
  // time means tomorrow, 23:59:00 away; likewise 00:00 seen from 23:59 is one minute ahead.
  for (const Case& c : std::vector<Case>{{10, 0, 30, "10:00", "00:00:00"},
                                         {10, 1, 0, "10:00", "23:59:00"},
                                         {9, 58, 30, "10:00", "00:01:30"},
                                         {23, 59, 0, "00:00", "00:01:00"}}) {
    at(2026, 12, 16, c.h, c.mi, c.s);
    EXPECT_EQ(timeleft(c.zeit), c.want) << c.zeit;
  }
}

TEST_F(TimingTest, BufferFromTheCommandLine)
{
  addbox("2:240/5", "FIDO", 30);
  spit(path("OUT.PP"), zmsg("/FIDO/TEST", "outgoing", "o1@box.de"));
  struct Case {
    std::string arg, error;
  };
  // An argument without a colon and an unknown server have messages of their own, and in both
  // cases the buffer file must stay.
  for (const Case& c : std::vector<Case>{{"NOCOLON", "E716"}, {"NOBOX:" + path("OUT.PP"), "E709 NOBOX"}}) {
    errors.clear();
    autosend(c.arg);
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }
  EXPECT_TRUE(exists("OUT.PP"));
  errors.clear();
  // The colon separates server and file, so the one in the address 2:240/5 is typed as an
  // underscore. After success the messages are in the server's own buffer and the source file is
  // gone.
  autosend("2_240/5:" + path("OUT.PP"));
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(exists("OUT.PP"));
  EXPECT_NE(slurp(path("FIDO.PP")).find("BET: outgoing"), std::string::npos);
}

TEST_F(TimingTest, CommandLineAutomation)
{
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> errors;
    bool end;
  };
  // No TIMING.3 exists, so /t:3 reports an error. The program goes on after it unless /x is given
  // as well.
  const std::vector<Case> cases = {
      {{"/n:NOBOX"}, {"E717 NOBOX"}, false},
      {{"/nsp:25"}, {"E749 25"}, false},
      {{"/t:3"}, {"E1006"}, false},
      {{"/t:3", "/x"}, {"E1006"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // The options are kept globally and would add up from case to case.
    resetcmdline();
    errors.clear();
    readpar(c.args);
    EXPECT_EQ(automode(), c.end);
    EXPECT_EQ(errors, c.errors);
  }
  resetcmdline();
  // A timing list that ends with QUIT ends the program too.
  at(2026, 12, 16, 10, 0);
  spit(path("TIMING.4"), line("09:00", "11:00", "QUIT 7") + "\r\n");
  readpar(std::vector<std::string>{"/t:4"});
  EXPECT_TRUE(automode());
  EXPECT_EQ(errlevel, 7);
  resetcmdline();
  quit = false;
  errlevel = 0;
}

TEST_F(TimingTest, DatesOfTimingDat)
{
  EXPECT_EQ(reorgdate(), "");
  spit(path("TIMING.DAT"), "NETCALL BOX=01.02.26 03:04\r\nREORG=05.11.23 14:07\r\n");
  // Date and time are turned round to year, month, day, hour, minute: 05.11.23 14:07 becomes
  // 2311051407, and such strings compare in order of time.
  EXPECT_EQ(reorgdate(), "2311051407");
  // The key includes the equals sign and has to be given with it.
  EXPECT_EQ(timingdate("NETCALL BOX="), "2602010304");
  // An entry that is not in the file gives the same empty answer as a missing file.
  EXPECT_EQ(timingdate("PACK="), "");
}

}  // namespace
}  // namespace dunrik::test

namespace dunrik::test {
namespace {

TEST_F(TimingTest, PackNodeDiffsAndTheScreenSaver)
{
  std::vector<std::string> done;
  nc->maintenance.packf = ([&](const std::string& f, bool force) { done.push_back("pack " + f + (force ? " forced" : "")); });
  nc->routines.dodiffsf = ([&](const std::string& mask) { done.push_back("diffs " + mask); });
  int saver = -1;
  nc->maintenance.screensaverf = ([&](std::int32_t s) { saver = s; });
  at(2026, 12, 16, 10, 0);
  TimedRun r;
  r.liste = {line("09:00", "11:00", "PACK"), line("09:00", "11:00", "NODEDIFFS")};
  r.begin_day();
  r.pass("");
  // One entry is carried out per pass, so two entries need two passes.
  r.pass("");
  EXPECT_EQ(done, (std::vector<std::string>{"pack ", "diffs " + filepath + "*.*"}));
  // The saver runs when its countdown ends and more than 10 seconds are left,
  // until 2 seconds before the next entry.
  const std::int32_t keep = scsavetime;
  struct Case {
    std::string endtime;
    int ticks, want;
  };
  // With 60 seconds left, the fourth tick does nothing and the fifth starts the saver for 60 - 2 =
  // 58 seconds. With exactly 10 seconds left it does not start.
  for (const Case& c : std::vector<Case>{{"10:01:00", 4, -1}, {"10:01:00", 5, 58}, {"10:00:10", 5, -1}}) {
    SCOPED_TRACE(c.endtime + " " + std::to_string(c.ticks));
    scsavetime = 5;
    saver = -1;
    TimedRun t;
    t.liste = {line("10:01", "11:00", "REORG")};
    t.begin_day();
    // Replaces the end that begin_day worked out. The clock stands still during the ticks, so the
    // time left remains the same.
    t.endtime = c.endtime;
    for (int i = 0; i < c.ticks; ++i) t.tick();
    EXPECT_EQ(saver, c.want);
  }
  // The saver's delay is a global setting and was changed for each case.
  scsavetime = keep;
}

TEST_F(TimingTest, CrashPlaceholdersBecomeOneLinePerNode)
{
  const std::string head = "+ 10:00 23:59 01.01. 31.12. " + kAll + " ";
  std::vector<RequestBlock> blocks(4);
  blocks[0].adr = "2:240/1";  // crash mark only
  blocks[0].crash = true;
  blocks[1].adr = "2:240/2";  // an open request
  blocks[1].requests = blocks[1].open = true;
  blocks[2].adr = "2:240/3";  // crash mark, requests all asked for before
  blocks[2].crash = blocks[2].requests = blocks[2].requested = true;
  blocks[3].adr = "2:240/9";  // a configured server
  blocks[3].crash = true;
  // False for an address that is a configured server; such a block gets no crash line even though
  // it is marked.
  const auto node = [](const std::string& adr) { return adr != "2:240/9"; };
  // The new lines take the place of their placeholder, so REORG keeps its position between them.
  // CRASHS stands for the crash marks, REQUESTS for the open requests; node 3 has no open request
  // and so appears under CRASHS alone.
  std::vector<std::string> l = {head + "CRASHS", line("11:00", "12:00", "REORG"), head + "REQUESTS"};
  resolvecrashs(l, blocks, node);
  EXPECT_EQ(l, (std::vector<std::string>{head + "CRASH 2:240/1", head + "CRASH 2:240/3", line("11:00", "12:00", "REORG"),
                                         head + "CRASH 2:240/2"}));
  // A list of 100 lines takes no more.
  std::vector<std::string> full(99, line("11:00", "12:00", "REORG"));
  full.push_back(head + "CRASHS");
  // The placeholder goes, but neither of its two nodes is added: 100 - 1 = 99 lines.
  resolvecrashs(full, blocks, node);
  EXPECT_EQ(full.size(), 99u);
}

TEST_F(TimingTest, TheDialogBeforeAnInteractiveRun)
{
  at(2026, 12, 16, 10, 0);
  bool brk = false;
  // No special lists: the offer to create them, and no run.
  int offers = 0;
  nc->routines.askcreatef = ([&] {
    ++offers;
    return false;
  });
  makeallliste(brk, false, true, 1);
  EXPECT_TRUE(brk);
  EXPECT_EQ(offers, 1);
  // The first list is empty, so the dialog has to offer the second.
  spit(path("NETCALL.DAT"), "\r\nA B\r\n");
  struct Case {
    const char* name;
    std::string typed;  // empty: Esc
    std::vector<std::string> calls;
  };
  std::vector<std::string> offered;
  for (const Case& c : std::vector<Case>{{"as offered", " 2:  A B", {"A", "B"}},
                                         {"one server without the number", "c", {"C"}},
                                         {"Esc", "", {}}}) {
    SCOPED_TRACE(c.name);
    nc->routines.runtextf = ([&](std::string& t, bool special) {
      // Tells the dialog that the text comes from the special lists.
      EXPECT_TRUE(special);
      offered.push_back(t);
      // The hook changes the offered text as a user would. The number in front may stay or be left
      // out, and small letters find the server too.
      t = c.typed;
      return !c.typed.empty();
    });
    const std::vector<std::string> l = makeallliste(brk, false, true, 1);
    // Esc sets brk, and no entries come back.
    EXPECT_EQ(brk, c.calls.empty());
    std::vector<std::string> names;
    // The server's name is what follows the last blank of a list line.
    for (const std::string& e : l) names.push_back(e.substr(e.rfind(' ') + 1));
    EXPECT_EQ(names, c.calls);
  }
  EXPECT_EQ(offered.front(), " 2:  A B");
}

TEST_F(TimingTest, PackAndArchiveViewerFromTheCommandLine)
{
  std::vector<std::string> done;
  nc->maintenance.packf = ([&](const std::string& f, bool force) { done.push_back("pack " + f + (force ? " forced" : "")); });
  nc->maintenance.arcviewerf = ([&](const std::string& fn) { done.push_back("view " + fn); });
  // The directory from which the program was called; a file name without a path is looked for
  // there.
  shellpath = dir + "/";
  spit(path("FILES.ZIP"), "PK");
  struct Case {
    std::string arg;
    std::vector<std::string> done, errors;
    bool end;
  };
  // A name after /xpack: is turned into capitals, the file name after /av: is not. The viewer ends
  // the program even when the file is missing, while packing lets it go on.
  const std::vector<Case> cases = {
      {"/pack", {"pack "}, {}, false},
      {"/xpack", {"pack  forced"}, {}, false},
      {"/xpack:msgs", {"pack MSGS forced"}, {}, false},
      {"/av:FILES.ZIP", {"view " + dir + "/FILES.ZIP"}, {}, true},
      {"/av:" + dir + "/FILES.ZIP", {"view " + dir + "/FILES.ZIP"}, {}, true},
      {"/av:NONE.ZIP", {}, {"E718 " + dir + "/NONE.ZIP"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    resetcmdline();
    errors.clear();
    done.clear();
    readpar(std::vector<std::string>{c.arg});
    EXPECT_EQ(automode(), c.end);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(errors, c.errors);
  }
  resetcmdline();
  // Global as well, and cleared so that later tests do not resolve names against this directory.
  shellpath.clear();
}

}  // namespace
}  // namespace dunrik::test
