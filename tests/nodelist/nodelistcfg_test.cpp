// Fido address texts and the nodelist configuration file: parsing, the
// order of the lists, the file names with their issue numbers, and the
// file as it is written and read again.
#include "nodelist/nodelistcfg.h"

#include <gtest/gtest.h>

#include "msgformat/addresstext.h"
#include "nodeindex_fixture.h"

namespace dunrik {
namespace {

using test::NodelistDir;
using test::slurp;
using test::spit;

// Runs splitfido over a table of typed addresses and compares the name, the four numbers and the
// point flag it leaves behind. The default zone stands in only where the text gives no zone, so
// "240/5" with default zone 0 keeps zone 0.
TEST(SplitFido, AddressForms)
{
  struct Case {
    const char* in;
    uint16_t defzone;
    const char* name;
    uint16_t zone, net, node, point;
    bool ispoint;
  };
  // The rows fix the edge cases. A lone number is the node and the net becomes 2, so "5" with
  // default zone 1 gives 1:2/5. A colon without a slash, or a colon or dot on the wrong side of
  // it, clears zone, net and node to 0. Numbers that are too large stop at 65535, negative or
  // unreadable ones become 0. A point of 0 is no point, and a comma can replace the dot if a
  // number follows.
  const Case cases[] = {
      {"2:240/5.1", 2, "", 2, 240, 5, 1, true},
      {"2:240/5.0", 2, "", 2, 240, 5, 0, false},
      {"240/5", 2, "", 2, 240, 5, 0, false},
      {"240/5", 0, "", 0, 240, 5, 0, false},
      {"  Joe  Random @ 2:240/5.7 ", 2, "Joe  Random", 2, 240, 5, 7, true},
      {"Joe@", 2, "Joe", 2, 2, 0, 0, false},
      {"5", 1, "", 1, 2, 5, 0, false},
      {".3", 2, "", 2, 2, 0, 3, true},
      {"5.3", 2, "", 2, 2, 5, 3, true},
      {"2:240", 2, "", 0, 0, 0, 0, false},
      {"240/5:2", 2, "", 0, 0, 0, 0, false},
      {"2.240/5", 2, "", 0, 0, 0, 0, false},
      {"2:240/70000", 2, "", 2, 240, 65535, 0, false},
      {"2:99999999999/1", 2, "", 2, 65535, 1, 0, false},
      {"2:-1/5", 2, "", 2, 0, 5, 0, false},
      {"2:240/5abc", 2, "", 2, 240, 0, 0, false},
      {"2:240/5,Joe", 2, "", 2, 240, 5, 0, false},
      {"2:240/5,12", 2, "", 2, 240, 5, 12, true},
      {"a@b@2:240/5", 2, "a", 0, 240, 5, 0, false},  // "b@2" is no zone
      {"", 2, "", 2, 2, 0, 0, false},
  };
  for (const Case& c : cases) {
    FidoAdr a;
    // Stale values go in first, so a row that expects an empty name or point 0 passes only if
    // splitfido resets these fields itself.
    a.point = 99, a.username = "old";
    splitfido(c.in, a, c.defzone);
    EXPECT_EQ(a.username, c.name) << c.in;
    EXPECT_EQ(a.zone, c.zone) << c.in;
    EXPECT_EQ(a.net, c.net) << c.in;
    EXPECT_EQ(a.node, c.node) << c.in;
    EXPECT_EQ(a.point, c.point) << c.in;
    EXPECT_EQ(a.ispoint, c.ispoint) << c.in;
  }
}

using NodelistConfig = NodelistDir;

// The text mixes CR LF, LF and lone CR as line ends, and an empty line closes a block. Format 0 in
// ZERO.LST and format 6 in SIX.LST make the whole entry drop out, which leaves NODELIST.###,
// POINTS.LST, BOSS.LST and the nameless block: four lists.
TEST_F(NodelistConfig, ReadsBlocksKeysAndLimits)
{
  spit(fido("NODELST.CFG"),
       "Listfile=NODELIST.###\r\nNumber=1234\r\nUpdateFile=NODEDIFF.###\r\nUpdateArchive=NODEDIFF.A##\r\n"
       "DelUpdate=j\r\nprocess-by=unpack $FILE\r\nDoDiff=J\r\nFormat=1\r\nzone=40000\r\n\r\n"
       "Listfile=ZERO.LST\nFormat=0\n\n"
       "Listfile=SIX.LST\nFormat=6\n\n"
       "LISTFILE=POINTS.LST\rno equals sign here\rUnknownKeyThatIsVeryLong=1\rFormat=3\r"
       "address=2:240/5.1\rDelUpdate=yes\r\r"
       "Listfile=BOSS.LST\nFormat=5\nUpdateFile=\nFormat=1\n");
  nodelist->loadconfigfromfile();
  ASSERT_EQ(nodelist->count(), 4);
  const TNodeListItem& a = nodelist->getitem(0);
  EXPECT_EQ(a.flistfile, "NODELIST.###");
  // Number=1234 is capped at 999, the largest value that fits the three places of the file name.
  // In the same way zone=40000 below is capped at 32767.
  EXPECT_EQ(a.fnumber, 999);
  EXPECT_EQ(a.fupdatefile, "NODEDIFF.###");
  EXPECT_EQ(a.fupdatearc, "NODEDIFF.A##");
  EXPECT_TRUE(a.fdelupdate);
  EXPECT_EQ(a.fprocessor, "unpack $FILE");
  EXPECT_TRUE(a.fdodiff);
  EXPECT_EQ(a.fformat, 1);
  EXPECT_EQ(a.fzone, 32767);
  EXPECT_EQ(nodelist->getfilename(0), "NODELIST.999");
  const TNodeListItem& b = nodelist->getitem(1);
  EXPECT_EQ(b.flistfile, "POINTS.LST");
  // The line without an equals sign and the unknown key before this one are passed over without
  // ending the block, so Format=3 still counts.
  EXPECT_EQ(b.fformat, 3);
  EXPECT_EQ(b.fzone, 2);
  EXPECT_EQ(b.fnet, 240);
  EXPECT_EQ(b.fnode, 5);
  // "yes" does not switch the option on, whereas the "j" in the first block does.
  EXPECT_FALSE(b.fdelupdate);
  // An empty value ends the block after its key was applied: the last
  // "Format=1" starts an entry of its own, without a file name.
  EXPECT_EQ(nodelist->getitem(2).flistfile, "BOSS.LST");
  EXPECT_EQ(nodelist->getitem(2).fformat, 5);
  EXPECT_EQ(nodelist->getitem(3).flistfile, "");
  EXPECT_EQ(nodelist->getitem(3).fformat, 1);
}

// An index past the end yields an empty name, and -1 means that there is no main list, so a caller
// has to test for it before using the result as an index.
TEST_F(NodelistConfig, MissingFileGivesNoLists)
{
  nodelist->loadconfigfromfile();
  EXPECT_EQ(nodelist->count(), 0);
  EXPECT_EQ(nodelist->getfilename(0), "");
  EXPECT_EQ(nodelist->getmainnodelist(), -1);
}

// The file is compared byte for byte. Number is written for names with "#" places, even when it is
// 0. A zone of 0 is left out for format 1 but written for format 2, and format 3 has an address
// line instead. No list file exists here, so the sizes tie and the lists stay in the order of
// adding.
TEST_F(NodelistConfig, WritesEachFormatsKeysAndReadsThemBack)
{
  TNodeListItem n = item("NODELIST.###", nlNodelist);
  n.fnumber = 45, n.fupdatefile = "NODEDIFF.###", n.fupdatearc = "NODEDIFF.A##", n.fdelupdate = true;
  n.fprocessor = "x $FILE", n.fdodiff = true;
  nodelist->add(n);
  nodelist->add(item("REGION.LST", nlNodelist, 2));
  nodelist->add(item("HOSTPNT.LST", nlPointHost, 0));
  nodelist->add(item("ONE.###", nlPointNode, 2, 240, 5));
  nodelist->add(item("NODEPNT.LST", nlPointNodes, 3));
  nodelist->add(item("BOSS.LST", nlPointBoss));  // its file line holds no zone
  ASSERT_TRUE(nodelist->saveconfigtofile());
  EXPECT_EQ(slurp(fido("NODELST.CFG")),
            "Listfile=NODELIST.###\r\nNumber=45\r\nUpdateFile=NODEDIFF.###\r\nUpdateArchive=NODEDIFF.A##\r\n"
            "DelUpdate=J\r\nprocess-by=x $FILE\r\nDoDiff=J\r\nFormat=1\r\n\r\n"
            "Listfile=REGION.LST\r\nDoDiff=N\r\nFormat=1\r\nzone=2\r\n\r\n"
            "Listfile=HOSTPNT.LST\r\nDoDiff=N\r\nFormat=2\r\nzone=0\r\n\r\n"
            "Listfile=ONE.###\r\nNumber=0\r\nDoDiff=N\r\nFormat=3\r\naddress=2:240/5\r\n\r\n"
            "Listfile=NODEPNT.LST\r\nDoDiff=N\r\nFormat=4\r\nzone=3\r\n\r\n"
            "Listfile=BOSS.LST\r\nDoDiff=N\r\nFormat=5\r\n\r\n");
  TNodeList again;
  again.loadconfigfromfile();
  ASSERT_EQ(again.count(), nodelist->count());
  for (long i = 0; i < again.count(); ++i) {
    const TNodeListItem &x = again.getitem(i), &y = nodelist->getitem(i);
    SCOPED_TRACE(y.flistfile);
    EXPECT_EQ(x.flistfile, y.flistfile);
    EXPECT_EQ(x.fnumber, y.fnumber);
    EXPECT_EQ(x.fformat, y.fformat);
    EXPECT_EQ(x.fzone, y.fzone);
    EXPECT_EQ(x.fnet, y.fnet);
    EXPECT_EQ(x.fnode, y.fnode);
    EXPECT_EQ(x.fupdatefile, y.fupdatefile);
    EXPECT_EQ(x.fdelupdate, y.fdelupdate);
    EXPECT_EQ(x.fdodiff, y.fdodiff);
  }
  // Written through a work file that is gone afterwards.
  int files = 0;
  for ([[maybe_unused]] const auto& e : test::fs::directory_iterator(root / "FIDO")) ++files;
  EXPECT_EQ(files, 1);
}

// The files are written before the lists are added, because the size found on disk decides the
// order.
TEST_F(NodelistConfig, OrderBySizeNamesAndMainList)
{
  spit(fido("SMALL.LST"), std::string(10, 'x'));
  spit(fido("NODELIST.007"), std::string(300, 'x'));
  spit(fido("nodelist.lst"), std::string(200, 'x'));
  spit(fido("MID.LST"), std::string(100, 'x'));
  nodelist->add(item("SMALL.LST", 1));
  nodelist->add(item("MISSING.LST", 1));
  nodelist->add(item("nodelist.###", 1));  // no file of that number
  nodelist->add(item("MID.LST", 1));
  TNodeListItem main = item("NODELIST.###", 1);
  main.fnumber = 7;
  nodelist->add(main);
  TNodeListItem other = item("MID.LST", 2);
  nodelist->add(other);
  // Largest first. Number 7 turns NODELIST.### into NODELIST.007 with 300 bytes. The entry
  // nodelist.### has number 0 and so means nodelist.000; the 200 bytes of nodelist.lst do not
  // count for it, and it stays behind MISSING.LST, which was added earlier.
  const std::vector<std::pair<std::string, int>> want = {
      {"NODELIST.###", 300}, {"MID.LST", 100}, {"MID.LST", 100}, {"SMALL.LST", 10}, {"MISSING.LST", 0},
      {"nodelist.###", 0}};
  ASSERT_EQ(nodelist->count(), static_cast<long>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(nodelist->getitem(static_cast<long>(i)).flistfile, want[i].first) << i;
    EXPECT_EQ(nodelist->getitem(static_cast<long>(i)).fsort, want[i].second) << i;
  }
  EXPECT_EQ(nodelist->getitem(1).fformat, 1);  // equal sizes keep their order
  EXPECT_EQ(nodelist->getfilename(0), "NODELIST.007");
  EXPECT_EQ(nodelist->getfilename(5), "nodelist.000");
  EXPECT_EQ(nodelist->getfilename(6), "");
  EXPECT_EQ(nodelist->getmainnodelist(), 0);
}

}  // namespace
}  // namespace dunrik
