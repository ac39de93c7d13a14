// Files, dates and small helpers: the packed date over a century, weekdays
// against date(1), temporary names where there is room, deleting, backups,
// changing directory, copying with a progress bar, and moving a file
// without ever losing it (also on a full disk).
#include "app/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appbox_fixture.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Runs the date and file helpers on real files and judges them by file contents, directory
// listings, the error log and the screen. Before a call that raises an error box, play queues the
// key that closes it; its optional callback looks at the screen while the call is still running.
// Disk conditions that are hard to produce come from a substitute FileEnv, in force as long as its
// scoped object lives. The date tests share one list of sample days and write them as ten-digit
// texts.
class Files : public test::AppBoxUi {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
  }
  void TearDown() override
  {
    AppBoxUi::TearDown();
  }
  void write(const std::string& fn, const std::string& data) { std::ofstream(fn, std::ios::binary) << data; }
  // A file that cannot be opened reads as an empty string, so an empty log() also covers a log
  // that was never written.
  static std::string read(const std::string& fn)
  {
    std::ifstream in(fn, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string log() { return read(errorlogname()); }
  std::vector<std::string> listdir(const std::string& d)
  {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d)) v.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order, so the names are sorted before they are
    // compared with a list.
    std::sort(v.begin(), v.end());
    return v;
  }
};

// Builds the text YYMMDDhhmm with a two-digit year: noon on 29 February 2000 gives "0002291200".
std::string datetext(const std::tm& tm)
{
  return formi(tm.tm_year % 100, 2) + formi(tm.tm_mon + 1, 2) + formi(tm.tm_mday, 2) + formi(tm.tm_hour, 2) +
         formi(tm.tm_min, 2);
}

// Days from 1970 to 2069: every 97th, and the turns of the century, of the
// sign bit (2028) and the leap days around them.
std::vector<std::tm> sampledays()
{
  std::vector<std::tm> days;
  auto add = [&](int y, int m, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    // Called for its effect on tm, where it normalises the fields and fills in the weekday; the
    // result is not needed.
    timegm(&tm);
    days.push_back(tm);
  };
  // The limit is 36525 days of 86400 seconds, exactly the hundred years from 1970 to the end of
  // 2069. It does not fit a signed 32-bit number, so time_t must be wider.
  for (std::time_t t = 0; t < 3155760000; t += 97 * 86400) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    add(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
  for (auto [y, m, d] : std::vector<std::tuple<int, int, int>>{
           {1970, 1, 1}, {1999, 12, 31}, {2000, 1, 1}, {2000, 2, 29}, {2027, 12, 31}, {2028, 1, 1},
           {2028, 2, 29}, {2069, 12, 31}})
    add(y, m, d);
  return days;
}

TEST_F(Files, PackedDateRoundTripsEveryMinuteOfSampleDays)
{
  std::string lasttext;
  for (std::tm day : sampledays()) {
    std::int32_t last = 0;
    for (int minute = 0; minute < 1440; ++minute) {
      day.tm_hour = minute / 60;
      day.tm_min = minute % 60;
      const std::string t = datetext(day);
      const std::int32_t d = ixdat(t);
      ASSERT_EQ(longdat(d), t);
      // With the lowest four bits zero, two different minutes are at least 16 apart.
      ASSERT_EQ(d & 15, 0) << t;
      // Minute 0 has no predecessor on its day, and last is still 0 then.
      if (minute > 0) {
        ASSERT_TRUE(smdl(last, d)) << t;
      }
      last = d;
      lasttext = t;
    }
    // lasttext is 23:59 of the day. The display form from fdat has no time, so converting it back
    // must give the value for 00:00.
    ASSERT_EQ(ixdispdat(fdat(lasttext)), ixdat(lasttext.substr(0, 6) + "0000"));
  }
  // Across the century and the sign bit.
  EXPECT_TRUE(smdl(ixdat("9912312359"), ixdat("0001010000")));
  EXPECT_TRUE(smdl(ixdat("0001010000"), ixdat("3001010000")));
  // Packed dates from 2028 on are negative as signed numbers. A plain < would put 2030 before
  // 2027, which is why dates are compared with smdl.
  EXPECT_LT(ixdat("3001010000"), 0);
  EXPECT_FALSE(smdl(ixdat("3001010000"), ixdat("2712312359")));
}

TEST_F(Files, WeekdaysAgreeWithDate)
{
  // The names lie end to end in fields of three characters, Monday first, so _daylen_ has to match
  // the spacing.
  _days_ = "Mo Di Mi Do Fr Sa So ";
  _daylen_ = 3;
  const std::string list = dir + "/days.txt";
  std::vector<std::tm> days = sampledays();
  {
    std::ofstream out(list);
    for (const auto& tm : days)
      out << tm.tm_year + 1900 << "-" << formi(tm.tm_mon + 1, 2) << "-" << formi(tm.tm_mday, 2) << "\n";
  }
  // date reads one day per line and prints 1 for Monday to 7 for Sunday, hence the empty name at
  // index 0.
  FILE* p = popen(("date -f '" + list + "' +%u").c_str(), "r");
  ASSERT_NE(p, nullptr);
  const std::string names[] = {"", "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  char buf[16];
  std::size_t i = 0;
  while (std::fgets(buf, sizeof buf, p) && i < days.size()) {
    const int u = std::atoi(buf);
    ASSERT_EQ(zdow(datetext(days[i])), names[u]) << datetext(days[i]);
    ++i;
  }
  EXPECT_EQ(pclose(p), 0);
  // The loop also ends when date prints too few lines; this check turns that into a failure.
  EXPECT_EQ(i, days.size());
  EXPECT_EQ(zdow("0001011200"), "Sa");
}

TEST_F(Files, TemporaryNamesGoWhereThereIsRoom)
{
  temppath = dir + "/TEMP/";
  ownpath = dir + "/OWN/";
  fs::create_directory(dir + "/TEMP");
  fs::create_directory(dir + "/OWN");
  bool same = false;
  std::int64_t free = 5 * 1024 * 1024;
  // The file system's answers on free space and on sharing one file
  // system are the test's.
  struct Space final : FileEnv {
    // Held by reference, so a change to free or same in the test takes effect without a new
    // environment.
    const std::int64_t& free;
    const bool& same;
    Space(const std::int64_t& f, const bool& s) : free(f), same(s) {}
    int64_t diskfree(const std::string& p) override { return p == temppath ? free : -1; }
    bool samefilesystem(const std::string&, const std::string&) override { return same; }
  } env(free, same);
  ScopedFileEnv scoped(env);
  // With 5 MiB free, a size of 5 MiB + 4095 still goes to temppath and one byte more goes to
  // ownpath. When both paths share a file system, even 10000000 bytes stay in temppath, since
  // ownpath has no more room to offer.
  struct Case {
    bool same;
    std::int32_t size;
    const std::string* where;
  } cases[] = {
      {false, 10000000, &ownpath}, {false, 1000, &temppath}, {true, 10000000, &temppath},
      {false, 5 * 1024 * 1024 + 4095, &temppath}, {false, 5 * 1024 * 1024 + 4096, &ownpath},
  };
  for (const auto& c : cases) {
    same = c.same;
    const std::string n = temps(c.size);
    EXPECT_EQ(n.substr(0, c.where->size()), *c.where) << c.size;
    EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
    struct stat st;
    // temps has already created the file, open to its owner alone, and does not just return a
    // name.
    ASSERT_EQ(stat(n.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  const std::string e = tempexts(0, "wrun", ".BAT");
  EXPECT_EQ(e.substr(0, temppath.size() + 4), temppath + "wrun");
  EXPECT_EQ(e.substr(e.size() - 4), ".BAT");
  EXPECT_EQ(tempfree(), free);
  EXPECT_TRUE(testmem(100000000, true));
}

TEST_F(Files, DeleteTempfilesAndSafeDelete)
{
  temppath = dir + "/";
  swapfilename = "1234.SWP";
  for (const char* n : {"1234.SWP", "MSG.TMP", "header.hdr", "keep.tmp"}) write(dir + "/" + n, "x");
  delete_tempfiles();
  // keep.tmp survives although MSG.TMP goes, so files are deleted by name and not by their ending.
  EXPECT_EQ(listdir(dir), (std::vector<std::string>{"keep.tmp"}));
  delete_tempfiles();  // missing files: nothing shown
  safedeletefile(dir + "/nothing");
  EXPECT_EQ(idles, 0);
  EXPECT_EQ(log(), "");
  play({"x"});
  // Unlike safedeletefile, _era reports a missing file; the queued key closes its box.
  _era(dir + "/nothing");  // error 4, timed
  EXPECT_NE(log().find("The file \"" + dir + "/nothing\" could not be deleted."), std::string::npos);
}

TEST_F(Files, SafeMakeBakAndChdir)
{
  write(dir + "/DATA.TXT", "new");
  write(dir + "/DATA.BAK", "old");
  safemakebak(dir + "/DATA.TXT", "BAK");
  // The old backup is replaced, and the source is renamed away. That is why the second call below
  // finds nothing and logs an error.
  EXPECT_EQ(read(dir + "/DATA.BAK"), "new");
  EXPECT_FALSE(fs::exists(dir + "/DATA.TXT"));
  EXPECT_EQ(log(), "");
  play({"x"});
  safemakebak(dir + "/DATA.TXT", "BAK");
  EXPECT_NE(log().find("Could not make the backup copy of \"" + dir + "/DATA.TXT\"."), std::string::npos);

  // The current directory belongs to the whole process, so it is restored before the test ends.
  const fs::path here = fs::current_path();
  fs::create_directory(dir + "/sub");
  // Blanks around the path and a slash at its end are accepted.
  _chdir("  " + dir + "/sub/  ");
  EXPECT_EQ(fs::current_path(), fs::path(dir + "/sub"));
  play({"x"});
  _chdir(dir + "/none");
  EXPECT_EQ(fs::current_path(), fs::path(dir + "/sub"));
  fs::current_path(here);
  EXPECT_NE(log().find(fnupper(dir + "/none")), std::string::npos);
}

TEST_F(Files, FmoveCopiesTheRestWithAProgressBar)
{
  // The odd 77 bytes leave a short last block. The pattern shifts along the file, so a block
  // skipped or copied twice would show in the comparison.
  std::string data(2 * 1024 * 1024 + 77, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  write(dir + "/big.dat", data);
  std::string bar, title;
  patient = true;
  // The copy box is gone once fmove returns, so the bar and the title are caught while it runs.
  // findrow gives 0 when the text is not on the screen.
  play({}, [&] {
    const int row = findrow("\xB2");
    if (row) bar = cells(1, row, 80);
    const int trow = findrow("Copying big.dat");
    if (trow) title = "Copying big.dat";
  });
  {
    DosFile in(dir + "/big.dat"), out(dir + "/copy.dat");
    ASSERT_TRUE(in.reset(1, fmRead));
    ASSERT_TRUE(out.rewrite(1, 0600));
    EXPECT_TRUE(fmove(in, out));
  }
  EXPECT_EQ(read(dir + "/copy.dat"), data);
  // A full bar is 50 filled cells, so the last sample must have caught the copy at its end.
  EXPECT_NE(bar.find(std::string(50, '\xB2')), std::string::npos);
  EXPECT_EQ(title, "Copying big.dat");
  EXPECT_EQ(wpp(), 0);

  // From the current position on; ".$$$" shows no box; small files neither.
  write(dir + "/big.$$$", data);
  bar.clear();
  idles = 0;
  {
    DosFile in(dir + "/big.$$$"), out(dir + "/rest.dat");
    ASSERT_TRUE(in.reset(1, fmRead));
    ASSERT_TRUE(in.seek(1000));
    ASSERT_TRUE(out.rewrite(1, 0600));
    EXPECT_TRUE(fmove(in, out));
  }
  EXPECT_EQ(idles, 0);
  EXPECT_EQ(read(dir + "/rest.dat"), data.substr(1000));
}

TEST_F(Files, FmoveReportsAWriteError)
{
  write(dir + "/src.dat", std::string(300000, 'a'));
  FaultyFileEnv env;
  ScopedFileEnv scope(env);
  // Faults strike dst.dat alone; reading the source and writing the log go on as usual.
  env.onlyfiles("dst.dat");
  std::string shown;
  play({"x"}, [&] { shown = cells(1, 13, 80); });
  DosFile in(dir + "/src.dat"), out(dir + "/dst.dat");
  ASSERT_TRUE(in.reset(1, fmRead));
  ASSERT_TRUE(out.rewrite(1, 0600));
  env.failwrite(2, FaultyFileEnv::Fault::nospace);
  EXPECT_FALSE(fmove(in, out));
  EXPECT_NE(shown.find("Disk full"), std::string::npos);
  // 300000 bytes take more than one write. The second fails, and a higher count would mean that
  // the copy went on after it.
  EXPECT_EQ(env.writes(), 2);  // nothing more after the first error
}

TEST_F(Files, MovefileNeverLosesTheFile)
{
  const std::string data(3 * 65536 + 5, 'z');
  write(dir + "/a.dat", data);
  chmod((dir + "/a.dat").c_str(), 0640);
  EXPECT_TRUE(movefile(dir + "/a.dat", dir + "/b.dat"));
  EXPECT_EQ(listdir(dir), (std::vector<std::string>{"b.dat"}));
  EXPECT_EQ(read(dir + "/b.dat"), data);
  struct stat st;
  ASSERT_EQ(stat((dir + "/b.dat").c_str(), &st), 0);
  // The moved file keeps its permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Onto itself: nothing happens.
  EXPECT_TRUE(movefile(dir + "/b.dat", dir + "/b.dat"));
  EXPECT_EQ(read(dir + "/b.dat"), data);

  // A full disk: the source and an old target stay, no temporary file.
  write(dir + "/c.dat", "old target");
  // The 196613 bytes are three blocks of 64 KiB and 5 bytes more, so the failure moves through
  // four writes. Odd n stands for a full disk, even n for an I/O error.
  for (int n = 1; n <= 4; ++n) {
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    // The data first goes to a file with ".$$$" in its name, and the target is replaced after that
    // copy is complete. A failed write therefore leaves c.dat as it was.
    env.onlyfiles(".$$$");
    env.failwrite(n, n % 2 ? FaultyFileEnv::Fault::nospace : FaultyFileEnv::Fault::ioerror);
    play({"x"});
    EXPECT_FALSE(movefile(dir + "/b.dat", dir + "/c.dat")) << n;
    EXPECT_EQ(read(dir + "/b.dat"), data);
    EXPECT_EQ(read(dir + "/c.dat"), "old target");
    EXPECT_EQ(listdir(dir), (std::vector<std::string>{"b.dat", "c.dat"}));
  }
  // A missing source.
  play({"x"});
  EXPECT_FALSE(movefile(dir + "/none", dir + "/d.dat"));
  EXPECT_FALSE(fs::exists(dir + "/d.dat"));
}

}  // namespace
}  // namespace dunrik
