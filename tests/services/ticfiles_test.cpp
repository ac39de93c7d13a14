// TIC files after a Fido call: announcements in the echo's board with the
// collected path and numbered ids; TICs whose file is still missing wait
// for a later call; hostile TICs (a file with a directory, a bad area, a
// wrong password) are skipped;
// TIC archives among the received files are unpacked (Debian's zip) only
// when every entry is a plain name.
#include "services/ticfiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../nodelist/nodeindex_fixture.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;

class TicFiles : public ::testing::Test {
 protected:
  void SetUp() override
  {
    cwd = fs::current_path();
    char tmpl[] = "/tmp/dunrik-tic-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ownpath = dir + "/";
    filepath = dir + "/DL/";
    fs::create_directories(filepath);
    unpacker.unzip = "unzip -o -qq $ARCHIV $DATEI >/dev/null";
    fakescreen().rfehler1_ = [this](int nr, const std::string&) { errors.push_back(nr); };
    bp.boxname = "2:5020/999";
    bp.magicbrett = "/FIDO/";
  }
  void TearDown() override
  {
    fakescreen().rfehler1_ = nullptr;
    fs::current_path(cwd);  // the unpacker leaves it in the program directory
    resetall();
    fs::remove_all(dir);
  }
  // Runs a call's TIC handling; the buffer's ZConnect header lines.
  std::vector<std::string> run(const std::vector<std::string>& received, int expected)
  {
    const std::string buffer = dir + "/BUFFER";
    fs::remove(buffer);
    EXPECT_EQ(ticannouncements(bp, received, buffer), expected);
    std::vector<std::string> lines;
    std::istringstream in(slurp(buffer));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (!l.empty()) lines.push_back(l);
    }
    return lines;
  }
  static std::vector<std::string> field(const std::vector<std::string>& lines, const std::string& key)
  {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind(key + ": ", 0) == 0) out.push_back(l.substr(key.size() + 2));
    return out;
  }
  void dl(const std::string& name, const std::string& text) const { spit(filepath + name, text); }

  fs::path cwd;
  std::string dir;
  BoxRec bp;
  std::vector<int> errors;
};

TEST_F(TicFiles, AnnouncementsCarryPathAreaAndNumberedIds)
{
  dl("ONE.ZIP", "1");
  dl("TWO.ZIP", "2");
  dl("A.TIC", "Area NEWFILES\r\nOrigin 2:5020/1\r\nFILE ONE.ZIP\r\nDesc The first\r\nPath 2:1/1 123 Mon\r\n"
              "Path 2:2/2 456 Tue\r\nPATH 2:3/3 789 Wed\r\nPath lonely\r\nseenby\r\n");
  dl("B.tic", "area NEWFILES\r\nfile TWO.ZIP\r\ndesc two\rEMP: /ELSEWHERE\r\n");
  const auto lines = run({"A.TIC", "ONE.ZIP", "B.tic", "TWO.ZIP"}, 2);
  EXPECT_EQ(field(lines, "EMP"), (std::vector<std::string>{"/FIDO/FILES/NEWFILES", "/FIDO/FILES/NEWFILES"}));
  EXPECT_EQ(field(lines, "ABS").at(0).rfind("FileScan@2:5020/1", 0), 0u);
  EXPECT_EQ(field(lines, "ABS").at(1).rfind("???", 0), 0u);
  EXPECT_EQ(field(lines, "BET").at(0), filepath + "ONE.ZIP");
  const auto mids = field(lines, "MID");
  ASSERT_EQ(mids.size(), 2u);
  EXPECT_NE(mids[0].find(".1.Tick@2:5020/999"), std::string::npos) << mids[0];
  EXPECT_NE(mids[1].find(".2.Tick@2:5020/999"), std::string::npos) << mids[1];
  const std::string all = slurp(dir + "/BUFFER");
  EXPECT_NE(all.find("2:3/3!2:2/2!2:1/1"), std::string::npos) << all;
  EXPECT_NE(all.find("The first"), std::string::npos);
  EXPECT_EQ(all.find("\rEMP: /ELSEWHERE"), std::string::npos) << all;
  EXPECT_FALSE(fs::exists(filepath + "A.TIC"));
  EXPECT_FALSE(fs::exists(filepath + "B.tic"));
}

TEST_F(TicFiles, HostileAndForeignTicsAreSkipped)
{
  fs::create_directories(dir + "/x");
  spit(dir + "/x/EVIL", "e");
  dl("GOOD.ZIP", "g");
  struct Case {
    const char* name;
    const char* text;
  } const cases[] = {
      {"UP.TIC", "Area AREA\r\nFile ../x/EVIL\r\n"},
      {"ABS.TIC", "Area AREA\r\nFile /etc/passwd\r\n"},
      {"DOS.TIC", "Area AREA\r\nFile ..\\x\\EVIL\r\n"},
      {"AREA1.TIC", "Area ../BAD\r\nFile GOOD.ZIP\r\n"},
      {"AREA2.TIC", "Area A/B\r\nFile GOOD.ZIP\r\n"},
      {"AREA3.TIC", "Area \x01X\r\nFile GOOD.ZIP\r\n"},
      {"NOAREA.TIC", "File GOOD.ZIP\r\n"},
      {"PW.TIC", "Area AREA\r\nFile GOOD.ZIP\r\nPw WRONG\r\n"},
  };
  std::vector<std::string> received;
  for (const Case& c : cases) {
    dl(c.name, c.text);
    received.push_back(c.name);
  }
  received.push_back("../x/EVIL.TIC");
  dl("OLD.TIC", "Area AREA\r\nFile GOOD.ZIP\r\n");  // no password
  bp.filescanpw = "SECRET";
  EXPECT_TRUE(run(received, 0).empty());
  for (const Case& c : cases) EXPECT_TRUE(fs::exists(filepath + c.name)) << c.name;
  EXPECT_TRUE(fs::exists(filepath + "OLD.TIC"));
  EXPECT_FALSE(fs::exists(dir + "/TICWAIT.DAT"));
  // The right password, in any case.
  dl("PW.TIC", "Area AREA\r\nFile GOOD.ZIP\r\nPw secret\r\n");
  EXPECT_EQ(field(run({"PW.TIC"}, 1), "EMP").at(0), "/FIDO/FILES/AREA");
}

// Every TIC of the download directory is looked at, whichever call
// brought it: one whose file is missing stays and is announced once the
// file is there, at the next call to any server.
TEST_F(TicFiles, EveryTicOfTheDirectoryIsLookedAt)
{
  dl("LATE.TIC", "Area AREA\r\nFile LATE.ZIP\r\n");
  run({"LATE.TIC"}, 0);
  EXPECT_TRUE(fs::exists(filepath + "LATE.TIC"));
  dl("EARLIER.ZIP", "e");
  dl("EARLIER.TIC", "Area AREA\r\nFile EARLIER.ZIP\r\n");  // lay here before the call
  dl("LATE.ZIP", "z");
  bp.boxname = "2:9/9";
  const auto lines = run({}, 2);
  EXPECT_EQ(field(lines, "BET"), (std::vector<std::string>{filepath + "EARLIER.ZIP", filepath + "LATE.ZIP"}));
  EXPECT_FALSE(fs::exists(filepath + "LATE.TIC"));
  EXPECT_FALSE(fs::exists(filepath + "EARLIER.TIC"));
  EXPECT_FALSE(fs::exists(dir + "/TICWAIT.DAT"));
}

TEST_F(TicFiles, TicArchivesAreUnpackedIntoTick)
{
  if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "zip";
  const std::string src = dir + "/src";
  fs::create_directories(src + "/sub");
  spit(src + "/X.TIC", "Area AREA\r\nFile DATA.ZIP\r\n");
  spit(src + "/DATA.ZIP", "d");
  spit(src + "/sub/Y.TIC", "Area AREA\r\nFile DATA.ZIP\r\n");
  test::pack("zip", filepath + "0000FFFE.ZIP", src, {"X.TIC", "DATA.ZIP"});
  test::pack("zip", filepath + "0000FFFF.ZIP", src, {"sub/Y.TIC", "DATA.ZIP"});
  test::pack("zip", filepath + "NOTATIC.ZIP", src, {"X.TIC", "DATA.ZIP"});
  const auto lines = run({"0000FFFE.ZIP", "0000FFFF.ZIP", "NOTATIC.ZIP"}, 1);
  EXPECT_EQ(field(lines, "BET").at(0), fs::path(filepath + "TICK/DATA.ZIP").string());
  EXPECT_FALSE(fs::exists(filepath + "0000FFFE.ZIP"));
  EXPECT_FALSE(fs::exists(filepath + "TICK/X.TIC"));
  EXPECT_TRUE(fs::exists(filepath + "TICK/DATA.ZIP"));
  EXPECT_TRUE(fs::exists(filepath + "0000FFFF.ZIP"));  // an entry with a directory: not unpacked
  EXPECT_TRUE(fs::exists(filepath + "NOTATIC.ZIP"));
  EXPECT_TRUE(errors.empty());
}

// A TIC that arrived while one of its name still waited for its file lies
// under the name followed by a number: it is announced when its file is
// there, and the one that waits stays until its file comes.
TEST_F(TicFiles, ATicStoredUnderANumberIsAnnounced)
{
  dl("XT.TIC", "Area AREA\r\nFile WAIT.ZIP\r\n");
  dl("XT.TIC.1", "Area AREA\r\nFile NOW.ZIP\r\n");
  dl("NOW.ZIP", "n");
  auto lines = run({"XT.TIC"}, 1);
  EXPECT_EQ(field(lines, "BET"), std::vector<std::string>{filepath + "NOW.ZIP"});
  EXPECT_FALSE(fs::exists(filepath + "XT.TIC.1"));
  EXPECT_TRUE(fs::exists(filepath + "XT.TIC"));
  dl("WAIT.ZIP", "w");
  lines = run({"WAIT.ZIP"}, 1);
  EXPECT_EQ(field(lines, "BET"), std::vector<std::string>{filepath + "WAIT.ZIP"});
  EXPECT_FALSE(fs::exists(filepath + "XT.TIC"));
}

// Two TIC archives carry a file of the same name, and the unpacker is the
// plain "unzip" the settings offer (which would ask before replacing a
// file): each archive is unpacked where nothing lies yet, the second file
// goes beside the first under a numbered name, and each announcement
// names its own file.
TEST_F(TicFiles, TicArchivesWithFilesOfTheSameName)
{
  if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "zip";
  unpacker.unzip = "unzip $ARCHIV $DATEI";
  for (const char* n : {"1", "2"}) {
    const std::string src = dir + "/src" + n;
    fs::create_directories(src);
    spit(src + "/T" + n + ".TIC", std::string("Area AREA\r\nFile DATA.ZIP\r\nDesc Number ") + n + "\r\n");
    spit(src + "/DATA.ZIP", std::string("content ") + n);
    test::pack("zip", filepath + "0000FFF" + n + ".ZIP", src, {std::string("T") + n + ".TIC", "DATA.ZIP"});
  }
  // A file of that name from an earlier call is there already.
  fs::create_directories(filepath + "TICK");
  spit(filepath + "TICK/DATA.ZIP", "earlier");
  const auto lines = run({"0000FFF1.ZIP", "0000FFF2.ZIP"}, 2);
  const auto files = field(lines, "BET");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(slurp(filepath + "TICK/DATA.ZIP"), "earlier");
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_NE(files[i], filepath + "TICK/DATA.ZIP");
    EXPECT_EQ(slurp(files[i]), "content " + std::to_string(i + 1)) << files[i];
  }
  std::vector<std::string> tick;
  for (const auto& e : fs::directory_iterator(filepath + "TICK")) tick.push_back(e.path().filename().string());
  std::sort(tick.begin(), tick.end());
  EXPECT_EQ(tick, (std::vector<std::string>{"DATA.ZIP", "DATA.ZIP.1", "DATA.ZIP.2"}));
  EXPECT_FALSE(fs::exists(filepath + "0000FFF1.ZIP"));
  EXPECT_FALSE(fs::exists(filepath + "0000FFF2.ZIP"));
}

TEST_F(TicFiles, NamesOfTicsAndTicArchives)
{
  EXPECT_TRUE(istic("a.tic"));
  EXPECT_FALSE(istic("tic"));
  EXPECT_TRUE(isreceivedtic("a.tic"));
  EXPECT_TRUE(isreceivedtic("XT.TIC.12"));
  EXPECT_FALSE(isreceivedtic("XT.TIC."));
  EXPECT_FALSE(isreceivedtic("XT.TIC.1a"));
  EXPECT_FALSE(isreceivedtic("XT.ZIP.1"));
  EXPECT_TRUE(ticarchivename("0000fffe.we1"));
  EXPECT_TRUE(ticarchivename("TO__X.ZIP"));
  EXPECT_FALSE(ticarchivename("00000000.ZIP"));
  EXPECT_FALSE(ticarchivename("0000FFFG.ZIP"));
  EXPECT_TRUE(validticarea("FILE.ECHO_1-X"));
  EXPECT_FALSE(validticarea(std::string(61, 'A')));
  EXPECT_FALSE(validticarea(".."));
}

}  // namespace
}  // namespace dunrik
