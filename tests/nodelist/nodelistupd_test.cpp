// The nodelist updates: issue numbers across the turn of the year, weekly
// difference files (in a row, a missing week, one of another issue, packed
// with Debian's zip and arj), complete lists found weeks later, the update
// and archive kept until an update is in place, NODELIST.LOG, and the
// start-up check that rebuilds an outdated or missing index.
#include "nodelist/nodelistupd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "base/upcalls.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "nodelist_ui_fixture.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;
namespace fs = std::filesystem;

// This line names the issue. A difference file opens with the header of the list it was made for,
// and that is how a file for another issue is told apart.
std::string header(long nr) { return ";A Nodelist for a Friday -- Day number " + std::to_string(nr) + " : 12345"; }

// Issue nr of a small nodelist: the header, zone and net lines, and one
// node whose number is the issue's.
std::string issue(long nr)
{
  // Five lines: header, zone, net, node 1 and the node numbered like the issue. diff counts on
  // exactly this layout, so a line added here needs new counts there. The last byte is the DOS
  // end-of-file character.
  return header(nr) + "\r\nZone,2,Europe,Somewhere,Zed,00-00,300,CM\r\nHost,240,Net_240,Hamburg,Hans_Host,49-40-1,9600,CM\r\n" +
         ",1,Node_One,Hamburg,Anna_Berg,49-40-2,9600,CM\r\n," + std::to_string(nr) + ",Node_" + std::to_string(nr) +
         ",Kiel,Bert_Cook,49-431-1,9600,CM\r\n\x1a";
}

// The difference file from issue from to issue to.
std::string diff(long from, long to, const std::string& first = "")
{
  // After the old header come the edit steps: D 1 drops the old header and A 1 adds the new one, C
  // 3 copies the zone, net and node 1 lines, then D 1 and A 1 swap the last node. From 45 to 52
  // this turns node 45 into node 52.
  return (first.empty() ? header(from) : first) + "\r\nD 1\r\nA 1\r\n" + header(to) + "\r\nC 3\r\nD 1\r\nA 1\r\n," +
         std::to_string(to) + ",Node_" + std::to_string(to) + ",Kiel,Bert_Cook,49-431-1,9600,CM\r\n\x1a";
}

std::string pad3(long n)
{
  char b[32];
  std::snprintf(b, sizeof b, "%03ld", n);
  return b;
}

std::time_t at(int year, int month, int day)
{
  // tm counts years from 1900 and months from 0. Noon keeps an hour's shift for daylight saving
  // time from moving the date to another day.
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = 12;
  return std::mktime(&t);
}

// Gives each test a directory for waiting updates, a fixed clock and two kinds of list: mainlist,
// which is brought forward by difference files, and pointlist, which is replaced as a whole. The
// tests put files into filepath, call dodiffs and compare its result with the list number, the
// files left over and the log.
class NodelistUpdate : public test::NodelistUi {
 protected:
  void SetUp() override
  {
    NodelistUi::SetUp();
    filepath = dir + "/FILES/";
    fs::create_directories(filepath);
    // The length of the year matters for the number that follows a late December issue, so the
    // tests must not depend on the real date.
    setwallclock([] { return at(2026, 6, 1); });
  }
  void TearDown() override
  {
    resetwallclock();
    NodelistUi::TearDown();
  }
  // The main nodelist at issue nr, configured and saved.
  void mainlist(long nr, bool delupdate = false)
  {
    spit(fido("NODELIST." + pad3(nr)), issue(nr));
    TNodeListItem it = item("NODELIST.###", nlNodelist);
    it.fnumber = static_cast<int32_t>(nr);
    it.fupdatefile = "NODEDIFF.###";
    it.fupdatearc = "NODEDIFF.Z##";
    it.fdodiff = true;
    it.fdelupdate = delupdate;
    nodelist->add(it);
    nodelist->saveconfigtofile();
  }
  // A complete-list entry: the pointlist POINTS.045, updated by PNTUPD.###.
  void pointlist(bool delupdate)
  {
    spit(fido("POINTS.045"), ";points 45\r\n");
    TNodeListItem it = item("POINTS.###", nlPointNode, 2, 240, 1);
    it.fnumber = 45;
    it.fupdatefile = "PNTUPD.###";
    it.fdelupdate = delupdate;
    nodelist->add(it);
  }
  std::string files(const std::string& name) const { return filepath + name; }
};

// An issue follows seven days after the last, less the days of the year once it passes the end:
// 361 + 7 = 368 gives 3 after 365 days and 2 after 366. replnr fills the first run of "#" only,
// pads with zeros, and keeps the last digits if there are too few places, so 152 becomes Z52.
TEST(NodelistIssue, NumbersAndNames)
{
  struct Case {
    long nr;
    int days;
    long next;
  };
  const Case cases[] = {{45, 365, 52}, {358, 365, 365}, {359, 365, 1}, {361, 365, 3}, {361, 366, 2}, {365, 366, 6},
                        {366, 366, 7}, {0, 365, 7}};
  for (const Case& c : cases) EXPECT_EQ(nextissue(c.nr, c.days), c.next) << c.nr << " in " << c.days;
  EXPECT_EQ(replnr("NODEDIFF.###", 52), "NODEDIFF.052");
  EXPECT_EQ(replnr("NODEDIFF.Z##", 52), "NODEDIFF.Z52");
  EXPECT_EQ(replnr("NODEDIFF.Z##", 152), "NODEDIFF.Z52");
  EXPECT_EQ(replnr("N###.A##", 7), "N007.A##");
  EXPECT_EQ(replnr("POINTS.LST", 7), "POINTS.LST");
}

// Applies the waiting files one after the other for as long as the next weekly number is found.
// The clock decides the turn of the year: in January 2025 the year just ended had 366 days, so
// issue 361 is followed by 2, and in January 2027 it is followed by 3.
TEST_F(NodelistUpdate, WeeklyDifferenceFiles)
{
  struct Case {
    const char* what;
    long start;
    std::vector<long> diffs;  // issues whose difference files wait
    std::time_t now;
    long number;              // the list's number afterwards
    std::uint8_t result;
    std::vector<int> errors;
  };
  const Case cases[] = {
      {"two weeks in a row", 45, {52, 59}, at(2026, 6, 1), 59, kDiffApplied, {}},
      {"a missing week stops the chain", 45, {59}, at(2026, 6, 1), 45, kDiffNothing, {}},
      {"across the turn of the year", 361, {3, 10}, at(2027, 1, 20), 10, kDiffApplied, {}},
      {"after a leap year", 361, {2}, at(2025, 1, 10), 2, kDiffApplied, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    for (const auto& e : fs::directory_iterator(filepath)) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(root / "FIDO")) fs::remove(e.path());
    errors.clear();
    setwallclock([t = c.now] { return t; });
    mainlist(c.start);
    long prev = c.start;
    for (long d : c.diffs) {
      // In the case with the missing week this file is made from 45 to 59, so its content would
      // fit. It is still left alone, because the next name looked for is NODEDIFF.052.
      spit(files("NODEDIFF." + pad3(d)), diff(prev, d));
      prev = d;
    }
    EXPECT_EQ(dodiffs(files("*.*"), false), c.result);
    EXPECT_EQ(nodelist->getitem(0).fnumber, c.number);
    EXPECT_EQ(slurp(fido("NODELIST." + pad3(c.number))).substr(0, header(c.number).size()), header(c.number));
    EXPECT_EQ(errors, c.errors);
    // The configuration follows the list.
    TNodeList saved;
    saved.loadconfigfromfile();
    EXPECT_EQ(saved.getitem(0).fnumber, c.number);
    if (c.number != c.start) {
      EXPECT_FALSE(fs::exists(fido("NODELIST." + pad3(c.start))));
      EXPECT_TRUE(fs::exists(fido("NODELIST.IDX")));
      EXPECT_TRUE(nodelist->fopen);
      nodeinfo ni;
      // A node with this number exists only in the new issue, so finding it shows that the index
      // was built from the updated list.
      getnodeinfo("2:240/" + std::to_string(c.number), ni, 1);
      EXPECT_TRUE(ni.found);
      // A manual run leaves the difference files.
      for (long d : c.diffs) EXPECT_TRUE(fs::exists(files("NODEDIFF." + pad3(d))));
    }
    closenodeindex();
  }
}

// The file has the expected name for the week after 45, but its first line is the header of issue
// 38. It is refused with error 2111, and both list and difference file stay, even in an automatic
// run.
TEST_F(NodelistUpdate, ADifferenceFileOfAnotherIssueIsNotApplied)
{
  mainlist(45);
  spit(files("NODEDIFF.052"), diff(38, 52));
  EXPECT_EQ(dodiffs(files("*.*"), true), kDiffNothing);
  EXPECT_EQ(nodelist->getitem(0).fnumber, 45);
  EXPECT_EQ(errors, std::vector<int>{2111});
  EXPECT_TRUE(fs::exists(fido("NODELIST.045")));
  EXPECT_TRUE(fs::exists(files("NODEDIFF.052")));
  const std::string log = slurp(nodelistlogname());
  EXPECT_EQ(log.substr(0, 2), "\r\n");  // a run's first entry after an empty line
  EXPECT_NE(log.find("NODELIST.045: the difference file does not fit the list"), std::string::npos) << log;
}

// Packs the same difference file in four combinations. The archive is deleted only when the run is
// automatic and the entry also asks for deletion; either one alone keeps it.
TEST_F(NodelistUpdate, PackedDifferenceFiles)
{
  const fs::path src = root / "src";
  fs::create_directories(src);
  // Packed from a directory outside filepath, so that a NODEDIFF.052 found there could only come
  // from unpacking.
  spit(src / "NODEDIFF.052", diff(45, 52));
  struct Case {
    const char* tool;
    bool autorun, delupdate;
    bool archivekept;
  };
  const Case cases[] = {
      {"zip", false, true, true}, {"arj", false, false, true}, {"zip", true, false, true}, {"arj", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + (c.autorun ? " automatic" : " manual"));
    enter();
    for (const auto& e : fs::directory_iterator(filepath)) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(root / "FIDO")) fs::remove(e.path());
    mainlist(45, c.delupdate);
    test::pack(c.tool, files("NODEDIFF.Z52"), src.string(), {"NODEDIFF.052"});
    EXPECT_EQ(dodiffs(files("*.*"), c.autorun), kDiffApplied);
    EXPECT_EQ(nodelist->getitem(0).fnumber, 52);
    EXPECT_TRUE(fs::exists(fido("NODELIST.052")));
    EXPECT_FALSE(fs::exists(files("NODEDIFF.052")));  // the unpacked copy is gone
    EXPECT_EQ(fs::exists(files("NODEDIFF.Z52")), c.archivekept);
    EXPECT_NE(slurp(nodelistlogname()).find("Unpacking NODEDIFF.052 from NODEDIFF.Z52"), std::string::npos);
    closenodeindex();
  }
}

// A complete list does not need the issues between. Starting at 45, the weekly steps are 52, 59,
// 66, 73 and 80, so a list five weeks on is still found, while 81 is past the fifth step and stays
// where it is.
TEST_F(NodelistUpdate, CompleteListsWeeksLater)
{
  struct Case {
    const char* what;
    long found;  // the issue waiting
    long number;
    bool applied;
  };
  const Case cases[] = {{"next week", 52, 52, true},
                        {"three weeks later", 66, 66, true},
                        {"five weeks later", 80, 80, true},
                        {"five weeks and a day later", 81, 45, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    for (const auto& e : fs::directory_iterator(filepath)) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(root / "FIDO")) fs::remove(e.path());
    pointlist(true);
    spit(files("PNTUPD." + pad3(c.found)), ";points " + std::to_string(c.found) + "\r\n");
    EXPECT_EQ(dodiffs(files("*.*"), true), c.applied ? kDiffApplied : kDiffNothing);
    EXPECT_EQ(nodelist->getitem(0).fnumber, c.number);
    // The list on disk has to match the number in the entry in both outcomes: the new content
    // after an update, the old one otherwise.
    EXPECT_EQ(slurp(fido("POINTS." + pad3(c.number))), ";points " + std::to_string(c.number) + "\r\n");
    EXPECT_EQ(fs::exists(fido("POINTS.045")), !c.applied);
    EXPECT_EQ(fs::exists(files("PNTUPD." + pad3(c.found))), !c.applied);  // deleted in automatic runs
    closenodeindex();
  }
}

TEST_F(NodelistUpdate, AFailedCopyKeepsTheUpdateAndTheNumber)
{
  pointlist(true);
  spit(files("PNTUPD.052"), ";points 52\r\n");
  // A directory under the name of the new list makes the copy fail. Only a list that has arrived
  // may change the number or remove files, so the old list and the update both stay, although this
  // entry asks for deletion.
  fs::create_directories(fido("POINTS.052"));  // the copy cannot land
  EXPECT_EQ(dodiffs(files("*.*"), true), kDiffNothing);
  EXPECT_EQ(nodelist->getitem(0).fnumber, 45);
  EXPECT_TRUE(fs::exists(files("PNTUPD.052")));
  EXPECT_EQ(slurp(fido("POINTS.045")), ";points 45\r\n");
  EXPECT_NE(slurp(nodelistlogname()).find("Could not copy PNTUPD.052"), std::string::npos);
}

TEST_F(NodelistUpdate, AnIdenticalCompleteListIsReported)
{
  pointlist(false);
  spit(files("PNTUPD.052"), ";points 52\r\n");
  fs::copy_file(files("PNTUPD.052"), fido("POINTS.052"));
  // The copy gets a time of its own, so it is set to that of the update. With equal content and
  // equal time the run reports kDiffIdentical and leaves the number at 45.
  fs::last_write_time(fido("POINTS.052"), fs::last_write_time(files("PNTUPD.052")));
  EXPECT_EQ(dodiffs(files("PNTUPD.052"), false), kDiffIdentical);
  EXPECT_EQ(nodelist->getitem(0).fnumber, 45);
}

// The last part of the path selects the files. The fitting difference file waits during both
// calls, but the first one names another file and so changes nothing.
TEST_F(NodelistUpdate, TheNameFilterOfAManualRun)
{
  mainlist(45);
  spit(files("NODEDIFF.052"), diff(45, 52));
  EXPECT_EQ(dodiffs(files("OTHER.TXT"), false), kDiffNothing);
  EXPECT_EQ(nodelist->getitem(0).fnumber, 45);
  EXPECT_EQ(dodiffs(files("NODEDIFF.052"), false), kDiffApplied);
  EXPECT_EQ(nodelist->getitem(0).fnumber, 52);
}

// The file field of a manual run offers the file directory as the system
// spells paths, though the program keeps it in its own spelling.
TEST_F(NodelistUpdate, TheManualRunOffersTheFileDirectoryInTheSystemsSpelling)
{
  filepath = dir + "/FILES\\";
  std::string field;
  multi3 = [&] {
    // The hook is called repeatedly while the dialog waits. It sends Esc up to and including the
    // call that finds the row, and then keeps the captured text unchanged.
    if (!field.empty()) return;
    if (const int y = findrow(getres(106)); y != 0) field = cells(1, y, 80);
    keyboard("\x1b");
  };
  manualdiff();
  EXPECT_NE(field.find(dir + "/FILES/*.*"), std::string::npos) << field;
}

TEST_F(NodelistUpdate, UpdateNamesLeadingElsewhereAreNotLookedFor)
{
  spit(fido("POINTS.LST"), ";old\r\n");
  TNodeListItem it = item("POINTS.LST", nlPointNode, 2, 240, 1);
  it.fupdatefile = "../OUTSIDE.LST";
  nodelist->add(it);
  // filepath is a directory below dir, so "../OUTSIDE.LST" would really reach this file. The list
  // keeps its old content because such a name is not followed.
  spit(dir + "/OUTSIDE.LST", ";new\r\n");
  EXPECT_EQ(dodiffs(files("*.*"), false), kDiffNothing);
  EXPECT_EQ(slurp(fido("POINTS.LST")), ";old\r\n");
}

TEST_F(NodelistUpdate, TheProcessorGetsTheUpdatePathAsOneWord)
{
  // A download directory whose name a shell would read as commands.
  filepath = dir + "/dl; touch PWNED $(touch PWNED2)/";
  fs::create_directories(filepath);
  mainlist(45);
  // The processor copies the file it is given to SEEN. That works only if the whole path arrives
  // as one argument, in spite of its spaces, semicolon and "$(".
  nodelist->getitem(0).fprocessor = "cp $FILE '" + dir + "/SEEN'";
  spit(files("NODEDIFF.052"), diff(45, 52));
  EXPECT_EQ(dodiffs(files("*.*"), false), kDiffApplied);
  EXPECT_EQ(slurp(dir + "/SEEN"), diff(45, 52));
  for (const char* f : {"PWNED", "PWNED2"}) {
    EXPECT_FALSE(fs::exists(dir + "/" + f)) << f;
    EXPECT_FALSE(fs::exists(fs::current_path() / f)) << f;
  }
  EXPECT_EQ(nodelist->getitem(0).fnumber, 52);
}

// Each case prepares the Fido directory, then initnodelist starts from an empty nodelist pointer.
// Whatever the state found, the index must be open afterwards and know node 2:240/45; the date of
// NODEUSER.IDX tells whether it was built again.
TEST_F(NodelistUpdate, StartUpRebuildsWhatIsOutdated)
{
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool rebuilt;
  };
  const Case cases[] = {
      {"no index", [] {}, true},
      {"index up to date", [this] { ASSERT_TRUE(build().ok); }, false},
      {"configuration newer",
       [this] {
         ASSERT_TRUE(build().ok);
         // The configuration was dated one hour back above, so an index dated two hours back is
         // the older of the two.
         fs::last_write_time(fido("NODEUSER.IDX"), fs::file_time_type::clock::now() - std::chrono::hours(2));
       },
       true},
      {"configuration in the future",
       [this] {
         ASSERT_TRUE(build().ok);
         fs::last_write_time(fido("NODELST.CFG"), fs::file_time_type::clock::now() + std::chrono::hours(48));
       },
       true},
      {"damaged index",
       [this] {
         ASSERT_TRUE(build().ok);
         // The dates still look right in this case, so the damage can be noticed only from the
         // content of the index.
         spit(fido("NODELIST.IDX"), std::string(100, 'x'));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    for (const auto& e : fs::directory_iterator(root / "FIDO")) fs::remove(e.path());
    mainlist(45);
    fs::last_write_time(fido("NODELST.CFG"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    c.prepare();
    // A missing index counts as the earliest possible time, so that any index built later has a
    // different one.
    const auto before = fs::exists(fido("NODEUSER.IDX")) ? fs::last_write_time(fido("NODEUSER.IDX"))
                                                         : fs::file_time_type::min();
    nodelist.reset();
    initnodelist();
    ASSERT_TRUE(nodelist);
    EXPECT_EQ(nodelist->count(), 1);
    EXPECT_TRUE(nodelist->fopen);
    EXPECT_EQ(fs::last_write_time(fido("NODEUSER.IDX")) != before, c.rebuilt);
    // This must hold after the case with the configuration dated 48 hours ahead as well; otherwise
    // the index would look outdated again at the next start.
    EXPECT_LE(fs::last_write_time(fido("NODELST.CFG")), fs::last_write_time(fido("NODEUSER.IDX")));
    nodeinfo ni;
    getnodeinfo("2:240/45", ni, 1);
    EXPECT_TRUE(ni.found);
    closenodeindex();
  }
}

// A configured list whose file is gone gives error 214. Without a configuration there is nothing
// to open, so the second call, made with the nodelist of the first still in place, must end with
// no lists, no open index and no error.
TEST_F(NodelistUpdate, StartUpReportsMissingListsAndOpensNothingWithoutLists)
{
  mainlist(45);
  fs::remove(fido("NODELIST.045"));
  nodelist.reset();
  initnodelist();
  EXPECT_EQ(errors, std::vector<int>{214});
  fs::remove(fido("NODELST.CFG"));
  errors.clear();
  initnodelist();
  EXPECT_EQ(nodelist->count(), 0);
  EXPECT_FALSE(nodelist->fopen);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace dunrik
