// The start-up checks: the write test, the autostart window, the
// directories, the free-space stop and warning, the default server, the
// own domains, the built-in groups and system, the clock check and the
// user-list columns.
#include "../msgbase/upcallfakes.h"
#include "msgformat/addresstext.h"
#include "app/startchecks.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "ownpath_scope.h"
#include "../ui/inout_fixture.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/upcalls.h"
#include "base/fatal.h"
#include "base/fileio.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "database/dberror.h"
#include "database/dbindex.h"
#include "app/boxpar.h"
#include "toolkitfakes.h"
#include "msgbase/upcalls.h"
#include "msgbase/initdatabase.h"
#include "msgbase/schema.h"
#include "platform/fileenv.h"
#include "platform/find.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "../deathstyle.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Row y of the screen as code page 437 bytes.
std::string row(int y)
{
  std::string s;
  for (int x = 1; x <= pagecols(); ++x) s += static_cast<char>(pagecell(x, y).ch);
  return s;
}

// The file system's answer on free space is the test's.
struct FreeSpace final : FileEnv {
  std::int64_t bytes = 0;
  int64_t diskfree(const std::string&) override { return bytes; }
};

class StartChecks : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    texts = std::make_unique<test::EnglishTexts>();  // after the resets, which close it
    resetsettings();
    resetcmdline();
    resetstartchecks();
    initmaskeunit();
    setwallclock([this] { return fake.wallnow().sec; });
    fakescreen().trfehler_ = [this](int nr, int s) { calls.push_back("trfehler " + std::to_string(nr) + " " + std::to_string(s)); };
    fakescreen().errsound_ = [this] { calls.push_back("errsound"); };
    fakescreen().msgbox_ = [this](int w, int h, const std::string&, int& x, int& y) {
      calls.push_back("msgbox " + std::to_string(w) + "x" + std::to_string(h));
      x = 15;
      y = 9;
    };
    fakescreen().closebox_ = [this] { calls.push_back("closebox"); };
    fakescreen().dialog_ = [this](int w, int h, const std::string&, int& x, int& y) {
      calls.push_back("dialog " + std::to_string(w) + "x" + std::to_string(h));
      x = 10;
      y = 10;
    };
  }
  void TearDown() override
  {
    resetstartchecks();
    resetcmdline();
    resetsettings();
    resetunder("base/upcalls/");
    initmaskeunit();
    InoutUi::TearDown();
  }

  std::unique_ptr<test::EnglishTexts> texts;
  test::Scratch dir;
  test::OwnPathScope own{dir.path()};
  std::vector<std::string> calls;
};

TEST_F(StartChecks, AutostartWindow)
{
  struct Case {
    const char* window;
    int h, m, s;
    bool quit;
  };
  const Case cases[] = {
      {"2200-0600", 23, 0, 0, false},  {"2200-0600", 12, 0, 0, true},   {"2200-0600", 5, 59, 59, false},
      {"2200-0600", 6, 1, 0, true},    {"0800-1730", 17, 30, 40, false}, {"0800-1730", 17, 31, 0, true},
      {"0800-1730", 7, 59, 59, true},  {"0800-1730", 8, 0, 0, false},    {"", 3, 0, 0, false},
      {"0800", 3, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.h) + ":" + std::to_string(c.m));
    fake.setlocal(2024, 5, 1, c.h, c.m, c.s);
    parautost = c.window;
    quit = false;
    testautostart();
    EXPECT_EQ(quit, c.quit);
  }
  // A quit asked before is never taken back.
  fake.setlocal(2024, 5, 1, 12, 0, 0);
  parautost = "0800-1730";
  quit = true;
  testautostart();
  EXPECT_TRUE(quit);
}

TEST_F(StartChecks, DirectoriesAreMadeAndFilledIn)
{
  logpath = "";
  filepath = "/nonexistent-dunrik-drive/FILES/";
  test_pfade();
  EXPECT_EQ(logpath, ownpath);
  for (const char* d : {"TEMP", "FILES", "SEND", "SPOOL", "SPOOL/JANUS", "FIDO", "AUTOEXEC", "BAD"})
    EXPECT_TRUE(fs::is_directory(dir / d)) << d;
  EXPECT_EQ(filepath, ownpath + "FILES\\");
  EXPECT_EQ(editname, sendpath + "*.*");
  EXPECT_TRUE(calls.empty());

  // An empty file directory stays empty.
  filepath = "";
  test_pfade();
  EXPECT_EQ(filepath, "");

  dir.put("a.$$$");
  dir.put("B.$$$");
  dir.put("c.txt");
  deltmpfiles(ownpath + "*.$$$");
  EXPECT_FALSE(fs::exists(dir / "a.$$$"));
  EXPECT_FALSE(fs::exists(dir / "B.$$$"));
  EXPECT_TRUE(fs::exists(dir / "c.txt"));
}

TEST_F(StartChecks, DirectoryThatCannotBeMadeEnds)
{
  temppath = ownpath + "no/such/dir/";
  EXPECT_EXIT(test_pfade(), ::testing::ExitedWithCode(1), "Cannot create the directory .*no/such/dir\\.\a");
  temppath = ownpath + "TEMP\\";
  dir.put("SPOOL", "a file in the way");
  EXPECT_EXIT(test_pfade(), ::testing::ExitedWithCode(1), "Cannot create the directory .*SPOOL\\.\a");
}

TEST_F(StartChecks, DiskSpace)
{
  FreeSpace space;
  ScopedFileEnv scoped(space);
  struct Case {
    std::int64_t free;
    bool nomem;
    bool box;
  };
  const Case cases[] = {
      {200000, false, true},         // exactly the limit: on to the warning
      {4 * 1048576 - 1, false, true},
      {4 * 1048576, false, false},
      {0, false, false},             // no figure
      {-1, false, false},
      {100, true, false},            // /nomem
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    calls.clear();
    parnomem = c.nomem;
    space.bytes = c.free;
    const double start = elapsed();
    testdiskspace();
    if (!c.box) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"msgbox 51x8", "errsound", "errsound", "closebox"}));
    EXPECT_NEAR(elapsed() - start, 30, 1);  // nobody pressed a key
    EXPECT_NE(row(10).find(getres2(206, 1)), std::string::npos);
    EXPECT_NE(row(12).find(c.free < 1048576 ? "Only 0.0 MB" : "Only 3.0 MB"), std::string::npos);
    EXPECT_NE(row(13).find("in " + ownpath), std::string::npos);
    EXPECT_NE(row(15).find(getres(12)), std::string::npos);
  }
  // A key ends the wait.
  space.bytes = 300000;
  screen.pushinput("x");
  const double start = elapsed();
  testdiskspace();
  EXPECT_LT(elapsed() - start, 1);
}

TEST_F(StartChecks, TooLittleDiskSpaceEnds)
{
  FreeSpace space;
  space.bytes = 199999;
  ScopedFileEnv scoped(space);
  // The text comes after the full screen is closed (the cleanup's mark).
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        addfatalcleanup([] { std::cerr << "[screen closed]\n"; });
        testdiskspace();
      },
      ::testing::ExitedWithCode(1), "^\\[screen closed\\]\nNot enough space in .*: at least 200 KB must be free.\n\n$");
}

// The disk is full while the message base is made at the first start: the
// program ends with exit code 1 and says that the disk is full, after the
// full screen is closed; with room the same start goes through.
TEST_F(StartChecks, FullDiskWhileTheBaseOpensEnds)
{
  ownpath = dir.path();
  for (const auto fault : {FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::shortwrite}) {
    EXPECT_EXIT(
        {
          std::cout.rdbuf(std::cerr.rdbuf());
          addfatalcleanup([] { std::cerr << "[screen closed]\n"; });
          FaultyFileEnv env;
          ScopedFileEnv scope(env);
          env.failwrite(1, fault);
          openbaseatstart([] { initdatabase(); });
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^\\[screen closed\\]\n\nThe disk is full: the message base in .* cannot be opened.\n"
        "Free some space on that disk and start the program again.\n\n$");
  }
  EXPECT_EXIT(
      {
        openbaseatstart([] { initdatabase(); });
        closedatabases();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A table that cannot be written while the program runs: the program ends
// with exit code 1 and names the cause in the user's language, after the
// full screen is closed; the error log keeps the line.
TEST_F(StartChecks, ATableThatCannotBeWrittenEnds)
{
  ownpath = dir.path();
  logpath = ownpath;
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        addfatalcleanup([] { std::cerr << "[screen closed]\n"; });
        endontablefailure(101, "<DB> I/O-Fehler 101");
      },
      ::testing::ExitedWithCode(1),
      "^\\[screen closed\\]\n\nThe message base could not be written: Disk full\n"
      "The program ends; its next start recovers the tables.\n"
      "Free some space on the disk of .* first.\n\n$");
  std::string log;
  ASSERT_TRUE(readwholefile(ownpath + "ERRORS.LOG", log));
  EXPECT_NE(log.find("The message base could not be written: Disk full"), std::string::npos) << log;
  EXPECT_EQ(log.find("<DB>"), std::string::npos) << log;
}

// The write test must fail for lack of rights, which root does not lack:
// as root the child drops to the unprivileged user "nobody".
TEST_F(StartChecks, UnwritableProgramDirectoryEnds)
{
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && !nobody) GTEST_SKIP() << "running as root and no user \"nobody\" to drop to";
  const std::string ro = dir.path() + "readonly/";
  fs::create_directories(ro);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(ro.c_str(), 0555);
  ownpath = ro;
  const uid_t uid = nobody ? nobody->pw_uid : 0;
  const gid_t gid = nobody ? nobody->pw_gid : 0;
  const auto drop = [&] { return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0; };
  if (geteuid() == 0) {
    // A root without the right to change its user (a restricted container)
    // cannot run this case.
    const pid_t pid = fork();
    if (pid == 0) std::_Exit(drop() ? 0 : 1);
    int status = 1;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "root cannot drop to \"nobody\" here";
  }
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && !drop()) std::_Exit(99);
        std::cout.rdbuf(std::cerr.rdbuf());
        addfatalcleanup([] { std::cerr << "[screen closed]"; });
        testcd();
      },
      ::testing::ExitedWithCode(1),
      "^\\[screen closed\\]\n" + dw_dw + " kann nicht von einem schreibgesch\xc3\xbctzten Laufwerk gestartet\n"
      "werden. Kopieren Sie das Programm bitte auf Festplatte.\n$");
  EXPECT_FALSE(fs::exists(ro + "dwtest.tmp"));

  // A writable one passes and keeps nothing behind.
  ownpath = dir.path();
  testcd();
  EXPECT_FALSE(fs::exists(dir / "dwtest.tmp"));
}

// One running program per program directory: a second start is refused
// with the holder's process id; a lock whose program is gone is taken over.
TEST_F(StartChecks, SecondStartOnTheSameDirectoryIsRefused)
{
  // The refusal names the holder this process started: the death tests
  // must fork from here, not start the binary anew.
  const dunrik::test::DeathStyle style("fast");
  ownpath = dir.path();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    // Dies with the test's process: a death test that starts the binary
    // anew runs this far too, and a holder left behind would keep the
    // death test's pipe open.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) std::_Exit(4);
    lockhome();
    const char c = 'x';
    if (::write(ready[1], &c, 1) != 1) std::_Exit(3);
    ::pause();
    std::_Exit(0);
  }
  ASSERT_GT(holder, 0);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(lockholder(), std::to_string(holder));
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        lockhome();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "already running .*\n\\(process " + std::to_string(holder) + "\\)");
  ::kill(holder, SIGKILL);
  int status;
  ::waitpid(holder, &status, 0);
  EXPECT_EXIT(
      {
        lockhome();
        std::_Exit(lockholder() == std::to_string(::getpid()) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StartChecks, ClockCheck)
{
  struct Case {
    int daysago;
    const char* shown;  // the dialog's text, nullptr: no dialog
  };
  const Case cases[] = {
      {0, nullptr},
      {14, nullptr},
      {15, "The last start was more than 14 days ago."},
      {-1, "The last start lies in the future! (limit 14 days)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.daysago);
    calls.clear();
    const std::time_t now = fake.wallnow().sec;
    dir.put("NEUES.DAT", "2401011200\r\n");
    ASSERT_TRUE(setfiletime(ownpath + "NEUES.DAT", dospacktime(now - c.daysago * 86400)));
    bool seenhotkeys = true;
    std::vector<std::string> seen;
    zaehlproc[1] = [&] {
      seenhotkeys = hotkeys;
      for (int y = 1; y <= 25; ++y) seen.push_back(row(y));
    };
    const double start = elapsed();
    check_date();
    zaehlproc[1] = dummyfn;
    EXPECT_TRUE(hotkeys);
    EXPECT_FALSE(static_cast<bool>(multi3));
    // The file carries the time of this run (the system's clock).
    EXPECT_NEAR(static_cast<double>(dosunpacktime(filetime(ownpath + "NEUES.DAT"))),
                static_cast<double>(std::time(nullptr)), 3);
    if (!c.shown) {
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(seen.empty());
      continue;
    }
    const int w = static_cast<int>(std::max({getres2(225, 1).size(), getres2(225, 2).size(),
                                             getres2(225, 3).size() + 10})) + 4;
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog " + std::to_string(w) + "x5", "closebox"}));
    EXPECT_NEAR(elapsed() - start, 30, 1.5);  // closed by the countdown
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_FALSE(seenhotkeys);
    EXPECT_EQ(seen[10].substr(11, std::string(c.shown).size()), c.shown);  // row 11, column 12
    EXPECT_NE(seen[12].find("01.01.24"), std::string::npos);            // today's date
    EXPECT_EQ(seen[8].substr(10 + w - 6 - 1, 4), "  1 ");                 // the countdown above
  }
  // A key closes it at once.
  ASSERT_TRUE(setfiletime(ownpath + "NEUES.DAT", dospacktime(fake.wallnow().sec - 40 * 86400)));
  screen.pushinput("\x1b");
  const double start = elapsed();
  check_date();
  EXPECT_LT(elapsed() - start, 1);
}

TEST(StartCheckDays, Rounding)
{
  const std::time_t t = 1700000000;
  EXPECT_EQ(daysbetween(t, t), 0);
  EXPECT_EQ(daysbetween(t, t + 14 * 86400 + 43199), 14);
  EXPECT_EQ(daysbetween(t, t + 14 * 86400 + 43201), 15);
  EXPECT_EQ(daysbetween(t, t - 3600), 0);
  EXPECT_EQ(daysbetween(t, t - 86400), -1);
}

TEST(UserListColumns, FromTheColumnOrder)
{
  struct Case {
    const char* order;
    int pos1, pos2;
  };
  const Case cases[] = {
      {"FHGBAK", 26, 6}, {"ABFHGK", 1, 2}, {"KA", 32, 32}, {"FKA", 37, 37}, {"K", 32, 32}, {"", 1, 2}, {"XYZA", 1, 2},
  };
  const std::string saved = usrfeldtausch;
  for (const Case& c : cases) {
    usrfeldtausch = c.order;
    getusrfeldpos();
    EXPECT_EQ(usrfeldpos1, c.pos1) << c.order;
    EXPECT_EQ(usrfeldpos2, c.pos2) << c.order;
  }
  usrfeldtausch = saved;
}

// The checks on the message base's tables.
class StartTables : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    resetstartchecks();
    resetmsgbaseschema();
    installmsgbasehooks();
    for (const char* t : {"BOXEN", "GRUPPEN", "SYSTEME"}) createmsgbasetable(t);
    fakeservices().setfidodefaults = [this](uint16_t z, uint16_t n, uint16_t o) {
      calls.push_back("setfidodefaults " + std::to_string(z) + ":" + std::to_string(n) + "/" + std::to_string(o));
    };
    firstbox.calls = &calls;
  }
  void TearDown() override
  {
    if (resisopen()) closeresource();
    resetstartchecks();
    resetmsgbaseschema();
    resetunder("msgbase/upcalls/");
    resetunder("app/toolkit/");
    resetsettings();
  }
  void addbox(const std::string& name, const std::string& file, int nt, const std::string& user = "",
              const std::string& point = "", const std::string& domain = "", const std::string& fqdn = "")
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", file);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "username", user);
      dbwritestr(d, "pointname", point);
      dbwritestr(d, "domain", domain);
      dbwritestr(d, "fqdn", fqdn);
    });
  }
  std::vector<std::string> rows(const char* table, const char* field)
  {
    std::vector<std::string> r;
    withtable(table, [&](DB d) {
      for (dbgotop(d); !dbeof(d); dbskip(d, 1)) r.push_back(dbreadstr(d, field));
    });
    return r;
  }

  // The first-server dialog adds the server "FIRST".
  struct FirstBox : NullAppConfigDialogs {
    void get_first_box(DB d) override
    {
      calls->push_back("firstbox");
      dbappend(d);
      dbwritestr(d, "boxname", "FIRST");
      dbwritestr(d, "dateiname", "FIRST");
      defaultbox = "FIRST";
    }
    std::vector<std::string>* calls = nullptr;
  };

  // Whether the main configuration was written since the last look.
  bool saved()
  {
    const bool there = fs::exists(dir / "DUNRIK.CFG");
    fs::remove(dir / "DUNRIK.CFG");
    return there;
  }

  test::EnglishTexts texts;
  test::Scratch dir;
  test::OwnPathScope own{dir.path()};
  std::vector<std::string> calls;
  FirstBox firstbox;
  ScopedSeam<AppConfigDialogs> scopedfirstbox{appconfigdialogs, firstbox};
};

TEST_F(StartTables, DefaultServer)
{
  // No server at all: the first-server dialog, the configuration saved,
  // the parameter file written.
  defaultbox = "NONE";
  test_defaultbox();
  EXPECT_EQ(calls, (std::vector<std::string>{"firstbox"}));
  EXPECT_TRUE(saved());
  // The parameter file with the defaults of net type 0.
  ASSERT_TRUE(fs::exists(dir / "FIRST.BFG"));
  BoxRec want;
  defaultboxpar(0, &want);
  const std::string written = test::slurp(dir / "FIRST.BFG");
  ASSERT_TRUE(writebox("FIRST", &want));
  EXPECT_EQ(written, test::slurp(dir / "FIRST.BFG"));
  EXPECT_EQ(test::permsof(dir / "FIRST.BFG"), 0600u);

  // A default that is not there: the first server takes its place.
  calls.clear();
  addbox("Second", "SECOND", 2);
  defaultbox = "Gone";
  test_defaultbox();
  EXPECT_EQ(defaultbox, "FIRST");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(saved());

  // Found, any case: its missing parameter file is written, the
  // configuration is not saved.
  calls.clear();
  defaultbox = "second";
  test_defaultbox();
  EXPECT_TRUE(fs::exists(dir / "SECOND.BFG"));
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(saved());
  // With its parameter file: nothing to do.
  dir.put("SECOND.BFG", "");
  defaultbox = "second";
  test_defaultbox();
  EXPECT_EQ(defaultbox, "second");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(test::slurp(dir / "SECOND.BFG"), "");

  // The default Fido server: missing is cleared silently, found sets the
  // highlighted name and the Fido defaults.
  deffidobox = "nofido";
  test_defaultbox();
  EXPECT_EQ(deffidobox, "");
  EXPECT_TRUE(calls.empty());
  addbox("FIDO", "FIDO", 30, "Hanna Hansen");
  deffidobox = "Fido";
  test_defaultbox();
  EXPECT_EQ(highlightname, "HANNA HANSEN");
  FidoAdr fa;
  splitfido(deffidobox, fa, 2);  // the address the message base parses
  EXPECT_EQ(calls, (std::vector<std::string>{"setfidodefaults " + std::to_string(fa.zone) + ":" +
                                             std::to_string(fa.net) + "/" + std::to_string(fa.node)}));
}

TEST_F(StartTables, DomainList)
{
  addbox("ZBOX", "ZBOX", 2, "", "point", ".zer.de");
  addbox("UUCP", "UUCP", 40, "", "Host", ".Example.ORG");
  addbox("CLIENT", "CLIENT", 41, "", "x", ".y", "Mail.Example.NET");
  addbox("FIDO", "FIDO", 30, "", "p", ".fidonet.org");
  addbox("POP", "POP", 51, "", "me", ".pop.de");
  addbox("POP2", "POP2", 51, "", "me", ".pop.de");
  const std::vector<std::string> want{"host.example.org", "mail.example.net", "me.pop.pop.de", "me.pop2.pop.de",
                                      "point.zbox.zer.de"};
  for (int round = 0; round < 2; ++round) {
    readdomainlist();
    EXPECT_EQ(domainlist, want);
    EXPECT_EQ(ntused[2], 1);
    EXPECT_EQ(ntused[30], 1);
    EXPECT_EQ(ntused[40], 1);
    EXPECT_EQ(ntused[41], 1);
    EXPECT_EQ(ntused[51], 2);
    EXPECT_EQ(ntused[0], 0);
  }
}

TEST_F(StartTables, GroupsAndSystem)
{
  stdhaltezeit = 21;
  maxnetmsgs = 999;
  // The names of a new message base come from the texts of its language.
  auto texts = [](const char* lang) {
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-" + lang + ".RES");
  };
  texts("D");
  test_defaultgruppen();
  EXPECT_EQ(rows("GRUPPEN", "name"), (std::vector<std::string>{"Intern", "Lokal", "Netz"}));
  std::vector<std::int32_t> halte, limit, flags;
  withtable("GRUPPEN", [&](DB d) {
    for (dbgotop(d); !dbeof(d); dbskip(d, 1)) {
      halte.push_back(dbreadint(d, "haltezeit"));
      limit.push_back(dbreadint(d, "msglimit"));
      flags.push_back(dbreadint(d, "flags"));
      EXPECT_EQ(dbreadstr(d, "kopf"), "header");
      EXPECT_EQ(dbreadstr(d, "signatur"), "signatur");
    }
  });
  EXPECT_EQ(halte, (std::vector<std::int32_t>{0, 21, 21}));
  EXPECT_EQ(limit, (std::vector<std::int32_t>{0, 0, 999}));
  EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 1, 1}));
  const std::int32_t i = intgruppe, l = locgruppe, n = netzgruppe;
  EXPECT_TRUE(i > 0 && l > 0 && n > 0 && i != l && l != n);

  // Once there, they are only looked up again.
  intgruppe = locgruppe = netzgruppe = 0;
  test_defaultgruppen();
  EXPECT_EQ(rows("GRUPPEN", "name").size(), 3u);
  EXPECT_EQ(intgruppe, i);
  EXPECT_EQ(locgruppe, l);
  EXPECT_EQ(netzgruppe, n);

  // English texts find the German names of an older message base, and a
  // new one gets English names.
  texts("E");
  intgruppe = locgruppe = netzgruppe = 0;
  test_defaultgruppen();
  EXPECT_EQ(std::vector<std::int32_t>({intgruppe, locgruppe, netzgruppe}), std::vector<std::int32_t>({i, l, n}));
  for (const char* ext : {".DB1", ".IX1"}) fs::remove(dir.path() + "GRUPPEN" + ext);
  createmsgbasetable("GRUPPEN");
  test_defaultgruppen();
  EXPECT_EQ(rows("GRUPPEN", "name"), (std::vector<std::string>{"Internal", "Local", "Net"}));
  texts("D");
  intgruppe = locgruppe = netzgruppe = 0;
  test_defaultgruppen();
  EXPECT_TRUE(intgruppe > 0 && locgruppe > 0 && netzgruppe > 0);

  test_systeme();
  test_systeme();
  EXPECT_EQ(rows("SYSTEME", "name"), (std::vector<std::string>{"SYSTEM"}));

  // A failed write-back when the check closes its table is raised, not a
  // crash: the last write of a run on an empty table is the close's.
  FaultyFileEnv env;
  auto fresh = [&] {
    for (const char* ext : {".DB1", ".IX1"}) fs::remove(dir.path() + "SYSTEME" + ext);
    createmsgbasetable("SYSTEME");
    env.onlyfiles("SYSTEME");
    env.resetcount();
  };
  fresh();
  {
    ScopedFileEnv scope(env);
    test_systeme();
  }
  const int writes = env.writes();
  ASSERT_GT(writes, 0);
  fresh();
  env.failwrite(writes, FaultyFileEnv::Fault::nospace);
  {
    ScopedFileEnv scope(env);
    EXPECT_THROW(test_systeme(), DbError);
  }
  EXPECT_TRUE(env.fired());
  env.disarm();
  fresh();

  // A table without the local group ends the program.
  withtable("GRUPPEN", [](DB d) {
    dbseek(d, 1, "LOCAL");
    ASSERT_TRUE(dbfound());
    dbdelete(d);
  });
  EXPECT_EXIT(test_defaultgruppen(), ::testing::ExitedWithCode(1), "Standardgruppen fehlt");
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

TEST(StartDirs, ProgramDirectoryMadeAndEntered)
{
  test::Scratch dir;
  const std::string home = dir.path() + "dunrik-home";
  const std::string saved = ownpath;
  {
    test::CwdGuard cwd(dir.path());
    test::EnvGuard env("DUNRIK_HOME", home);
    EXPECT_EQ(programdirectory(), home + "/");
    initdirs();
    EXPECT_EQ(ownpath, home + "/");
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_EQ(shellpath, dir.path());
    EXPECT_EQ(fs::current_path().string() + "/", ownpath);
    EXPECT_EQ(libdir, ownexedir());
    EXPECT_EQ(docdir, libdir);
    EXPECT_EQ(tamrixexepath, ownexedir() + "dunrik_tests");
    EXPECT_FALSE(fs::exists(home + "/dwtest.tmp"));
  }
  {
    test::EnvGuard env("DUNRIK_HOME", "");
    test::EnvGuard h("HOME", "/home/someone");
    EXPECT_EQ(programdirectory(), "/home/someone/.dunrik/");
  }
  {
    // A relative home lies below the directory the program started in,
    // also once the program has entered it.
    test::CwdGuard cwd(dir.path());
    test::EnvGuard env("DUNRIK_HOME", "rel/home1");
    const std::string abs = dir.path() + "rel/home1/";
    EXPECT_EQ(programdirectory(), abs);
    initdirs();
    EXPECT_EQ(ownpath, abs);
    EXPECT_TRUE(fs::is_directory(abs));
    EXPECT_EQ(programdirectory(), abs);
  }
  ownpath = saved;
  resetstartchecks();
}

}  // namespace
}  // namespace dunrik
