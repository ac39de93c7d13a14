/*
 * Feeds options to the command-line parser and checks what they leave in global variables, in the
 * forwardkeys queue and on the console. Single options go through parauswerten; readpar handles
 * whole sets, merges them with option and parameter files, and wipes start passwords from the
 * argument list. Since the results are global, the fixture resets them around each test and works
 * in a scratch directory under a fake clock. The last tests cover the help screen, its paging and
 * its exit code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "../platform/scratch.h"
#include "app/cmdline.h"
#include "coutcapture.h"
#include "platform/clock.h"
#include "base/debug.h"
#include "base/resource.h"
#include "base/settings.h"
#include "database/dberror.h"
#include "ui/keys.h"
#include "../deathstyle.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

class Cmdline : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetcmdline();
    forwardkeys.clear();
    // "/dl" opens the debug log in the current directory.
    logwasopen = logging();
    oldcwd = fs::current_path();
    fs::current_path(dir.path());
  }
  void TearDown() override
  {
    // A log that was open before the test belongs to the whole run and stays open; only one opened
    // by the test itself is closed.
    if (!logwasopen) closelogfile();
    // Must happen before the scratch directory is destroyed with the fixture, as the process would
    // otherwise sit in a removed directory.
    fs::current_path(oldcwd);
    resetcmdline();
    forwardkeys.clear();
    dl = false;
  }
  // Milliseconds the clock was made to wait.
  long paused() { return static_cast<long>(toseconds(fake.now() - start) * 1000 + 0.5); }

  // The order of these members matters: the capture refers to the stream, the guard to the fake
  // clock, and the start time is read from that clock before any test makes it wait.
  std::ostringstream out;
  test::CoutCapture capture{out};
  FakeClock fake;
  ClockGuard guard{fake};
  MonoTime start = fake.now();
  test::Scratch dir;
  fs::path oldcwd;
  bool logwasopen = false;
};

// One row per option: the option text and a check of what it stored.
TEST_F(Cmdline, EveryOptionStoresItsFlag)
{
  struct Row {
    const char* opt;
    std::function<bool()> stored;
  };
  // The rows also fix the spelling rules: options start with a slash or dashes, names such as the
  // box after /n turn to upper case, the language turns to lower case, and passwords and paths
  // keep theirs. The /dlmax row has no value to check and only proves that the option is known.
  const Row rows[] = {
      {"/h", [] { return parhelp; }},
      {"-?", [] { return parhelp; }},
      {"--help", [] { return parhelp; }},
      {"/D", [] { return pardebug; }},
      {"/df:3", [] { return pardebflags == 3; }},
      {"/dlmax", [] { return true; }},
      {"/dd", [] { return parddebug; }},
      {"/trace", [] { return partrace; }},
      {"/j", [] { return parnojoke; }},
      {"/n:box", [] { return parnetcall == "BOX" && parnctime.empty(); }},
      {"/nr:box", [] { return parnetcall == "BOX" && parrelogin; }},
      {"/nsp:7", [] { return parnetcall == "7" && parnspecial; }},
      {"/r", [] { return parreorg; }},
      {"/rp", [] { return !partestres; }},
      {"/pack", [] { return parpack; }},
      {"/xpack:msgs.db1", [] { return parxpack && parxpfile == "MSGS.DB1"; }},
      {"/xpack", [] { return parxpack && parxpfile.empty(); }},
      {"-Q", [] { return parquiet; }},
      {"/maus", [] { return parmaus; }},
      {"/ip:puffer", [] { return parpuffer == "PUFFER" && !parpufed; }},
      {"/ipe:puffer", [] { return parpuffer == "PUFFER" && parpufed; }},
      {"/g", [] { return pargelesen; }},
      {"/ips:box:out.pp", [] { return parsendbuf == "BOX:OUT.PP"; }},
      {"/t:12", [] { return partiming == 12; }},
      {"/x", [] { return parexit; }},
      {"/xx", [] { return parxx; }},
      {"/user:box:Hans Muster", [] { return parsetuser == "box Hans Muster"; }},
      {"/k:x", [] { return parkey == 'x'; }},
      {"/eb", [] { return parempfbest; }},
      {"/pa", [] { return parpass == "*"; }},
      {"/pa:Code7", [] { return parpass == "Code7"; }},
      {"/pw:Geheim", [] { return parpasswd == "Geheim"; }},
      {"/z:28", [] { return parzeilen == 28; }},
      {"/ss", [] { return parssaver; }},
      {"/av:C:\\x.zip", [] { return parav == "C:\\x.zip"; }},
      {"/autostart:2200-0600", [] { return parautost == "2200-0600"; }},
      {"/l:EN", [] { return parlanguage == "en"; }},
      {"/nomem", [] { return parnomem; }},
      {"/sd", [] { return parnosmart; }},
      {"/lcd", [] { return parlcd; }},
      {"/menu", [] { return parmenu; }},
      {"/g1", [] { return parg1; }},
      {"/g2", [] { return parg2; }},
      {"/nb", [] { return parnobeta; }},
      {"/mailto:a@b.c", [] { return parnobeta; }},
      {"/nolock", [] { return parnolock; }},
  };
  for (const Row& r : rows) {
    // Several rows check the same variable, so without the reset the flag from "/h" would make
    // "-?" pass as well.
    resetcmdline();
    parauswerten(r.opt);
    EXPECT_TRUE(r.stored()) << r.opt;
  }
  EXPECT_EQ(out.str(), "") << "no row is an unknown option";
}

// Nothing is reset between the steps here, so values build up unless a step clears them itself.
TEST_F(Cmdline, EdgeCases)
{
  // An option is compared as a whole, so a doubled letter does not count as "/q". The pause after
  // the message runs on the fake clock and costs no real time.
  parauswerten("/qq");
  EXPECT_EQ(out.str(), "unbekannte Option: /qq\a\n");
  EXPECT_EQ(paused(), 500);
  EXPECT_FALSE(parquiet);

  parauswerten("/pa:");  // an empty code is no reset code
  EXPECT_EQ(parpass, "");

  parauswerten("/k:");
  EXPECT_EQ(parkey, ' ');
  EXPECT_EQ(forwardkeys, "");

  // An underscore stands for a colon in the name and a dot for one in the time, so the remaining
  // colon can separate the two: "2_240/500" becomes "2:240/500" and "22.30" becomes "22:30".
  parauswerten("/n:2_240/500:22.30");
  EXPECT_EQ(parnetcall, "2:240/500");
  EXPECT_EQ(parnctime, "22:30");
  parnctime.clear();
  parauswerten("/n:BOX_A");
  EXPECT_EQ(parnetcall, "BOX:A");
  EXPECT_EQ(parnctime, "");
  parauswerten("/n:box:07.05");
  EXPECT_EQ(parnetcall, "BOX");
  EXPECT_EQ(parnctime, "07:05");

  // 27 is just below the smallest accepted value known from the table above, 28; refused values
  // leave the variable at 0.
  parauswerten("/z:27");
  EXPECT_EQ(parzeilen, 0);
  parauswerten("/z:300");
  EXPECT_EQ(parzeilen, 0);
  // The flags of repeated options add up: 1 and 2 give 3, and the refused 999 leaves that as it
  // is.
  parauswerten("/df:1");
  parauswerten("/df:2");
  parauswerten("/df:999");  // beyond a byte: ignored
  EXPECT_EQ(pardebflags, 3);
  parauswerten("/t:-5");
  EXPECT_EQ(partiming, 0);

  out.str("");
  parauswerten("/user:nobox");
  EXPECT_EQ(out.str(), "fehlerhafte /user - Option\n");
  EXPECT_EQ(parsetuser, "");

  // The value is copied because the pointer from getenv may not be used once the variable is
  // removed.
  const char* debugenv = std::getenv("DEBUG");
  const std::string saveddebug = debugenv ? debugenv : "";
  unsetenv("DEBUG");
  parauswerten("/dl:dw2=5,dwdb");
  EXPECT_TRUE(logging());
  if (!logwasopen) {
    EXPECT_TRUE(fs::exists(dir / "debuglog.txt"));
  }
  EXPECT_EQ(badgelevel("dw2"), 5);
  // A word without "=" is skipped; the pairs after it still count.
  parauswerten("/dl:cmdtesta,cmdtestb=7,cmdtestc=3");
  EXPECT_EQ(badgelevel("cmdtestb"), 7);
  EXPECT_EQ(badgelevel("cmdtestc"), 3);
  if (debugenv) setenv("DEBUG", saveddebug.c_str(), 1);
}

TEST_F(Cmdline, MailtoQueuesCleanFieldsCutToTheirLength)
{
  // The text after the backslash is a comment and is queued first, reached with the up key; the
  // address and subject follow, each after a down key. The cc field is dropped.
  parauswerten("/mailto:a@b.de?subject=Hallo&cc=x\\Kommentar");
  // The length is given because the key code starts with a zero byte, at which a plain C string
  // would end.
  const std::string up("\0\x48", 2), down("\0\x50", 2);
  EXPECT_EQ(forwardkeys, "nd" + up + "Kommentar" + down + "a@b.de" + down + "Hallo");
  EXPECT_TRUE(parnobeta);

  forwardkeys.clear();
  // Text and key codes share one queue, so control characters in a field could act as keys and are
  // removed. The subject is cut to 70 characters after that: the "A" and 69 of the 200 letters.
  parauswerten("/mailto:x@y\x1b\r.de?subject=A\x1b" + std::string(200, 'b'));
  EXPECT_EQ(forwardkeys, "nd" + std::string("x@y.de") + down + "A" + std::string(69, 'b'));
  for (char c : forwardkeys.substr(2)) EXPECT_NE(c, '\x1b');
}

TEST_F(Cmdline, OptionFilesBeforeTheCommandLineParameterFilesAfterAndErased)
{
  // The process number in the name keeps test runs at the same time apart. This local variable
  // hides the fixture's scratch directory.
  const fs::path dir = fs::temp_directory_path() / ("cmdline_" + std::to_string(getpid()));
  fs::create_directories(dir / "AUTOEXEC");
  // Covers blanks around an option and an empty line, which must both be ignored.
  std::ofstream(dir / "AUTOEXEC" / "A.OPT") << "  /l:de  \n\n/z:30\n/q\n";
  std::ofstream(dir / "AUTOEXEC" / "run.par") << "/z:50\n/ss /x\n";
  const std::string savedown = ownpath;
  const fs::path savedcwd = fs::current_path();
  ownpath = dir.string() + "/";
  fs::current_path(dir);

  // The line count shows the order: 30 from the option file, 33 from the command line, then 50
  // from the parameter file.
  readpar(std::vector<std::string>{"/l:en", "/z:33", "/dd", "/autostart:0000-2400"});
  EXPECT_EQ(parlanguage, "en");  // the command line overrides the option file
  EXPECT_EQ(parzeilen, 50);      // the parameter file overrides both
  EXPECT_TRUE(parquiet);
  EXPECT_FALSE(parssaver);       // two options on one line: unknown
  EXPECT_NE(out.str().find("unbekannte Option: /ss /x"), std::string::npos);
  EXPECT_TRUE(dl);
  EXPECT_EQ(parautost, "");      // whole-day window dropped
  EXPECT_FALSE(fs::exists(dir / "AUTOEXEC" / "run.par"));
  EXPECT_TRUE(fs::exists(dir / "AUTOEXEC" / "A.OPT"));

  // The directory is left before it is deleted below.
  fs::current_path(savedcwd);
  ownpath = savedown;
  fs::remove_all(dir);
}

TEST_F(Cmdline, StartPasswordLeavesTheProcessArguments)
{
  // readpar changes the arguments in place, so they must be writable strings and not literals.
  std::string a0 = "dunrik", a1 = "/pw:Geheim", a2 = "-PW:x", a3 = "/pa:keep";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  readpar(4, argv);
  EXPECT_EQ(parpasswd, "x");
  EXPECT_EQ(std::string(argv[1]), "/pw:");
  // The six letters are overwritten with zeros and the string keeps its length, so nothing of the
  // password remains behind the new end.
  EXPECT_EQ(a1, std::string("/pw:") + std::string(6, '\0'));
  EXPECT_EQ(std::string(argv[2]), "-PW:");
  EXPECT_EQ(std::string(argv[3]), "/pa:keep");
}

class HelpScreen : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The resource file is shared by the whole test program, so it is closed before another one is
    // opened.
    if (resisopen()) closeresource();  // a test before may have left German open
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
  }
};

TEST_F(HelpScreen, PausesOnATerminalNotIntoAPipe)
{
  const int n = res2anz(202);
  // Makes sure the list is long enough for at least one pause, otherwise the terminal part would
  // prove nothing.
  ASSERT_GT(n, 17);
  std::ostringstream piped;
  int keys = 0;
  helpscreenlines(piped, false, 25, [&] { ++keys; });
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(piped.str().find(getres(12)), std::string::npos);

  std::ostringstream tty;
  helpscreenlines(tty, true, 25, [&] { ++keys; });
  // The first pause comes after 17 lines, further ones every 22: 38 lines give 43 / 22 = 1, 39
  // lines give 44 / 22 = 2.
  EXPECT_EQ(keys, (n + 5) / 22);  // after lines 17, 39, ...
  EXPECT_NE(tty.str().find(getres(12)), std::string::npos);
}

TEST_F(HelpScreen, EndsWithExitCodeZero)
{
  const dunrik::test::DeathStyle style;
  // helpscreen ends the process, so it runs in a child. If the output cannot be redirected, the
  // child aborts, which does not count as exit code 0.
  EXPECT_EXIT(
      {
        if (!freopen("/dev/null", "w", stdout)) std::abort();
        helpscreen();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dunrik
