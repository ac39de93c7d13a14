// The netcall log: line format, overwrite and append, file lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "transport/netcalllog.h"
#include "platform/clock.h"
#include "../platform/scratch.h"

namespace dunrik {
namespace {

std::string slurp(const std::string& fn)
{
  std::ifstream in(fn, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writefile(const std::string& fn, std::size_t size)
{
  std::ofstream(fn, std::ios::binary) << std::string(size, 'x');
}

class NetcallLogTest : public ::testing::Test {
 protected:
  FakeClock clk{2026, 12, 14, 9, 5, 7};
  ClockGuard guard{clk};
  test::Scratch dir;
};

TEST_F(NetcallLogTest, LinesHaveClassTimeAndText)
{
  struct Case {
    char c;
    std::string text, line;
  } cases[] = {
      {'=', "CONNECT 14400", "= 09:05:07  CONNECT 14400\r\n"},
      {'=', "", "= 09:05:07  \r\n"},  // empty text: two trailing blanks
      {'%', "Comport already opened", "% 09:05:07  Comport already opened\r\n"},
      {' ', "SYS Somewhere", "  09:05:07  SYS Somewhere\r\n"},
      // A peer's text neither drives a terminal nor forges a file line.
      {' ', "SYS \x1b[2Jevil\r\n* 09:05:07  Rcvd EVIL.PKT, 1b",
       "  09:05:07  SYS ^[[2Jevil^M^J* 09:05:07  Rcvd EVIL.PKT, 1b\r\n"},
  };
  for (const Case& k : cases) {
    TNetcallLog log;
    log.open("*" + (dir / "net.log"));
    log.log(k.c, k.text);
    log.close();
    EXPECT_EQ(slurp(dir / "net.log"), k.line) << k.text;
  }
}

TEST_F(NetcallLogTest, StarEmptiesAndPlainNameAppends)
{
  std::ofstream(dir / "net.log") << "old line\r\n";
  {
    TNetcallLog log;
    log.open(dir / "net.log");
    log.log('-', "exiting");
  }
  EXPECT_EQ(slurp(dir / "net.log"), "old line\r\n- 09:05:07  exiting\r\n");
  {
    TNetcallLog log;
    log.open("*" + (dir / "net.log"));
    log.log('-', "exiting");
  }
  EXPECT_EQ(slurp(dir / "net.log"), "- 09:05:07  exiting\r\n");
  // A plain name that does not exist yet is created.
  TNetcallLog log;
  log.open(dir / "new.log");
  log.log('+', "x");
  log.close();
  EXPECT_EQ(slurp(dir / "new.log"), "+ 09:05:07  x\r\n");
}

TEST_F(NetcallLogTest, FileLinesNameFromColumn18)
{
  ASSERT_EQ(::mkdir((dir / "SPOOL").c_str(), 0700), 0);
  writefile(dir / "SPOOL/X.ZIP", 2048);
  writefile(dir / "SPOOL/NODE.PKT", 10234);
  TNetcallLog log;
  log.open("*" + (dir / "net.log"));
  // The DOS spelling with backslashes is found like any name of the program.
  std::string dosname = dir.path() + "SPOOL\\X.ZIP";
  log.logtxrxfile(dosname, false);
  log.logtxrxfile(dir / "SPOOL/NODE.PKT", true);
  log.logtxrxfile(dir / "SPOOL/GONE.PKT", true);  // unreadable: no line
  log.close();
  std::string text = slurp(dir / "net.log");
  EXPECT_EQ(text, "* 09:05:07  Rcvd X.ZIP, 2048b\r\n* 09:05:07  Sent NODE.PKT, 10234b\r\n");
  std::istringstream lines(text);
  // Columns 13-17 hold "Sent " or "Rcvd ", the name starts in column 18.
  for (std::string l; std::getline(lines, l);) {
    EXPECT_TRUE(l.substr(12, 5) == "Rcvd " || l.substr(12, 5) == "Sent ") << l;
    EXPECT_NE(l[17], ' ') << l;
  }
}

TEST_F(NetcallLogTest, UncreatableFileWritesNothingAndFailsQuietly)
{
  TNetcallLog log;
  log.open(dir / "no/such/dir/net.log");
  EXPECT_FALSE(log.isopen());
  log.log('=', "CONNECT");  // only the debug line
  EXPECT_EQ(dir.entries(), 0);
}

TEST_F(NetcallLogTest, TimeFollowsTheClock)
{
  clk.setlocal(2026, 12, 14, 23, 59, 59);
  EXPECT_EQ(netcalllogtime(), "23:59:59");
  clk.advance(1.0);
  EXPECT_EQ(netcalllogtime(), "00:00:00");
}

}  // namespace
}  // namespace dunrik
