// The nodelist difference tool: differences applied (the new list byte for
// byte, or the failure and the old list untouched), the new list's name,
// the shrinking to zones and regions, and the new list taking its name
// before the old one goes.
#include "nodelist/saprel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "nodeindex_fixture.h"
#include "../ui/english_texts.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;

// Each test works on list and difference files in a temporary directory that is removed
// afterwards. processlist applies a difference to a list and returns the new list's path,
// saprelnewname forms that name, and shrinklist blanks the nodes outside the areas that
// parseshrinkarea has read. Failures arrive as SaprelError, whose text is compared too. The
// directory's contents are checked along with the files, so a leftover work file or a list deleted
// too early shows up.
class Saprel : public ::testing::Test {
 protected:
  // The tool speaks German, as without a chosen language.
  test::GermanTexts texts_;
  void SetUp() override
  {
    // An array and not a literal, because mkdtemp writes the chosen name over the X's.
    char tmpl[] = "/tmp/dunrik-saprel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string p(const std::string& name) const { return (dir / name).string(); }
  // Sorted, because a directory is listed in no fixed order and the tests compare whole vectors.
  std::vector<std::string> names() const
  {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  fs::path dir;
};

// Its day number 045 is that of the old list. A difference file repeats the old list's first line,
// and the two must name the same issue; 044 is refused below.
const std::string kHead = ";A Friday, 14 February -- Day number 045 : 12345";

std::string lines(std::initializer_list<const char*> l, const char* end = "\r\n")
{
  std::string s;
  for (const char* x : l) s += std::string(x) + end;
  return s;
}

TEST_F(Saprel, DifferencesApplied)
{
  const std::string list = kHead + "\r\n" + lines({"L2", "L3", "L4", "L5", "L6"});
  struct Case {
    const char* what;
    std::string list, diff;
    std::string result;  // the new list, or the failure's message
    bool ok;
  };
  // The header counts as a line, so the list has six. In the first row C2 copies the header and
  // L2, D1 skips L3, A1 takes NEW from the difference and C3 copies L4 to L6: 2 + 1 + 3 uses up
  // all six. Using fewer fails, as C2, D1, C2 do with five, and so does asking for more, as with
  // C7.
  const Case cases[] = {
      {"copy, delete, add, copy", list, kHead + "\r\n" + lines({"C2", "D1", "A1", "NEW", "C3"}),
       kHead + "\r\n" + lines({"L2", "NEW", "L4", "L5", "L6"}), true},
      {"a blank between letter and count", list, kHead + "\r\n" + lines({"C 2", "D  1", "A 1", "NEW", "C3"}),
       kHead + "\r\n" + lines({"L2", "NEW", "L4", "L5", "L6"}), true},
      {"a new header and an unknown line dropped", list,
       kHead + "\r\n" + lines({"D1", "A1", ";A Day number 052 : 1", "X9", "C5"}),
       lines({";A Day number 052 : 1", "L2", "L3", "L4", "L5", "L6"}), true},
      {"LF-only files give CR LF lines", kHead + "\n" + lines({"L2", "L3"}, "\n"),
       kHead + "\n" + lines({"C1", "D1", "A2", "a", "b", "C1"}, "\n"), kHead + "\r\n" + lines({"a", "b", "L3"}), true},
      {"a final end-of-file mark is no line", list + "\x1a", kHead + "\r\n" + lines({"C6"}) + "\x1a", list, true},
      {"old lines left over", list, kHead + "\r\n" + lines({"C2", "D1", "A1", "NEW", "C2"}),
       "fehlerhafte Nodediff oder Nodelist", false},
      {"a copy beyond the list", list, kHead + "\r\n" + lines({"C7"}), "Fehler bei NodeDiff-Bearbeitung", false},
      {"an addition beyond the difference file", list, kHead + "\r\n" + lines({"C6", "A2", "x"}),
       "Fehler bei NodeDiff-Bearbeitung", false},
      {"no day number", list, ";A Friday\r\nC6\r\n", "unbekanntes NodeDiff-Format", false},
      {"another issue", list, ";A Day number 044 : 1\r\nC6\r\n", "Falsche NodeDiff- oder NodeList-Version", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, since names() must list exactly this row's files.
    fs::remove_all(dir);
    fs::create_directories(dir);
    spit(p("NODELIST.045"), c.list);
    spit(p("NODEDIFF.052"), c.diff);
    std::vector<int> shown;
    try {
      const std::string out = processlist(p("NODELIST.045"), p("NODEDIFF.052"), [&](int pc) { shown.push_back(pc); });
      EXPECT_TRUE(c.ok);
      EXPECT_EQ(out, p("NODELIST.052"));
      EXPECT_EQ(slurp(p("NODELIST.052")), c.result);
      // After success the old list is gone, while the difference file stays.
      EXPECT_EQ(names(), (std::vector<std::string>{"NODEDIFF.052", "NODELIST.052"}));
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), 100);
      // The progress may repeat a value but not fall, and it ends at 100.
      EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    } catch (const SaprelError& e) {
      EXPECT_FALSE(c.ok) << e.what();
      EXPECT_EQ(e.what(), c.result);
      EXPECT_EQ(slurp(p("NODELIST.045")), c.list) << "the old list stays";
      EXPECT_EQ(names(), (std::vector<std::string>{"NODEDIFF.052", "NODELIST.045"}));
    }
  }
}

// Directory and name come from the list, the ending from the difference file. The list's name is
// cut at its first dot, so net.list.045 gives net.052, and a difference name without a dot, D1,
// serves whole as the ending.
TEST_F(Saprel, NewListNames)
{
  struct Case {
    const char *nl, *nd, *result;
  };
  for (const Case& c : {Case{"/x/NODELIST.045", "/y/NODEDIFF.052", "/x/NODELIST.052"},
                        Case{"NODELIST.045", "nodediff.a52", "NODELIST.a52"},
                        Case{"/x/net.list.045", "d.052", "/x/net.052"}, Case{"/x/NODELIST", "ND.052", "/x/NODELIST.052"},
                        Case{"/x/NL.1", "D1", "/x/NL.D1"}})
    EXPECT_EQ(saprelnewname(c.nl, c.nd), c.result) << c.nl;
}

// The new list takes its name in one step before the old list is
// deleted: when that fails, the old list is still there.
TEST_F(Saprel, AFailedRenameKeepsTheOldList)
{
  const std::string list = kHead + "\r\nL2\r\n";
  spit(p("NODELIST.045"), list);
  spit(p("NODEDIFF.052"), kHead + "\r\nC2\r\n");
  // A directory with something in it cannot be replaced by a file, so the rename to the new name
  // fails.
  fs::create_directories(dir / "NODELIST.052" / "in-the-way");
  EXPECT_THROW(processlist(p("NODELIST.045"), p("NODEDIFF.052")), SaprelError);
  EXPECT_EQ(slurp(p("NODELIST.045")), list);
  // The work file must go on failure as well.
  EXPECT_FALSE(fs::exists(dir / "saprel.$$$"));
  // The same issue number: the new list replaces the old one by the rename.
  fs::remove_all(dir / "NODELIST.052");
  // Here old and new name are the same, so deleting the old list after the rename would delete the
  // result.
  spit(p("NODEDIFF.045"), kHead + "\r\nD1\r\nA1\r\nH\r\nC1\r\n");
  processlist(p("NODELIST.045"), p("NODEDIFF.045"));
  EXPECT_EQ(slurp(p("NODELIST.045")), "H\r\nL2\r\n");
}

TEST_F(Saprel, Shrinking)
{
  const std::string list = lines({";comment", ",1,Before,Zone,S,0,0", "Zone,1,Z1,L,S,0,0", ",1,N11,L,S,0,0",
                                  "Region,12,R12,L,S,0,0", ",2,N12,L,S,0,0", "Zone,2,Z2,L,S,0,0", ",1,N21,L,S,0,0",
                                  "Region,24,R24,L,S,0,0", ",2,N24,L,S,0,0", "Host,240,H,L,S,0,0", ",3,N240,L,S,0,0",
                                  "REGION,25,R25,L,S,0,0", ",4,N25,L,S,0,0", "", "no comma", ";A",
                                  "Zone,3,Z3,L,S,0,0", ",5,N3,L,S,0,0"});
  struct Case {
    std::vector<const char*> args;
    std::vector<const char*> kept;  // node lines kept
  };
  // A zone alone keeps its nodes in every region. 2:24 also keeps the node under Host 240, which
  // stands within region 24, and ends at REGION,25, whose capitals make no difference. 2:0 means
  // the nodes before the zone's first region. Several areas add up.
  const Case cases[] = {
      {{"2"}, {",1,N21,L,S,0,0", ",2,N24,L,S,0,0", ",3,N240,L,S,0,0", ",4,N25,L,S,0,0"}},
      {{"2:24"}, {",2,N24,L,S,0,0", ",3,N240,L,S,0,0"}},
      {{"1:12", "3"}, {",2,N12,L,S,0,0", ",5,N3,L,S,0,0"}},
      {{"2:0"}, {",1,N21,L,S,0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    spit(p("NODELIST.045"), list);
    std::vector<ShrinkArea> areas;
    for (const char* a : c.args) areas.push_back(parseshrinkarea(a));
    shrinklist(p("NODELIST.045"), areas);
    std::string want;
    size_t pos = 0;
    while (pos < list.size()) {
      const size_t e = list.find("\r\n", pos);
      const std::string l = list.substr(pos, e - pos);
      pos = e + 2;
      const bool node = l.rfind(",", 0) == 0 && l != ",1,Before,Zone,S,0,0";
      // Keyword lines, comments and odd lines stay in every case, as does the node before the
      // first Zone. A dropped node becomes a lone ";", so the number of lines does not change.
      bool keep = !node;
      for (const char* k : c.kept) keep = keep || l == k;
      want += (keep ? l : ";") + "\r\n";
    }
    EXPECT_EQ(slurp(p("NODELIST.045")), want);
    EXPECT_EQ(names(), std::vector<std::string>{"NODELIST.045"});
  }
  struct Arg {
    const char* arg;
    uint16_t zone;
    int32_t region;
    bool ok;
  };
  // Region -1 stands for no region given, which differs from region 0. Zones run from 1 to 65535;
  // for refused arguments the numbers in the row are not compared.
  for (const Arg& a : {Arg{"2", 2, -1, true}, Arg{"2:24", 2, 24, true}, Arg{"65535:0", 65535, 0, true},
                       Arg{"0", 0, 0, false}, Arg{"x", 0, 0, false}, Arg{"2:x", 0, 0, false}, Arg{"", 0, 0, false},
                       Arg{"70000", 0, 0, false}, Arg{":5", 0, 0, false}}) {
    try {
      const ShrinkArea s = parseshrinkarea(a.arg);
      EXPECT_TRUE(a.ok) << a.arg;
      EXPECT_EQ(s.zone, a.zone);
      EXPECT_EQ(s.region, a.region);
    } catch (const SaprelError& e) {
      EXPECT_FALSE(a.ok) << a.arg;
      EXPECT_EQ(e.what(), std::string("Ung\x81ltige Zone-Angabe: ") + a.arg);
    }
  }
}

}  // namespace
}  // namespace dunrik
