// The browser's small tools: the calendar against ncal (weekdays, the
// 1582 gap, leap years, the Easter-based holidays), the calendar box, the
// screenshot file, the screen saver on the fake clock, the disk figures
// against df and find, the database box's lines, the board and user lists
// exported byte-exact and imported, and the guess of a foreign buffer's
// net type with its conversion.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/calendar.h"
#include "base/settings.h"
#include "browser/calendar.h"
#include "browser/foreignimport.h"
#include "browser/listexport.h"
#include "browser/screensaver.h"
#include "browser/sysstats.h"
#include "../platform/scratch.h"
#include "commands_fixture.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "platform/system.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/mouse.h"

namespace dunrik::test {
namespace {

// Reads in binary mode so that CRLF line ends and control characters reach the comparisons
// unchanged. A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& fn)
{
  std::ifstream in(fn, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the standard output of a shell command. The exit status is dropped, so callers can only
// judge the text: a failed start and a command that prints nothing both come back empty, which is
// how the tests notice that ncal is not installed.
std::string run(const std::string& cmd)
{
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// --- the calendar against ncal ---------------------------------------------

// ncal's months with Monday first and the Italian reform (15 October
// 1582), for every month of the years, in one shell run: "m/y" -> day ->
// (weekday 1..7, week column).
using NcalMonth = std::map<int, std::pair<int, int>>;
// Parses the output by counting lines. The echoed "@ m/y" line sets the map key and the counter wd
// to -1, the title raises it to 0, and the next seven lines are the weekday rows 1 (Monday) to 7
// (Sunday).
std::map<std::string, NcalMonth> ncalmonths(const std::vector<int>& years)
{
  std::string ys;
  for (int y : years) ys += " " + std::to_string(y);
  const std::string out =
      run("for y in" + ys + "; do for m in $(seq 12); do echo \"@ $m/$y\"; ncal -h -M -s IT $m $y; done; done");
  std::map<std::string, NcalMonth> months;
  std::istringstream in(out);
  std::string line, key;
  int wd = 0;
  while (std::getline(in, line)) {
    if (line.rfind("@ ", 0) == 0) {
      key = line.substr(2);
      wd = -1;  // the title comes next
      continue;
    }
    // The increment has to happen for skipped lines too, since the row's position is the only
    // source of the weekday. Whatever follows the seventh row is ignored.
    if (++wd < 1 || wd > 7) continue;
    // A row is a two-letter day name and a blank, then cells three characters apart. Cell k starts
    // at 3 + 3k, so the third week is read from column 9. The bound keeps a full two-character
    // cell inside the line, and blank cells mean that the weekday has no date in that week.
    for (size_t k = 0; 3 + 3 * k + 2 <= line.size(); ++k) {
      const std::string cell = line.substr(3 + 3 * k, 2);
      if (cell != "  ") months[key][std::stoi(cell)] = {wd, static_cast<int>(k)};
    }
  }
  return months;
}

TEST(MonthCalendar, MonthsAsNcalShowsThem)
{
  if (run("command -v ncal").empty()) GTEST_SKIP() << "ncal is not installed";
  const std::vector<int> years = {1, 100, 1500, 1582, 1583, 1600, 1700, 1900, 2000, 2024, 2100, 3000};
  const auto want = ncalmonths(years);
  for (int y : years)
    for (int m = 1; m <= 12; ++m) {
      NcalMonth got;
      // Brings the grid into the same form as ncal's, so that one map comparison finds missing
      // days, extra days, wrong weekdays and wrong week columns alike.
      for (const CalDay& d : calgrid(m, y)) got[d.day] = {d.weekday, d.week};
      const std::string key = std::to_string(m) + "/" + std::to_string(y);
      ASSERT_TRUE(want.count(key)) << key;
      EXPECT_EQ(got, want.at(key)) << key;
    }
}

TEST(MonthCalendar, EdgeMonths)
{
  EXPECT_EQ(calfirstday(1, 2024), 1);
  EXPECT_EQ(calfirstday(9, 2024), 7);
  EXPECT_EQ(calfirstday(10, 1582), 1);
  const auto oct = calgrid(10, 1582);
  // October 1582 lost the 5th to the 14th, so 31 - 10 = 21 days remain. The list has no holes for
  // them: index 3 is the 4th and index 4 is already the 15th.
  ASSERT_EQ(oct.size(), 21u);
  EXPECT_EQ(oct[3].day, 4);
  EXPECT_EQ(oct[4].day, 15);
  EXPECT_EQ(oct[4].weekday, 5);
  // Up to 1582 every fourth year is a leap year, so 1500 and year 4 have 29 days. From 1583 on,
  // centuries count only when divisible by 400, which gives 1900 28 days and 2000 29.
  const struct {
    int y, days;
  } febs[] = {{1900, 28}, {1500, 29}, {2000, 29}, {2024, 29}, {2023, 28}, {1583, 28}, {1584, 29}, {4, 29}};
  for (const auto& f : febs) EXPECT_EQ(calmonthdays(2, f.y), f.days) << f.y;
}

TEST(MonthCalendar, EasterHolidaysAsNcal)
{
  if (run("command -v ncal").empty()) GTEST_SKIP() << "ncal is not installed";
  using namespace std::chrono;
  const bool saved = autofeier;
  autofeier = true;
  // One shell run prints one line per year, and the loop below reads them in step. Starting a
  // process for each of the 109 years would be far slower.
  std::istringstream dates(run("for y in $(seq 1991 2099); do ncal -e $y; done"));  // "mm/dd/yy"
  for (int y = 1991; y <= 2099; ++y) {
    std::string e;
    ASSERT_TRUE(std::getline(dates, e)) << y;
    ASSERT_GE(e.size(), 5u) << y;
    // Month and day come from the text, as "03/31" gives 3 and 31, while the year is taken from
    // the loop because the printed one has only two digits.
    const sys_days easter{year{y} / std::stoi(e.substr(0, 2)) / std::stoi(e.substr(3, 2))};
    const struct {
      // Days from Easter Sunday: -2 is Good Friday, 1 Easter Monday, 39 Ascension Day and 50 Whit
      // Monday, each with neighbours that must stay plain. No offset is a multiple of seven, so
      // the highlighting of Sundays cannot hide a wrong holiday.
      int offset;
      bool holiday;
    } days[] = {{-3, false}, {-2, true}, {-1, false}, {1, true}, {2, false}, {39, true}, {40, false}, {50, true},
                {51, false}};
    for (const auto& d : days) {
      // Adding to sys_days carries over month ends: 31 March 2024 plus 1 becomes 1 April.
      const year_month_day ymd{easter + std::chrono::days{d.offset}};
      const fdate f{static_cast<uint8_t>(unsigned(ymd.day())), static_cast<uint8_t>(unsigned(ymd.month())),
                    static_cast<uint16_t>(int(ymd.year()))};
      const int wd = weekday{ymd}.iso_encoding();
      EXPECT_EQ(calhighlight(f, wd, {}), d.holiday || wd == 7) << y << " Easter " << d.offset;
    }
  }
  autofeier = saved;
}

TEST(MonthCalendar, OwnDatesAndOldYears)
{
  char tmpl[] = "/tmp/dunrik_feier_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string fn = std::string(tmpl) + "/FEIERTAG.DAT";
  // Four lines give two entries: the comment and the empty line are skipped, and the text after
  // the first date does no harm. Two-digit years fall into different centuries, 25 becoming 2025
  // and 99 becoming 1999.
  std::ofstream(fn, std::ios::binary) << "# own dates\r\n\r\n24.12.25 2\r\n01.07.99\r\n";
  const auto feier = readfeier(fn);
  ASSERT_EQ(feier.size(), 2u);
  EXPECT_EQ(feier[0].j, 2025);
  EXPECT_EQ(feier[1].j, 1999);
  EXPECT_TRUE(calhighlight({24, 12, 2025}, 3, feier));
  // An own date counts for its own year only, so the entry for 2025 leaves the same day of 2024
  // plain.
  EXPECT_FALSE(calhighlight({24, 12, 2024}, 2, feier));
  EXPECT_TRUE(calhighlight({1, 7, 1999}, 4, feier));
  // 1990 and before: Sundays only.
  EXPECT_FALSE(calhighlight({25, 12, 1990}, 2, feier));
  EXPECT_TRUE(calhighlight({30, 12, 1990}, 7, feier));
  std::filesystem::remove_all(tmpl);
}

TEST(MonthCalendar, MouseAnchors)
{
  // A click is turned into a key by its position, and anything that does not match is passed on
  // unchanged. Outside the box it is the release that closes: at 10,10 mauslup becomes keyesc,
  // while the press mausleft stays as it is.
  const struct {
    taste in;
    int x, y;
    taste out;
  } cases[] = {{mausleft, 58, 9, keyup},   {mausleft, 57, 18, keydown}, {mausleft, 43, 14, keyleft},
               {mausleft, 72, 13, keyrght}, {mausldouble, 58, 8, keyup}, {mausrup, 60, 12, keyesc},
               {mauslup, 10, 10, keyesc},  {mauslup, 60, 12, mauslup},  {mausleft, 10, 10, mausleft},
               {keyup, 1, 1, keyup}};
  for (const auto& c : cases) EXPECT_EQ(calmouse(c.in, c.x, c.y), c.out) << c.x << "," << c.y;
}

// --- on the fixture screen --------------------------------------------------

class Tools : public Commands {
 protected:
  void SetUp() override
  {
    // The base fixture has to run first because extractpath is built from its directory. The
    // trailing slash matters, as a bare file name is appended to the path directly.
    Commands::SetUp();
    masksetwrapmode(endonlast);  // as the start-up sets up every form
    savedextract = extractpath;
    extractpath = dir + "/";
  }
  void TearDown() override
  {
    extractpath = savedextract;
    Commands::TearDown();
  }
  std::string savedextract;
};

TEST_F(Tools, CalendarBox)
{
  // The 24th is highlighted below only because of this file. The 25th is not in it and so shows
  // that the built-in holidays work as well.
  std::ofstream(dir + "/FEIERTAG.DAT", std::ios::binary) << "24.12.26\r\n";
  EXPECT_FALSE(playrun("", kalender));
  EXPECT_TRUE(cal_active);
  EXPECT_EQ(cells(46, 9, 13), "Month 12/2026");
  EXPECT_EQ(cells(45, 11, 26), "Mo  Tu  We  Th  Fr  Sa  Su");
  // 1 December 2026 is a Tuesday; the 10th is today, the 24th and 25th
  // holidays, the 6th a Sunday.
  EXPECT_EQ(cells(49, 13, 2), " 1");
  // A day stands at column 45 + 4 * (weekday - 1) and row 13 + week, counting weeks from 0. The
  // 24th is a Thursday in week 3, hence 57,16. The Wednesday before it, at 53,16, must keep the
  // normal colour.
  EXPECT_EQ(attrat(57, 14), col.colutiinv);
  EXPECT_EQ(attrat(57, 16), col.colutihigh);
  EXPECT_EQ(attrat(61, 16), col.colutihigh);
  EXPECT_EQ(attrat(69, 13), col.colutihigh);
  EXPECT_EQ(attrat(53, 16), col.colutility);
  // The keys ran out while the box was still open, so the flag is left set and has to be cleared
  // by hand before the next run. Runs that end with Esc clear it themselves.
  cal_active = false;
  // Direct entry of October 1582: the 4th (Thursday) is followed by the
  // 15th (Friday).
  EXPECT_TRUE(playrun("101582<Esc>", kalender));
  EXPECT_FALSE(cal_active);
  // The x is no command of the box: it is ignored, and the Esc after it still closes.
  EXPECT_TRUE(playrun("<Left><Left>x<Esc>", kalender));
  EXPECT_FALSE(playrun("101582", kalender));
  EXPECT_EQ(cells(46, 9, 13), "Month 10/1582");
  // The two days stand in neighbouring cells four columns apart, so the skipped dates leave no
  // blank cells behind.
  EXPECT_EQ(cells(57, 13, 6), " 4  15");
  cal_active = false;
  // Left from January of year 1 stays in year 1.
  EXPECT_FALSE(playrun("010001<Left>", kalender));
  EXPECT_EQ(cells(46, 9, 13), "Month 12/   1");
  cal_active = false;
  EXPECT_FALSE(playrun("<Ins><Ins><Ins><Ins>", kalender));
  EXPECT_EQ(cells(46, 9, 13), "Month 12/3000");
  cal_active = false;
}

TEST_F(Tools, CalendarFromTheMenuClosesWithAltK)
{
  // The program's alt-key table holds Alt+K; opened from the menu the box
  // still takes the key itself and closes, and the table is as before.
  altproc[3] = {taste("\0\x25", 2), kalender};
  // altproc is shared by the whole program. The destructor empties the slot at the end of the
  // test, however it ends, so that no later test finds Alt+K assigned.
  struct Clear {
    ~Clear() { altproc[3] = {}; }
  } clear;
  EXPECT_TRUE(playrun("<Alt-K>", kalender));
  EXPECT_FALSE(cal_active);
  EXPECT_FALSE(altproc[3].aktiv);
  EXPECT_TRUE(playrun("<Right><Alt-K>", kalender));
  // This run ends with the box still open, and the table entry must not be marked active then
  // either.
  EXPECT_FALSE(playrun("<Right>", kalender));
  EXPECT_FALSE(altproc[3].aktiv);
  cal_active = false;
}

TEST_F(Tools, ScreenshotFile)
{
  clrscr();
  textattr = 0x07;
  wrt(1, 1, "first row");
  wrt(80, 2, "\x01");
  textattr = 0x11;  // drawn in its own background colour
  wrt(5, 3, "hidden");
  textattr = 0x1e;
  wrt(1, 25, std::string("\x0f\xb0 end"));
  const std::string fn = dir + "/SHOT.TXT";
  ASSERT_TRUE(writescreenshot(fn, false));
  std::string want;
  for (int y = 1; y <= 25; ++y) {
    // Row 3 gets no entry here: "hidden" has the same text and background colour, and the file is
    // expected to show blanks for it. Trailing blanks are kept, so each row has its full 80
    // characters.
    std::string line(80, ' ');
    if (y == 1) line.replace(0, 9, "first row");
    if (y == 2) line[79] = '\x01';
    if (y == 25) line.replace(0, 6, "\x0f\xb0 end");
    want += line + "\r\n";
  }
  // 25 rows of 80 characters plus CR and LF: 25 * 82 = 2050.
  EXPECT_EQ(want.size(), 2050u);
  EXPECT_EQ(slurp(fn), want);
  // With true the screen is appended to the existing file, with false the file is started anew.
  ASSERT_TRUE(writescreenshot(fn, true));
  EXPECT_EQ(slurp(fn), want + want);
  EXPECT_FALSE(writescreenshot(dir + "/none/SHOT.TXT", false));
}

TEST_F(Tools, ScreenshotDialog)
{
  wrt(1, 10, "the board list");
  EXPECT_FALSE(playrun("SHOT.TXT<Enter>", screenshot));  // "OK." waits half a second
  EXPECT_TRUE(ss_active);
  ss_active = false;
  // The name without a directory lands in the extract directory.
  EXPECT_NE(slurp(dir + "/SHOT.TXT").find("the board list"), std::string::npos);
  // A file that cannot be written (the extract directory is missing)
  // gives an error box, not "OK.".
  extractpath = dir + "/none/";
  EXPECT_FALSE(playrun("X.TXT<Enter>", screenshot));
  EXPECT_TRUE(onscreen("cannot be created"));
  EXPECT_FALSE(onscreen("OK."));
  ss_active = false;
}

// --- the screen saver on the fake clock --------------------------------------

class Saver : public Tools {
 protected:
  void SetUp() override
  {
    Tools::SetUp();
    // The end times in the tests are plain clock times, so their distance from this noon is the
    // expected running time.
    fake.setlocal(2024, 1, 1, 12, 0, 0);
    savedrandom = scrandom;
    // A constant in place of the random source makes every run draw the same frames.
    scrandom = [] { return 0.5; };
  }
  void TearDown() override
  {
    scrandom = savedrandom;
    // The hook captures this fixture, so it must be gone before the object is.
    multi3 = nullptr;
    Tools::TearDown();
  }
  // Runs the saver to endtime, counting the clock ticks it waited and
  // keeping the first frame's screen.
  void runsaver(const std::string& endtime)
  {
    ticks = 0;
    firstframe.clear();
    // The saver calls multi3 while it waits, once per tick. At the first call the first frame is
    // already on the screen, so columns 72 to 80 of row 1 hold the countdown.
    multi3 = [this] {
      if (ticks++ == 0) firstframe = cells(72, 1, 9);
    };
    timedscsaver(endtime);
    multi3 = nullptr;
  }
  std::function<double()> savedrandom;
  int ticks = 0;
  std::string firstframe;
};

TEST_F(Saver, TimedSaverCountsDownAndRestores)
{
  wrt(1, 5, "under the saver");
  const double start = elapsed();
  runsaver("12:00:10");
  EXPECT_FALSE(scactive);
  // With ten seconds to go the first frame shows eleven, while the running time checked below is
  // still ten seconds.
  EXPECT_EQ(firstframe, "  0: 0:11");
  EXPECT_GE(elapsed() - start, 9.9);
  EXPECT_LT(elapsed() - start, 10.5);
  EXPECT_EQ(row(5), "under the saver");
}

TEST_F(Saver, PassedEndTimeEndsAtOnce)
{
  const double start = elapsed();
  // An end time earlier on the same day counts as passed and is not taken for tomorrow's, so the
  // saver does not wait a single tick.
  runsaver("11:00:00");
  EXPECT_EQ(ticks, 0);
  EXPECT_LT(elapsed() - start, 0.1);
}

TEST_F(Saver, TallScreensStillPause)
{
  setsize(80, 120);
  const double start = elapsed();
  runsaver("12:00:01");
  // About 18 ticks of 55 ms in a second, one frame each (the pause was 0
  // above 100 rows).
  EXPECT_GE(ticks, 15);
  EXPECT_LE(elapsed() - start, 1.2);
}

TEST_F(Saver, KeyEndsUntimedSaverAndIsSwallowed)
{
  const bool savedpw = ss_passwort;
  // The key is already waiting when the saver starts, so it ends before the first tick. Afterwards
  // keypressed() must be false, or the key would reach whatever runs next. A letter and a function
  // key are both tried.
  for (const taste& k : {taste("x"), keyf1}) {
    ss_passwort = false;
    pushkey(k);
    runsaver("99:99:99");
    EXPECT_FALSE(keypressed());
    EXPECT_EQ(ticks, 0);
  }
  ss_passwort = savedpw;
  // The black saver draws nothing, not even the countdown.
  blacksaver = true;
  runsaver("12:00:01");
  // The hook still ran and took its sample, but the countdown's nine cells are blank.
  EXPECT_EQ(firstframe, std::string(9, ' '));
  blacksaver = false;
}

// --- disk and database figures ------------------------------------------------

TEST(SysStats, FiguresAsDfAndFind)
{
  char tmpl[] = "/tmp/dunrik_space_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string d = tmpl;
  std::filesystem::create_directories(d + "/sub");
  std::ofstream(d + "/a.txt", std::ios::binary) << std::string(1000, 'a');
  std::ofstream(d + "/.hidden", std::ios::binary) << std::string(77, 'h');
  // This file must not be counted: only the files directly in the directory add up, 1000 + 77 =
  // 1077, the hidden one included.
  std::ofstream(d + "/sub/inner", std::ios::binary) << std::string(5000, 'i');
  const std::string find = run("find " + d + " -maxdepth 1 -type f -printf '%s\\n'");
  int64_t sum = 0;
  std::istringstream in(find);
  for (int64_t n; in >> n;) sum += n;
  EXPECT_EQ(dwspace(d + "/"), sum);
  EXPECT_EQ(dwspace(d + "/"), 1077);
  // df in bytes: the size exactly, the free space within a few MB.
  std::istringstream df(run("df -B1 --output=size,avail " + d + " | tail -1"));
  int64_t size = 0, avail = 0;
  df >> size >> avail;
  EXPECT_EQ(megabytes(disksize(d)), megabytes(size));
  // Other processes may write to the same disk between the two readings, hence a tolerance of 64
  // MiB.
  EXPECT_NEAR(static_cast<double>(diskfree(d)), static_cast<double>(avail), 64.0 * 1024 * 1024);
  std::filesystem::remove_all(d);
}

TEST(SysStats, NumbersAndLines)
{
  // Whole units of 1048576 bytes, cut off and not rounded: 1048575 gives 0 and 1999999 gives 1.
  // The number is right-aligned in eight places.
  const struct {
    int64_t bytes;
    const char* text;
  } mb[] = {{0, "       0 MB"}, {1048575, "       0 MB"}, {3221225472LL, "    3072 MB"},
            {5LL << 30, "    5120 MB"}, {1999999, "       1 MB"}};
  for (const auto& c : mb) EXPECT_EQ(megabytes(c.bytes), c.text);
  // The share of used records in percent, rounded to the nearest whole number: 2 of 3 gives 67, 1
  // of 3 gives 33. An empty table, 0 of 0, counts as 100 and so avoids a division by zero.
  const struct {
    int32_t rec, phys, fill;
  } pc[] = {{0, 0, 100}, {3, 4, 75}, {1, 3, 33}, {2, 3, 67}, {5, 5, 100}, {0, 7, 0}};
  for (const auto& c : pc) EXPECT_EQ(prozent(c.rec, c.phys), c.fill) << c.rec << "/" << c.phys;
  EXPECT_EQ(databaseline("MSGS", 12, 75, 1234567), "        MSGS      12          75%     1.234.567");
}

TEST_F(Tools, DatabaseBoxShowsTheTables)
{
  EXPECT_FALSE(playrun("", databasestat));
  EXPECT_TRUE(onscreen("MSGS"));
  EXPECT_TRUE(onscreen("MIMETYP"));
  EXPECT_TRUE(onscreen("press a key"));
}

// --- board and user lists -------------------------------------------------------

class Lists : public Tools {
 protected:
  // The exports are compared byte for byte, so the tables may hold only the records added in
  // SetUp.
  bool filled() const override { return false; }
  void SetUp() override
  {
    Tools::SetUp();
    // Boards and users are added out of order, so the expected lists cannot come from the order of
    // entry. The last number is the place in the list order: 150 puts the separator "$/T-" between
    // ALPHA/TWO at 100 and MID at 200.
    board("A/ZETA/ONE", "first board", 3, 300);
    board("$/T-", "", 0, 150);
    board("A/ALPHA/TWO", "", 1, 100);
    board("A/MID", "middle", 2, 200);
    board("$INTERN", "", 0, 50);
    user("zoe@x.org", "Zoe", 1, "BOXB", 0);
    user("adam@y.org", "", 0, "BOXA", 0);
    user("bert@z.org", "Bert", 2, "BOXA", 0);
    // The entry with flags 4 and the separator below it must appear in no user export, although
    // both are in group 1.
    user("\x04[Liste]@V", "", 1, "", 4);
    // The name begins with a zero byte, so its length of 5 has to be given. Without it the string
    // would end at once.
    user(std::string("\0$/T-", 5), "", 1, "", 0);
  }
  void board(const std::string& name, const std::string& komm, int32_t gruppe, int32_t index)
  {
    addnewbrett(name, komm, "", 0, gruppe, 0);
    // The new record is still the current one after addnewbrett, so the index is written straight
    // into it.
    dbwritenint(bbase, bb_index, index);
    dbflush(bbase);
  }
  void user(const std::string& name, const std::string& komm, int32_t adrbuch, const std::string& box, int flags)
  {
    addnewuser(name, box);
    dbwritenstr(ubase, ub_kommentar, komm);
    dbwritenint(ubase, ub_adrbuch, adrbuch);
    dbwritenint(ubase, ub_userflags, flags);
    dbflush(ubase);
  }
  static std::string heading(int g) { return std::string(60, ' ') + "(Group " + std::to_string(g) + ")\r\n"; }
  static std::string server(const std::string& s) { return std::string(60, ' ') + s + "\r\n"; }
  // Comments start after 80 columns. The name must not be longer than that, as the unsigned
  // subtraction would wrap around.
  static std::string pad(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
};

TEST_F(Lists, ExportsByteExact)
{
  // The switches in order: users instead of boards, with comments, address book entries only, by
  // group, and by list order (for users, by server). With both of the last two set, as in the
  // final case, the group headings win. Entries without a comment are not padded.
  const struct {
    ExportOptions o;
    std::string want;
  } cases[] = {
      {{false, false, false, false, false}, "/ALPHA/TWO\r\n/MID\r\n/ZETA/ONE\r\n"},
      {{false, true, false, false, false}, "/ALPHA/TWO\r\n" + pad("/MID") + "middle\r\n" + pad("/ZETA/ONE") +
                                               "first board\r\n"},
      // List and group order visit the internal boards too; only the list
      // order shows separators.
      {{false, false, false, false, true},
       "INTERN\r\n/ALPHA/TWO\r\n" + std::string(40, '-') + "\r\n/MID\r\n/ZETA/ONE\r\n"},
      {{false, false, false, true, false},
       heading(0) + "INTERN\r\n" + heading(1) + "/ALPHA/TWO\r\n" + heading(2) + "/MID\r\n" + heading(3) +
           "/ZETA/ONE\r\n"},
      {{true, false, false, false, false}, "adam@y.org\r\nbert@z.org\r\nzoe@x.org\r\n"},
      {{true, true, true, false, false}, pad("bert@z.org") + "Bert\r\n" + pad("zoe@x.org") + "Zoe\r\n"},
      {{true, false, false, true, false},
       heading(0) + "adam@y.org\r\n" + heading(1) + "zoe@x.org\r\n" + heading(2) + "bert@z.org\r\n"},
      {{true, false, false, false, true},
       server("BOXA") + "adam@y.org\r\nbert@z.org\r\n" + server("BOXB") + "zoe@x.org\r\n"},
      {{true, false, true, true, true}, heading(1) + "zoe@x.org\r\n" + heading(2) + "bert@z.org\r\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string fn = dir + "/LIST" + std::to_string(n++) + ".TXT";
    // The export walks the table in an order of its own and must put the caller's index back,
    // which is checked after each case.
    const uint16_t ix = dbgetindex(c.o.user ? ubase : bbase);
    ASSERT_TRUE(exportlist(fn, c.o));
    // n has already moved on, so the number in a failure message is one higher than the one in the
    // file name.
    EXPECT_EQ(slurp(fn), c.want) << n;
    EXPECT_EQ(dbgetindex(c.o.user ? ubase : bbase), ix);
  }
  // A file that cannot be created is a failure, and an old list stays whole.
  EXPECT_FALSE(exportlist(dir + "/none/LIST.TXT", cases[0].o));
  // A directory under the work file's name makes its creation fail whatever rights the test runs
  // with.
  std::ofstream(dir + "/OLD.TXT") << "old";
  std::filesystem::create_directory(dir + "/OLD.TXT.$$$");  // the work file cannot be made
  EXPECT_FALSE(exportlist(dir + "/OLD.TXT", cases[0].o));
  EXPECT_EQ(slurp(dir + "/OLD.TXT"), "old");
}

TEST_F(Lists, ImportsCreateWhatIsMissing)
{
  const bool savedkomm = brettkomm;
  brettkomm = true;
  // Four boards are new: a missing leading slash is added, the "x" before a name is skipped, and
  // "No" is not taken as a comment. The existing MID is not counted but gets the new comment, and
  // blank lines are ignored.
  std::ofstream(dir + "/BOARDS.TXT", std::ios::binary)
      << "/new/one a comment\r\nnew/two\r\nx /new/three\r\n/new/four No\r\n/MID other\r\n\r\n   \r\n";
  EXPECT_EQ(importbrettfile(dir + "/BOARDS.TXT"), 4);
  for (const char* b : {"A/NEW/ONE", "A/NEW/TWO", "A/NEW/THREE", "A/NEW/FOUR"}) EXPECT_NE(base.boardrec(b), 0) << b;
  // Called for its side effect: it moves the table to the board's record, from which the next line
  // reads the comment.
  base.boardrec("A/NEW/ONE");
  EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "a comment");
  base.boardrec("A/NEW/FOUR");
  EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "");
  base.boardrec("A/MID");
  EXPECT_EQ(dbreadnstr(bbase, bb_kommentar), "other");
  brettkomm = savedkomm;

  std::ofstream(dir + "/USERS.TXT", std::ios::binary) << "new@a.b\r\nno address\r\n  ZOE@X.ORG  \r\nother@c.d\n";
  EXPECT_EQ(importuserfile(dir + "/USERS.TXT", false), 2);
  dbseek(ubase, 1, "NEW@A.B");
  ASSERT_TRUE(dbfound());
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 0);
  dbseek(ubase, 1, "ZOE@X.ORG");
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 1);
  // Every address in the file exists by now, so nothing is created, whatever the flag says.
  EXPECT_EQ(importuserfile(dir + "/USERS.TXT", true), 0);
}

// --- foreign buffers ----------------------------------------------------------

TEST(ForeignImport, GuessTable)
{
  char tmpl[] = "/tmp/dunrik_fremd_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string d = tmpl;
  // The extension .QWK decides whatever the contents and in either case of letters. A lone 01 byte
  // before the line end gives 3, but two of them do not. Texts with a zero byte need their length
  // spelled out, or they would be cut short.
  const struct {
    const char* name;
    std::string first;
    int nt;
  } cases[] = {
      {"MAIL.QWK", "anything", 31},
      {"mail.qwk", std::string("\x01\r\n", 3), 31},
      {"MAGIC.IN", std::string("\x01\r\nEMP", 6), 3},
      {"MAGIC2.IN", std::string("\x01\x01\r\n", 4), 0},
      {"FIDO.PKT", std::string("\x02\x00\x01\x00", 4), 30},
      {"MAUS.IN", "#Board\r\n", 20},
      {"QUICK.IN", "C:\\MAIL\\X\r\n", 10},
      {"ZCONNECT.ZER", "EMP: user@example.org\r\nABS: x@y\r\n", 0},
      {"EMPTY", "", 0},
  };
  for (const auto& c : cases) {
    std::ofstream(d + "/" + c.name, std::ios::binary) << c.first;
    EXPECT_EQ(guessnettype(d + "/" + c.name), c.nt) << c.name;
  }
  std::filesystem::remove_all(d);
}

TEST(ForeignImport, ConversionByType)
{
  using K = FremdConversion;
  // The first number, when not 0, decides over the second: 31 with 30 is still qwk. With 0 the
  // second one is used, so 0 with 11 gives ombrel. An unknown type such as 40 gets its own kind
  // and no arguments.
  const struct {
    int imp, nt;
    K::Kind kind;
    std::vector<std::string> args;
  } cases[] = {
      {0, 0, K::none, {}},
      {0, 2, K::none, {}},
      {3, 3, K::ombrel, {"-mz", "-nMAGIC", "IN.TXT", "PUFFER", "BOX.BL"}},
      {10, 10, K::ombrel, {"-qz", "IN.TXT", "PUFFER"}},
      {0, 11, K::ombrel, {"-qz", "IN.TXT", "PUFFER"}},
      {20, 20, K::ombrel, {"-sz", "-bBOX", "-h/MAUS/", "-it", "IN.TXT", "PUFFER"}},
      {30, 30, K::tulvo, {}},
      {31, 0, K::qwk, {}},
      {31, 30, K::qwk, {}},
      {0, 40, K::unknown, {}},
  };
  for (const auto& c : cases) {
    const FremdConversion f = fremdconversion(c.imp, c.nt, "IN.TXT", "BOX", "MAGIC", "/MAUS/", "PUFFER");
    EXPECT_EQ(f.kind, c.kind) << c.imp << " " << c.nt;
    EXPECT_EQ(f.args, c.args) << c.imp << " " << c.nt;
  }
  // The converter gets each value joined to its switch as one word, and
  // nothing of a name runs.
  const test::Scratch scratch;
  const std::string dir = scratch.path().substr(0, scratch.path().size() - 1), rec = dir + "/dovek";
  std::ofstream(rec) << "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
  ASSERT_EQ(::chmod(rec.c_str(), 0700), 0);
  // The name holds a quote, blanks and a command substitution. If the shell interpreted any of it,
  // the recorded argument would differ or a file PWNED would appear.
  const std::string file = dir + "/it's $(touch PWNED) x.qwk";
  {
    // The file name is not in the command text itself, so values is kept alive until sysshell has
    // returned.
    CommandValues values;
    const std::string cmd = qwkcommand(rec, "BOX", "B;touch PWNED", file, "/in/", "/QWK/", true, values);
    EXPECT_EQ(cmd.find(file), std::string::npos) << cmd;
    EXPECT_EQ(sysshell(cmd), 0);
  }
  EXPECT_EQ(slurp(rec + ".args"),
            "-qz\n-cBOX\n-bB;touch PWNED\n-i" + file + "\n-o/in/\n-h/QWK/\n-t30\n");
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED"));
}

class Foreign : public Tools {
 protected:
  void SetUp() override
  {
    Tools::SetUp();
    savedbox = defaultbox;
    savedfido = deffidobox;
    defaultbox = "ZBOX";
    deffidobox = "FBOX";
    // Lambdas cannot capture structured bindings in C++17, hence the copies name = name and nt =
    // nt.
    for (const auto& [name, nt] : {std::pair<std::string, int>{"ZBOX", 2}, {"FBOX", 30}})
      withtable("BOXEN", [&, name = name, nt = nt](DB d) {
        dbappend(d);
        dbwritestr(d, "boxname", name);
        dbwritestr(d, "dateiname", name);
        dbwriteint(d, "netztyp", nt);
        dbflush(d);
      });
    // getenv returns null for an unset variable, which must not reach a std::string. The copy is
    // also needed because a later setenv may invalidate the pointer.
    savedpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    savedcwd = std::filesystem::current_path();
  }
  void TearDown() override
  {
    // An outside program leaves the working directory in the program
    // directory, which goes with the fixture.
    std::filesystem::current_path(savedcwd);
    ::setenv("PATH", savedpath.c_str(), 1);
    defaultbox = savedbox;
    deffidobox = savedfido;
    Tools::TearDown();
  }
  std::string savedbox, savedfido, savedpath;
  std::filesystem::path savedcwd;
};

TEST_F(Foreign, ZConnectBufferIsReadInAndKept)
{
  const std::string fn = dir + "/IN.ZER";
  std::ofstream(fn, std::ios::binary) << zconnect({"/NEW/FOREIGN", "far@example.org", "From afar", "20261201120000",
                                                   "far1@example.org", "", "text\r\n"});
  // The file name fills the first field and the further Enters accept the defaults of the rest.
  playrun(fn + "<Enter><Enter><Enter><Enter>", readfremdpuffer);
  EXPECT_EQ(guessnettype(fn), 0);
  EXPECT_NE(base.boardrec("A/NEW/FOREIGN"), 0);
  EXPECT_TRUE(std::filesystem::exists(fn));
}

TEST_F(Foreign, QwkConverterMissingOrFailing)
{
  const std::string fn = dir + "/MAIL.QWK";
  std::ofstream(fn, std::ios::binary) << "qwk";
  ::setenv("PATH", (dir + "/bin").c_str(), 1);
  // PATH names only a directory that does not exist yet, so no converter installed on the machine
  // can be picked up.
  EXPECT_FALSE(playrun(fn + "<Enter><Enter><Enter><Enter>", readfremdpuffer));
  EXPECT_EQ(guessnettype(fn), 31);
  EXPECT_TRUE(onscreen("DOVEK.EXE was not found"));
  // A converter that ends with 0 instead of 100 wrote nothing to read.
  std::filesystem::create_directories(dir + "/bin");
  // The temporary stream closes the file at the end of the statement, so the script is complete
  // before it is run. It needs nothing from the narrowed PATH, as exit is built into the shell.
  std::ofstream(dir + "/bin/DOVEK.EXE") << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(dir + "/bin/DOVEK.EXE", std::filesystem::perms::owner_all);
  EXPECT_FALSE(playrun(fn + "<Enter><Enter><Enter><Enter>", readfremdpuffer));
  EXPECT_TRUE(onscreen("error level 0"));
  EXPECT_TRUE(std::filesystem::exists(fn));
}

TEST(ForeignImport, YuppieDirectory)
{
  char tmpl[] = "/tmp/dunrik_yup_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string d = tmpl;
  std::filesystem::create_directories(d + "/MAILBASE");
  EXPECT_EQ(yuppiedir(d), d + "/MAILBASE/");
  std::ofstream(d + "/AREABASE.DBF") << "x";
  // The directory itself now holds AREABASE.DBF and takes precedence over its MAILBASE
  // subdirectory, which still exists. Both results end in a slash.
  EXPECT_EQ(yuppiedir(d), d + "/");
  std::filesystem::remove_all(d);
}

}  // namespace
}  // namespace dunrik::test
