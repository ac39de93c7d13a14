/*
 * Checks the debug log: which messages reach the file by badge and level, how repeats are folded,
 * and how the log is opened, closed and continued. A message goes into a ring in memory whatever
 * its level, while the file takes only those within the level of their badge. The fixture resets
 * the log and then points DEBUG at a scratch file, which the first debuglog() call opens. The
 * helpers loglines() and messages() read that file back without time stamps and administrative
 * lines.
 */
#include "base/debug.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>

#include "../platform/scratch.h"
#include "platform/system.h"

namespace dunrik {
namespace {

// Whatever this test binary logs goes to the private temporary directory,
// not into the current directory (an explicit DEBUG stays in force).
const bool logaside = [] {
  ::setenv("DEBUG", ("*" + privatetempdir() + "DEBUGLOG.TXT").c_str(), 0);
  // The value itself carries nothing; it gives the initialiser that sets the variable something to
  // return.
  return true;
}();

// The lines of a log file without their date and time.
std::vector<std::string> loglines(const std::string& path)
{
  // The log is usually still open when it is read, so buffered lines must be written out first.
  flushdebuglog();
  std::ifstream f(path);
  std::vector<std::string> r;
  std::regex stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
  for (std::string l; std::getline(f, l);) {
    EXPECT_TRUE(std::regex_search(l, stamp)) << l;
    // The stamp is 20 characters long: 10 for the date, 8 for the time and a space after each.
    r.push_back(l.substr(20));
  }
  return r;
}

// Lines of the log that are not about badge levels or the header.
std::vector<std::string> messages(const std::string& path)
{
  std::vector<std::string> r;
  for (auto& l : loglines(path))
    if (!l.starts_with("debug: ") && !l.starts_with("tamrix: ")) r.push_back(l);
  return r;
}

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The reset comes before DEBUG is changed, so that the next message opens the log from the new
    // value instead of going on with an earlier one.
    resetdebuglog();
    ::unsetenv("DEFAULT");
    file = s / "LOG.TXT";
    debug.emplace("DEBUG", "*" + file);
  }
  void TearDown() override { resetdebuglog(); }
  test::Scratch s;
  std::string file;
  std::optional<test::EnvGuard> debug;
};

TEST_F(DebugLog, DefaultLevelIsFourAndFileIsPrivate)
{
  debuglog("Alpha", "level 4", 4);
  debuglog("Alpha", "level 5", 5);
  EXPECT_TRUE(logging());
  EXPECT_EQ(logfilename(), file);
  EXPECT_EQ(test::permsof(file), 0600u);
  auto lines = loglines(file);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("tamrix: Tamrix "); }),
            1);
  // The level line names the badge in capitals, as the environment variable is spelled.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "debug: debug level for ALPHA is 4"), lines.end());
  EXPECT_EQ(messages(file), std::vector<std::string>{"Alpha: level 4"});
}

TEST_F(DebugLog, LevelsFromTheEnvironment)
{
  // A variable that holds no number counts as level 0 and does not fall back to DEFAULT: "b1" is
  // dropped although DEFAULT would let it through.
  test::EnvGuard beta("BETA", "abc"), gamma("GAMMA", "2"), def("DEFAULT", "1");
  debuglog("beta", "b0", 0);
  debuglog("beta", "b1", 1);  // not a number: level 0
  debuglog("gamma", "g2", 2);
  debuglog("GaMmA", "g3", 3);  // same badge, whatever its case
  debuglog("delta", "d1", 1);  // no variable of its own: DEFAULT
  debuglog("delta", "d2", 2);
  EXPECT_EQ(messages(file), (std::vector<std::string>{"beta: b0", "gamma: g2", "delta: d1"}));
  EXPECT_EQ(badgelevel("BETA"), 0);
}

TEST_F(DebugLog, SetLogLevel)
{
  setloglevel("epsilon", 7);
  debuglog("epsilon", "e7", 7);
  // Changing the default affects badges without a level of their own, such as zeta; epsilon keeps
  // its 7.
  setloglevel("Default", 0);
  debuglog("zeta", "z1", 1);
  EXPECT_EQ(badgelevel("zeta"), 0);
  auto lines = loglines(file);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "debug: debug level for epsilon set to 7"), lines.end());
  EXPECT_EQ(messages(file), std::vector<std::string>{"epsilon: e7"});
}

TEST_F(DebugLog, RepeatsAreFolded)
{
  // The first message is written at once and the later two are only counted, so the note says 2
  // and not 3. It is written when a different message, or the same text under another badge, ends
  // the run.
  for (int i = 0; i < 3; ++i) debuglog("rep", "same", 0);
  debuglog("other", "same", 0);  // another badge: no repeat
  debuglog("other", "same", 0);
  debuglog("rep", "next", 0);
  closelogfile();
  EXPECT_EQ(messages(file), (std::vector<std::string>{
                                "rep: same", "--------> last message repeated 2 times", "other: same",
                                "--------> last message repeated 1 times", "rep: next"}));
  // The ring holds every call.
  EXPECT_EQ(std::count_if(lastlogmessages().begin(), lastlogmessages().end(),
                          [](const std::string& l) { return l.ends_with(" rep: same"); }),
            3);
}

TEST_F(DebugLog, PendingRepeatIsWrittenAtClose)
{
  debuglog("rep", "again", 0);
  debuglog("rep", "again", 0);
  // No further message ends the run here, so closing has to write the count, to the ring as well
  // as to the file.
  closelogfile();
  EXPECT_EQ(messages(file),
            (std::vector<std::string>{"rep: again", "--------> last message repeated 1 times"}));
  EXPECT_TRUE(lastlogmessages().back().ends_with("--------> last message repeated 1 times"));
}

TEST_F(DebugLog, LineEndsAreTrimmedOnce)
{
  debuglog("t", "crlf\r\n", 0);
  EXPECT_TRUE(lastlogmessages().back().ends_with(" t: crlf"));
  // What is left is shown: a line of the log stays one line.
  debuglog("t", "lfcr\n\r", 0);
  // Just one line end is taken off. Here the final CR goes and the LF before it remains, shown as
  // ^J.
  EXPECT_TRUE(lastlogmessages().back().ends_with(" t: lfcr^J"));
  debuglog("t", "lf\n\n", 0);
  EXPECT_TRUE(lastlogmessages().back().ends_with(" t: lf^J"));
}

TEST_F(DebugLog, RingKeepsTheLast200)
{
  // Of 250 lines the oldest 50 fall out, so the ring begins with number 50.
  for (int i = 0; i < 250; ++i) debuglog("ring", "line " + std::to_string(i), 9);
  const auto& ring = lastlogmessages();
  ASSERT_EQ(ring.size(), 200u);
  EXPECT_TRUE(ring.front().ends_with(" ring: line 50"));
  EXPECT_TRUE(ring.back().ends_with(" ring: line 249"));
  EXPECT_TRUE(messages(file).empty());  // level 9 is above 4: not in the file
}

TEST_F(DebugLog, ReopeningAppends)
{
  debuglog("x", "first", 0);
  openlogfile(false, s / "OTHER.TXT");  // already open: nothing happens
  EXPECT_EQ(logfilename(), file);
  // With false the log is closed for a while, and with true the same file is opened again and
  // continued. Messages in between reach the ring alone and are not added to the file later.
  tempcloselog(false);
  EXPECT_FALSE(logging());
  debuglog("x", "while closed", 0);
  EXPECT_TRUE(lastlogmessages().back().ends_with(" x: while closed"));
  tempcloselog(true);
  debuglog("x", "second", 0);
  closelogfile();
  EXPECT_EQ(messages(file), (std::vector<std::string>{"x: first", "x: second"}));
  // Without "*" an existing log is continued.
  resetdebuglog();
  openlogfile(false, file);
  debuglog("x", "third", 0);
  EXPECT_EQ(messages(file).back(), "x: third");
  EXPECT_EQ(messages(file).size(), 3u);
}

TEST_F(DebugLog, UnopenableFileStillFillsTheRing)
{
  // The log is opened by hand before any message, so the bad path is used instead of DEBUG. The
  // failure raises nothing and shows only in logging().
  openlogfile(false, s / "nodir/LOG.TXT");
  EXPECT_FALSE(logging());
  debuglog("x", "kept", 0);
  EXPECT_TRUE(lastlogmessages().back().ends_with(" x: kept"));
}

TEST_F(DebugLog, ExceptionsAndBacktraces)
{
  // A BadgeError is logged under the badge it carries, other exceptions under "fatal"; both lines
  // name the type of the exception.
  debuglogexception(BadgeError("dbase", "table damaged"));
  debuglogexception(std::runtime_error("plain"));
  // ERROR.TXT is looked up in the current directory, so the test moves into its scratch directory.
  test::CwdGuard cd(s.path());
  logbacktraceline("frame 1");  // no report yet: none is created
  EXPECT_FALSE(std::filesystem::exists(s / "ERROR.TXT"));
  s.put("ERROR.TXT", "header\r\n");
  // Now that the report exists, the frame is appended to it as well as written to the log.
  logbacktraceline("frame 2");
  EXPECT_EQ(test::slurp(s / "ERROR.TXT"), "header\r\nframe 2\r\n");
  EXPECT_EQ(messages(file),
            (std::vector<std::string>{"dbase: dunrik::BadgeError: table damaged",
                                      "fatal: std::runtime_error: plain", "fatal: frame 1",
                                      "fatal: frame 2"}));
}

}  // namespace
}  // namespace dunrik
