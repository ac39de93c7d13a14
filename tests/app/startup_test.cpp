// The start-up and shutdown order as recorded by fakes in every step (the
// golden traces below), the early ends, the crash report, the exit
// handler's line and the refusal inside the program's own shell.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/upcalls.h"
#include "base/debug.h"
#include "base/settings.h"
#include "database/dberror.h"
#include "../platform/scratch.h"

namespace dunrik {
namespace {

// These tests swap the start-up steps for recorders that append their names to trace, run
// starttamrix and compare the trace with lists joined by cat from shared name groups. A test
// steers a run by naming a step in quitafter or throwin, or by setting the command-line globals,
// so one recorder covers normal, early and failing ends. Because the steps and flags are global,
// they are reset around each test. The tests without the fixture call the real step wiring, the
// exit handler, the shell refusal and the banner directly.
class StartOrder : public ::testing::Test {
 protected:
  // OptionsAndEarlyEnds also calls this by hand before each case, so it has to bring back a clean
  // state on repeated calls. iocode is not cleared here; it starts at 0 because gtest builds a new
  // fixture object for each test.
  void SetUp() override
  {
    // The resets come before the recorders are installed, since resetstartup puts the normal steps
    // back into startsteps and would wipe them.
    resetstartup();
    resetcmdline();
    quit = false;
    startup = true;
    trace.clear();
    quitafter.clear();
    throwin.clear();
    passwordok = true;
    automodeends = false;
    for (const NamedStep& s : steplist()) {
      // The name is copied because the recorder captures it by value and runs long after this loop
      // has ended.
      const std::string name = s.name;
      *s.step = [this, name] {
        trace.push_back(name);
        // The flag is raised after the name is recorded, so the step that ends a run is still in
        // the trace: with quitafter "testautostart" the trace ends in testautostart,
        // closeresource.
        if (name == quitafter) quit = true;
        // A nonzero iocode selects the database error, which the run handles as a table failure;
        // with 0 the next line throws an ordinary exception, which counts as a crash.
        if (name == throwin && iocode) throw DbIoError(iocode);
        if (name == throwin) throw std::runtime_error("boom in " + name);
      };
    }
    // This step and the four below have a result or arguments, so they get recorders of their own.
    // These ignore quitafter and throwin.
    startsteps.password = [this] {
      trace.push_back("password");
      return passwordok;
    };
    // to_string takes the int8_t as an int, so 1 is recorded as "exitscreen 1" and not as a
    // control character.
    startsteps.exitscreen = [this](std::int8_t k) { trace.push_back("exitscreen " + std::to_string(k)); };
    startsteps.autoexec = [this](bool b) { trace.push_back(std::string("autoexec ") + (b ? "1" : "0")); };
    startsteps.tablefailure = [this](int code, const std::string& what) {
      trace.push_back("tablefailure " + std::to_string(code) + " " + what);
    };
    startsteps.automode = [this] {
      trace.push_back("automode");
      return automodeends;
    };
  }
  // The recorders hold this, so they must be out of startsteps before the fixture object is
  // destroyed.
  void TearDown() override
  {
    resetstartup();
    resetcmdline();
    quit = false;
    startup = true;
  }

 public:
  // The members are public because the setup functions in OptionsAndEarlyEnds reach them through a
  // StartOrder&, which protected access would not allow from the derived test class.
  std::vector<std::string> trace;
  std::string quitafter, throwin;
  int iocode = 0;  // throwin raises the engine's I/O error of this code
  bool passwordok = true;
  bool automodeends = false;
};

// The groups are cut where runs can part: a quit raised in testautostart ends the run after this
// one, with only closeresource to follow.
const std::vector<std::string> kModules = {
    "initinoutunit", "initkeysunit", "initresourceunit", "initwindwunit", "initmaskeunit",
    "initdatabaseunit", "initdw1unit", "initdwxunit", "readpar", "loadresource", "lockhome", "initvar",
    "testautostart"};
// The fee test branches off after readconfig, before any step of kToDatabase.
const std::vector<std::string> kToScreen = {"openscreen", "defaultcolors", "setcolors", "readconfig"};
// setcolors stands here a second time because it runs again once readcolors is done.
const std::vector<std::string> kToDatabase = {"test_pfade",  "readkeydefs", "readcolors", "setcolors",
                                              "showscreen",  "deletestartfiles", "testdiskspace",
                                              "initdatabase"};
const std::vector<std::string> kChecks = {"test_defaultgruppen", "test_systeme", "testtelefon", "check_date",
                                          "initnodelist", "showusername", "autosend", "autoexec 1", "automode"};
// exitscreen gets 1 in a normal shutdown and 0 with parnojoke set, so that case spells out its own
// list.
const std::vector<std::string> kShutdown = {"autostop", "closedatabases", "exitscreen 1", "delete_tempfiles",
                                            "set_checkdate", "closenodeindex", "closeresource"};

// Joins the lists in the given order and keeps repeated names, so the result can be compared with
// a trace one to one.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts)
{
  std::vector<std::string> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

TEST_F(StartOrder, NormalRunAndItsShutdown)
{
  // The value set before the run must come back as the return value, which shows that a normal run
  // leaves errlevel alone.
  errlevel = 3;
  EXPECT_EQ(starttamrix(), 3);
  EXPECT_EQ(trace, cat({kModules, kToScreen, kToDatabase, {"password", "test_defaultbox", "readdomainlist",
                        "betamessage", "askrta"}, kChecks, {"mainwindow"}, kShutdown}));
  EXPECT_FALSE(runerror);
  EXPECT_FALSE(startup);
}

// Each case changes one condition and gives the full trace expected. The end depends on how far
// the run came: wrong passwords lead to exitscreen 2 without closedatabases, while a quit after
// readdomainlist closes the databases and shows exitscreen 0.
TEST_F(StartOrder, OptionsAndEarlyEnds)
{
  struct Case {
    const char* what;
    std::function<void(StartOrder&)> setup;
    std::vector<std::string> want;
  };
  const std::vector<std::string> tostart = cat({kModules, kToScreen, kToDatabase});
  const std::vector<std::string> toboxes = cat({tostart, {"password", "test_defaultbox", "readdomainlist"}});
  const Case cases[] = {
      {"outside the autostart window", [](StartOrder& t) { t.quitafter = "testautostart"; },
       cat({kModules, {"closeresource"}})},
      {"fee test", [](StartOrder&) { parg1 = true; }, cat({kModules, kToScreen, {"gtest", "closeresource"}})},
      {"three wrong passwords", [](StartOrder& t) { t.passwordok = false; },
       cat({tostart, {"password", "password", "password", "exitscreen 2", "closeresource"}})},
      {"no default server", [](StartOrder& t) { t.quitafter = "readdomainlist"; },
       cat({toboxes, {"closedatabases", "exitscreen 0", "closeresource"}})},
      {"beta notice declined", [](StartOrder& t) { t.quitafter = "betamessage"; },
       cat({toboxes, {"betamessage", "closedatabases", "exitscreen 0", "closeresource"}})},
      {"no beta option still asks the reply-to-all question", [](StartOrder&) { parnobeta = true; },
       cat({toboxes, {"askrta"}, kChecks, {"mainwindow"}, kShutdown})},
      {"a timing list shows neither", [](StartOrder&) { partiming = 2; },
       cat({toboxes, kChecks, {"mainwindow"}, kShutdown})},
      {"automation ends the run", [](StartOrder& t) { t.automodeends = true; },
       cat({toboxes, {"betamessage", "askrta"}, kChecks,
            {"autostop", "closedatabases", "exitscreen 1", "delete_tempfiles", "set_checkdate", "closenodeindex",
             "closeresource"}})},
      {"no joke", [](StartOrder&) { parnojoke = true; },
       cat({toboxes, {"betamessage", "askrta"}, kChecks,
            {"mainwindow", "autostop", "closedatabases", "exitscreen 0", "delete_tempfiles", "set_checkdate",
             "closenodeindex", "closeresource"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the trace and the options of the case before; without it the names would pile up and
    // a flag such as parg1 could carry over.
    SetUp();
    c.setup(*this);
    // Even a refused password or a declined notice returns 0 and leaves runerror false: an early
    // end is not a crash.
    EXPECT_EQ(starttamrix(), 0);
    EXPECT_EQ(trace, c.want);
    EXPECT_FALSE(runerror);
  }
}

TEST_F(StartOrder, SecondPasswordTrySucceeds)
{
  int tries = 0;
  // Replaces the recorder from SetUp. The count is captured by reference, which holds because
  // starttamrix runs while tries is still in scope.
  startsteps.password = [&] {
    trace.push_back("password");
    return ++tries == 2;
  };
  starttamrix();
  // Exactly two calls: the first fails, the second succeeds, and no third is made.
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "exitscreen 2"), 0);
  EXPECT_EQ(trace.back(), "closeresource");
}

// A crash in the main window: the crash report holds the four header lines
// and then the last debug lines, the newest being the exception; the file
// is the owner's alone; the exception goes on to the entry.
TEST_F(StartOrder, CrashReport)
{
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dunrik_crash_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path back = fs::current_path();
  // The report goes to the current directory, so the test moves into a directory of its own, named
  // by process id to keep parallel runs apart.
  fs::current_path(dir);
  // 250 lines are more than the report keeps, so its limit is really reached.
  for (int i = 0; i < 250; ++i) debuglog("test", "line " + std::to_string(i), 0);
  throwin = "mainwindow";
  EXPECT_THROW(starttamrix(), std::runtime_error);
  EXPECT_TRUE(runerror);
  std::ifstream f(dir / "ERROR.TXT", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) {
    // back() on an empty string is undefined, so this has to be checked first. getline removes
    // only the "\n", and the "\r" left over proves the CRLF line end.
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), '\r');
    l.pop_back();
    lines.push_back(l);
  }
  fs::current_path(back);
  struct stat st{};
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  ASSERT_EQ(::stat((dir / "ERROR.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  fs::remove_all(dir);

  // Four header lines and at least one log line must exist before the lines are indexed.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Last debug logs recorded before crash with " + verstr + " beta Snapshot");
  EXPECT_EQ(lines[1].rfind("If failure is reproduceable, email this file to ", 0), 0u);
  EXPECT_EQ(lines[2], "Be sure to delete all passwords that may be contained herein before.");
  EXPECT_EQ(lines[3], std::string(70, '-'));
  // 4 header lines plus at most 200 log lines.
  EXPECT_LE(lines.size(), 204u);
  EXPECT_NE(lines.back().find("std::runtime_error: boom in mainwindow"), std::string::npos);
}

// A table that could not be written (a full disk), found by no one nearer,
// at any step after the base is open: no crash and no crash report; the
// run ends through its end for that failure, then its common end.
TEST_F(StartOrder, ATableThatCannotBeWrittenEndsTheRunInOrder)
{
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dunrik_tablefail_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  // The failing steps lie before, in and after the main window; autostop shows that a failure
  // during shutdown takes the same way out.
  for (const char* step : {"readdomainlist", "test_systeme", "autosend", "mainwindow", "autostop"}) {
    SCOPED_TRACE(step);
    trace.clear();
    throwin = step;
    iocode = 101;
    errlevel = 0;
    EXPECT_NO_THROW(starttamrix());
    // With fewer than three entries, size() - 3 would wrap around to a huge index.
    ASSERT_GE(trace.size(), 3u);
    // The failed step comes directly before tablefailure, so the remaining steps are skipped:
    // after a failure in mainwindow neither autostop nor closedatabases runs.
    EXPECT_EQ(trace[trace.size() - 3], step);
    EXPECT_EQ(trace[trace.size() - 2], "tablefailure 101 <DB> I/O-Fehler 101");
    EXPECT_EQ(trace.back(), "closeresource");
    EXPECT_FALSE(fs::exists(dir / "ERROR.TXT"));
  }
  fs::current_path(back);
  fs::remove_all(dir);
}

// The steps whose routines live above the frame reach them through the
// start-up interface and the netcall control; without them each step is
// the null one's (no automation).
TEST(StartSteps, HigherStepsGoThroughTheirInterfaces)
{
  // baseopened is recorded although no step called below should trigger it; a stray call would
  // show up in the comparison.
  struct Recorder final : NullAppStartup {
    std::vector<std::string> calls;
    void gtest() override { calls.push_back("gtest"); }
    void baseopened() override { calls.push_back("baseopened"); }
    void askrta() override { calls.push_back("askrta"); }
    void initnodelist() override { calls.push_back("initnodelist"); }
    void closenodeindex() override { calls.push_back("closenodeindex"); }
    void autosend() override { calls.push_back("autosend"); }
    // Returns true, the opposite of the null implementation, so a true result proves that the call
    // arrived here.
    bool automode() override
    {
      calls.push_back("automode");
      return true;
    }
    void autostop() override { calls.push_back("autostop"); }
    void mainwindow() override { calls.push_back("mainwindow"); }
  } recorder;
  struct Netcalls final : NullAppNetcalls {
    std::vector<bool> batches;
    void autoexec(bool startbatch) override { batches.push_back(startbatch); }
  } netcalls;
  resetstartup();
  EXPECT_FALSE(startsteps.automode());
  {
    ScopedSeam<AppStartup> scoped(appstartup, recorder);
    ScopedSeam<AppNetcalls> scopednc(appnetcalls, netcalls);
    StartSteps& s = startsteps;
    // Pointers are used so that the loop calls the steps in startsteps themselves. automode and
    // autoexec follow separately because of their result and argument.
    for (Step* step : {&s.gtest, &s.askrta, &s.initnodelist, &s.closenodeindex, &s.autosend, &s.autostop,
                       &s.mainwindow})
      (*step)();
    EXPECT_TRUE(s.automode());
    s.autoexec(true);
  }
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"gtest", "askrta", "initnodelist", "closenodeindex", "autosend",
                                                      "autostop", "mainwindow", "automode"}));
  EXPECT_EQ(netcalls.batches, std::vector<bool>{true});
  resetstartup();
}

TEST(ExitHandler, ReportsOnlyAbnormalEnds)
{
  struct Case {
    bool runerror;
    int status;
    const char* want;
  };
  // With runerror false the handler prints nothing, even for status 1; only the flag makes a
  // status worth reporting.
  const Case cases[] = {
      {false, 0, ""},
      {false, 1, ""},
      {true, kCrashExitCode, "\r\nFehler: <interner Fehler>\r\n"},
      {true, 2, "\r\nFehler: Datei nicht gefunden\r\n"},
  };
  for (const Case& c : cases) {
    runerror = c.runerror;
    std::ostringstream out;
    exitdwxunit(c.status, out);
    // For status 2 only the start of the line is checked, so its message text may vary; the other
    // cases must match exactly.
    if (c.status == 2)
      EXPECT_EQ(out.str().rfind("\r\nFehler: ", 0), 0u) << out.str();
    else
      EXPECT_EQ(out.str(), c.want);
  }
  runerror = true;
}

TEST(ShellRefusal, OnlyInsideTheOwnShell)
{
  EXPECT_EQ(shellrefusal("[DW] $P$G", false), "Type EXIT to return to Tamrix.");
  // The flag selects the German text. The literal is split after \x81 because "c" is a hex digit
  // and would be read as part of the escape.
  EXPECT_EQ(shellrefusal("[DW]", true), "Zur\x81" "ck zu Tamrix mit EXIT.");
  // The prompt must begin with the complete "[DW]": a missing bracket or a leading blank gives an
  // empty answer, meaning no refusal.
  EXPECT_EQ(shellrefusal("[DW", false), "");
  EXPECT_EQ(shellrefusal(" [DW]", false), "");
  EXPECT_EQ(shellrefusal("", true), "");
}

TEST(Banner, VersionAndBuildLine)
{
  resetstartup();
  std::ostringstream out;
  logo(out);
  EXPECT_EQ(out.str().rfind("\r\nTamrix " + verstr + " (Linux) beta\r\n", 0), 0u);
  EXPECT_EQ(verstr, "0.1.0");
  // The build time and compiler differ from build to build, so only the fixed words around them
  // are checked.
  const std::string b = buildline();
  EXPECT_EQ(b.rfind("Compiled at ", 0), 0u);
  EXPECT_NE(b.find(" with Compiler "), std::string::npos);
  EXPECT_NE(b.find(" for "), std::string::npos);
}

// The banner and the debug log name the same build time.
TEST(Banner, DebugLogShowsTheBannersBuildTime)
{
  test::Scratch s;
  resetdebuglog();
  openlogfile(false, "*" + s / "LOG.TXT");
  // The log is closed before it is read back, so that its lines are in the file.
  closelogfile();
  std::ifstream f(s / "LOG.TXT");
  std::string logged;
  for (std::string l; std::getline(f, l);)
    if (l.find("Compiled at ") != std::string::npos) logged = l;
  resetdebuglog();
  const std::string b = buildline();
  // "Compiled at " is 12 characters long and the time takes the next 8.
  const std::string time = b.substr(12, 8);  // "Compiled at hh:mm:ss"
  EXPECT_NE(logged.find("Compiled at " + time + " "), std::string::npos) << logged << "\n" << b;
}

}  // namespace
}  // namespace dunrik
