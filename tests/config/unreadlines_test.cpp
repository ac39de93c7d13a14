// Files the program reads and writes back, each with lines its reader
// cannot take: the user is told the numbers of those lines, and after the
// file was loaded and saved the old file is kept whole as its backup (the
// list editor's line lists also keep such lines in the file itself).
// Tariffs, timing lists and key macros through the list editor, the
// nodelist configuration and a server file through their readers and
// writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "app/files.h"
#include "app/language.h"
#include "base/settings.h"
#include "config/listedit/uniedit.h"
#include "config/phone/phonezones.h"
#include "../platform/scratch.h"
#include "config_fakes.h"
#include "config_fixture.h"
#include "nodelist/nodelistcfg.h"
#include "ui/keyloop.h"

namespace dunrik {
namespace {

using test::slurp;

class UnreadLines : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    screensize(25);
    keydeffile = "KEYDEFE.CFG";
    fidopath = dir + "/";
    cfgroutines.set(&routines);
    fakescreen().fehler_ = [this](const std::string& t) { told.push_back(t); };
    fakescreen().rfehler1_ = [this](int, const std::string& s) { told.push_back(s); };
  }
  void TearDown() override
  {
    cfgroutines.reset();
    nodelist.reset();
    ConfigUi::TearDown();
  }
  void spit(const std::string& name, const std::string& text) const
  {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f << text;
  }
  test::FakeConfigRoutines routines;
  std::vector<std::string> told;
};

// The default tariffs with the "[" of the weekend table's header taken
// away: that header and its four windows are lines 15 to 19.
std::string brokentariffs(const std::string& dir)
{
  loadphonezones();
  EXPECT_TRUE(savephonezones());
  freephonezones();
  std::string t = slurp(dir + "/tarife.dat");
  const std::size_t at = t.find("[Sa,So]");
  EXPECT_NE(at, std::string::npos);
  t.erase(at, 1);
  return t;
}

TEST_F(UnreadLines, AreNamedAndTheOldFileIsKept)
{
  const std::string days(7, '\xFE');
  struct Case {
    const char* what;
    std::string file, bak;  // the file and its backup's name
    std::function<std::string()> content;
    std::function<void()> loadandsave;
    std::string lines;  // as the user is told
    std::string after;  // a text the saved file still holds
  } const cases[] = {
      {"a tariff table whose header lost its \"[\"", "tarife.dat", "tarife.BAK", [this] { return brokentariffs(dir); },
       [this] {
         play({taste("s"), taste("o")});
         uniedit(kEditTariffs);
       },
       "15, 16, 17, 18, 19", "[Mo,Di,Mi,Do,Fr]"},
      {"a timing line without its times and one too long", "TIMING.3", "TIMING.3.BAK",
       [&days] {
         return "+ 08:00 08:30 01.01. 31.12. " + days + " REORG\r\n+ 8 Uhr abends NETCALL BOX\r\n" + "+ 09:00 09:30 01.01. 31.12. " +
                days + " EXEC " + std::string(100, 'x') + "\r\n";
       },
       [this] {
         play({keybs, taste("3"), keycr, taste("s"), taste("o")});
         uniedit(kEditTiming);
       },
       "2, 3", "REORG"},
      {"a macro of an unknown key and a comment without its macro", "KEYDEFE.CFG", "KEYDEFE.BAK",
       [] { return "!lost comment\r\n<F7>           ***       x\r\n<Nokey>        ***       y\r\n"; },
       [this] {
         play({taste("s"), taste("o")});
         uniedit(kEditMacros);
       },
       "1, 3", "<F7>"},
      {"a nodelist block of no format and a line without \"=\"", "NODELST.CFG", "NODELST.BAK",
       [] { return "Listfile=POINTS.LST\r\nsomething\r\nFormat=1\r\n\r\nListfile=OTHER.LST\r\nFormat=9\r\n\r\n"; },
       [] {
         nodelist = std::make_unique<TNodeList>();
         nodelist->loadconfigfromfile();
         tellunreadlines(nodelstcfgname(), nodelist->unreadlines);
         EXPECT_TRUE(nodelist->saveconfigtofile());
       },
       "2, 5, 6", "POINTS.LST"},
      {"a server file line of no known key", "BOX.BFG", "BOX.BAK",
       [] { return "Username=point\r\nNoSuchKey=1\r\nPointname=p1\r\n"; },
       [] {
         BoxRec b;
         readbox(2, "BOX", &b);
         EXPECT_TRUE(writebox("BOX", &b));
       },
       "2", "p1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    told.clear();
    const std::string old = c.content();
    spit(c.file, old);
    std::filesystem::remove(dir + "/" + c.bak);
    c.loadandsave();
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told[0].find(c.lines), std::string::npos) << told[0];
    EXPECT_EQ(slurp(dir + "/" + c.bak), old);
    EXPECT_NE(slurp(dir + "/" + c.file).find(c.after), std::string::npos);
  }
}

TEST(UnreadLineNames, NumbersAndBackupNames)
{
  EXPECT_EQ(linenumbers({3}), "3");
  EXPECT_EQ(linenumbers({1, 2, 3}), "1, 2, 3");
  std::vector<int> many(25);
  for (int i = 0; i < 25; ++i) many[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_TRUE(linenumbers(many).ends_with(", 19, 20, ...")) << linenumbers(many);
  EXPECT_EQ(backupname("/h/tarife.dat"), "/h/tarife.BAK");
  EXPECT_EQ(backupname("/h/TIMING.12"), "/h/TIMING.12.BAK");
  EXPECT_EQ(backupname("/h/BOX.BFG"), "/h/BOX.BAK");
}

}  // namespace
}  // namespace dunrik
