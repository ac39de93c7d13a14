// Node lookup over an index built from the fixture lists: addresses of
// every kind with the three point modes, the fields and flags of a line,
// the phone forms, the sysop search with its pick list, the index kept
// open, and damaged or crafted index files, which are reported and built
// again without a read past their tables.
#include "nodelist/nodelookup.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>

#include "../app/appbox_fixture.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "nodeindex_fixture.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "ui/keys.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;

// The fixture gives the lookups a message box and a Fido directory of their own, opens the index
// over the fixture lists and collects the numbers of reported errors in errors. The index and the
// lookup state are global, so they are reset before and after each test. A test that adds a list
// closes the index, builds it and opens it again before it asks for the new nodes. Field parsing
// and dial strings are checked apart, on plain strings without an index. The last test damages
// copies of the good index files and expects one report and a rebuilt index each time.
class NodeLookup : public test::AppBoxUi, public test::FidoDirScope {
 protected:
  // The order counts: the box and its lists must exist before open(), and the error hook is set
  // before it too, so a report made while opening is recorded as well.
  void SetUp() override
  {
    AppBoxUi::SetUp();
    enter();
    resetnodelookup();
    // The hook holds a pointer to this fixture, so TearDown takes it off before the fixture is
    // gone.
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    nodeandbosslists();
    open();
  }
  void TearDown() override
  {
    resetnodelookup();
    fakescreen().rfehler_ = nullptr;
    AppBoxUi::TearDown();
  }
  // Opens what is on disk and builds nothing itself; after a change to the lists, closenodeindex()
  // and build() come first.
  void open() { opennodeindex(fido("NODELIST.IDX").string()); }
  // Error numbers in the order of their reports. Tests compare the whole vector, so a second
  // report of the same fault fails them too.
  std::vector<int> errors;
};

// The mode decides what a point address finds. With 2:240/5.1, mode 0 gives the boss "Private" and
// mode 1 the point "Pt 1". With the unlisted 2:240/5.9, mode 1 finds nothing, while mode 2 falls
// back to the boss.
TEST_F(NodeLookup, AddressesWithThePointModes)
{
  struct Case {
    const char* adr;
    int pointtyp;
    bool found, ispoint;
    const char *status, *boxname, *standort, *sysop, *telefon;
    uint16_t baud;
  };
  // An address without a zone, 240/1, gives the same node as 2:240/1. ispoint tells what the
  // result stands for: it is true for 2:240/5.9 in mode 1 although nothing is found, and false
  // once mode 2 has fallen back to the node.
  const Case cases[] = {
      {"2:240/1", 1, true, false, "Node", "Node One", "Hamburg", "Anna Maria Berg", "49-40-2", 9600},
      {"2:240/0", 1, true, false, "Host", "Net 240", "Hamburg", "Hans Host", "49-40-1", 9600},
      {"2:240/5", 1, true, false, "Pvt", "Private", "Hamburg", "plain", "-Unpublished-", 300},
      {"2:240/7", 1, true, false, "hold", "Held", "Hamburg", "Zed Zulu", "49-40-4", 300},
      {"240/1", 1, true, false, "Node", "Node One", "Hamburg", "Anna Maria Berg", "49-40-2", 9600},
      {"3:300/1", 1, true, false, "Node", "N1", "Far", "Anna Maria Berg", "1-2", 300},
      {"2:240/99", 1, false, false, "", "", "", "", "", 0},
      {"4:1/1", 1, false, false, "", "", "", "", "", 0},
      {"1:1/1", 1, false, false, "", "", "", "", "", 0},
      // Points: exactly, as their node, or falling back to the boss.
      {"2:240/5.1", 1, true, true, "Point", "Pt 1", "Hamburg", "Pia Point", "-Unpublished-", 9600},
      {"2:240/5.2", 1, true, true, "Pvt", "Pt 2", "Hamburg", "Pvt Point", "-Unpublished-", 9600},
      {"2:241/9.1", 1, true, true, "Point", "Pt 9 1", "Bremen", "Pia Point", "-Unpublished-", 9600},
      {"2:240/5.1", 0, true, false, "Pvt", "Private", "Hamburg", "plain", "-Unpublished-", 300},
      {"2:240/5.9", 1, false, true, "", "", "", "", "", 0},
      {"2:240/5.9", 2, true, false, "Pvt", "Private", "Hamburg", "plain", "-Unpublished-", 300},
      {"2:240/5.1", 2, true, true, "Point", "Pt 1", "Hamburg", "Pia Point", "-Unpublished-", 9600},
      // A node is not looked for in a pointlist, a point not in a nodelist.
      {"2:240/1.1", 1, false, true, "", "", "", "", "", 0},
      {"2:240/1.1", 2, true, false, "Node", "Node One", "Hamburg", "Anna Maria Berg", "49-40-2", 9600},
      // A line longer than the 255 bytes read: found, every field empty.
      {"2:241/9", 1, true, false, "", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adr) + " mode " + std::to_string(c.pointtyp));
    nodeinfo ni;
    // A leftover value, so that the rows expecting an empty name show that a failed lookup clears
    // the fields instead of leaving the last answer in them.
    ni.boxname = "stale";
    getnodeinfo(c.adr, ni, c.pointtyp);
    EXPECT_EQ(ni.found, c.found);
    EXPECT_EQ(ni.ispoint, c.ispoint);
    EXPECT_EQ(ni.status, c.status);
    EXPECT_EQ(ni.boxname, c.boxname);
    EXPECT_EQ(ni.standort, c.standort);
    EXPECT_EQ(ni.sysop, c.sysop);
    EXPECT_EQ(ni.telefon, c.telefon);
    EXPECT_EQ(ni.baud, c.baud);
    // isfidonode has no mode of its own and answers like mode 1, so it is compared there alone;
    // for 2:240/5.9 a mode 2 row expects a hit where isfidonode says no.
    if (c.pointtyp == 1) {
      EXPECT_EQ(isfidonode(c.adr), c.found);
    }
  }
  // An address that is not listed is an ordinary answer and reports no error.
  EXPECT_TRUE(errors.empty());
}

// setinfo splits one line at its commas. A field that is missing leaves its member as it was made,
// while one that is present but useless gets a default, which is why the bare "Zone" has baud 0
// but a speed of "abc" gives 110.
TEST(NodeLine, FieldsAndFlags)
{
  struct Case {
    const char* line;
    bool ispoint;
    const char *status, *boxname, *telefon, *fflags;
    uint16_t baud, flags, request;
  };
  // Speeds are held to 16 bits: 70000 becomes 65535, and 0 becomes 110. Underscores turn into
  // blanks in the name. The flag text is kept whole in fflags, even with an empty entry as in
  // "HST,,V34", while flags and request hold the bits of the words recognised: "cm" in lower case
  // and "V32BIS_LONGER" set none.
  const Case cases[] = {
      {"Pvt,5,My_Big_BBS,Town,John_Doe,-Unpublished-,300,XA", false, "Pvt", "My Big BBS", "-Unpublished-", "XA", 300,
       0, 15},
      {",1,A,B,C,1-2,9600,CM,V32B,V34,XX,ISDNC,X75", false, "Node", "A", "1-2", "CM,V32B,V34,XX,ISDNC,X75", 9600,
       0x80 | 0x8 | 0x800 | 0x100, 3},
      {",1,A,B,C,1-2,abc,XW,XB", false, "Node", "A", "1-2", "XW,XB", 110, 0, 13},
      {",1,A,B,C,1-2,70000,HST,,V34", false, "Node", "A", "1-2", "HST,,V34", 65535, 0x2, 0},
      {",1,A,B,C,1-2,0,H14,PEP,ZYX,H16,V32,V32T,VFC,XC", false, "Node", "A", "1-2",
       "H14,PEP,ZYX,H16,V32,V32T,VFC,XC", 110, 0x2 | 0x10 | 0x20 | 0x40 | 0x4 | 0x200 | 0x400, 7},
      {",1,A,B,C,1-2,300,XP,XR,cm,V32BIS_LONGER", false, "Node", "A", "1-2", "XP,XR,cm,V32BIS_LONGER", 300, 0, 5},
      {"Hub,100,S_S,L,_Lead,1,9600,", false, "Hub", "S S", "1", "", 9600, 0, 0},
      {",3,P,L,S,0,0", true, "Point", "P", "0", "", 110, 0, 0},
      {"", false, "", "", "", "", 0, 0, 0},
      {"Zone", false, "Zone", "", "", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    nodeinfo ni;
    // Set before the call because setinfo reads it: an empty keyword becomes "Point" for a point
    // and "Node" otherwise.
    ni.ispoint = c.ispoint;
    setinfo(c.line, ni);
    EXPECT_EQ(ni.status, c.status);
    EXPECT_EQ(ni.boxname, c.boxname);
    EXPECT_EQ(ni.telefon, c.telefon);
    EXPECT_EQ(ni.fflags, c.fflags);
    EXPECT_EQ(ni.baud, c.baud);
    EXPECT_EQ(ni.flags, c.flags);
    EXPECT_EQ(ni.request, c.request);
  }
}

// formfidophone compares the number with our own country and area code. For own code 49-89,
// 49-89-123456 loses both parts, 49-30-123 loses the country and gains the national prefix to give
// 030-123, and 1-555-1234 keeps its country behind the international prefix 00.
TEST(NodePhone, DialStrings)
{
  // The three codes are globals and no fixture restores them here, so they are saved now and put
  // back at the end; other tests would otherwise dial with the last row's values.
  const std::string sv = vorwahl, sn = natvorwahl, si = intvorwahl;
  struct Case {
    const char *own, *number, *dial;
  };
  // The edge rows: "4" is not taken for the beginning of country 49 and gives 004. An own code
  // without an area part, "49", makes 49-30-1 into 30-1 and puts the national prefix before a
  // foreign number, 01-555. Unpublished numbers pass through unchanged.
  const Case cases[] = {
      {"49-89", "49-89-123456", "123456"},     {"49-89", "49-30-123", "030-123"},
      {"49-89", "1-555-1234", "001-555-1234"}, {"49-89", "-Unpublished-", "-Unpublished-"},
      {"49-89", "UNPUBLISHED", "UNPUBLISHED"}, {"", "49-30-123", "49-30-123"},
      {"", "-5-6", "5-6"},                     {"49", "49-30-1", "30-1"},
      {"49", "1-555", "01-555"},               {"49-89", "4", "004"},
  };
  natvorwahl = "0", intvorwahl = "00";
  for (const Case& c : cases) {
    vorwahl = c.own;
    EXPECT_EQ(formfidophone(c.number), c.dial) << c.own << " " << c.number;
  }
  vorwahl = sv, natvorwahl = sn, intvorwahl = si;
}

TEST_F(NodeLookup, PointsCalledThroughTheirBossIsdnAndBinkp)
{
  // An unpublished point is called through its boss.
  FidoAdr fa;
  splitfido("2:240/5.1", fa, 2);
  nodeinfo ni;
  getnodeinfo("2:240/5.1", ni, 1);
  // Both arguments change: fa turns from the point into its node, and ni is filled again with the
  // boss's data. fa.point keeps its 1, so code that follows must go by ispoint and not by the
  // point number.
  shrinkpointtonode(fa, ni);
  EXPECT_FALSE(fa.ispoint);
  EXPECT_EQ(fa.point, 1);
  EXPECT_EQ(ni.boxname, "Private");
  // A node stays as it is.
  splitfido("2:240/1", fa, 2);
  getnodeinfo("2:240/1", ni, 1);
  shrinkpointtonode(fa, ni);
  EXPECT_EQ(ni.boxname, "Node One");
  // Three nodes differing in their flags: ISDNC, IBN with a host after the colon, and neither of
  // the two.
  spit(fido("ISDN.LST"), "Zone,7,Z,L,S,0,0\r\nHost,70,H,L,S,0,0\r\n,1,Isdn_Box,L,S,1,300,CM,ISDNC\r\n"
                         ",2,Binkp_Box,L,S,1,300,IBN:host.example\r\n,3,Old_Box,L,S,1,300,CM\r\n");
  // The list counts only once it is in the index, so the index is closed, built and opened again
  // before the first question about zone 7.
  nodelist->add(item("ISDN.LST", nlNodelist, 7));
  closenodeindex();
  ASSERT_TRUE(build().ok);
  open();
  struct Case {
    const char* adr;
    bool isdn;
    const char* binkp;
  };
  // fidoisbinkp answers with the system's name rather than a yes or no, and an empty string means
  // no. The unlisted 7:70/9 gives the same answers as a listed node without the flags.
  for (const Case& c : {Case{"7:70/1", true, ""}, Case{"7:70/2", false, "Binkp Box"}, Case{"7:70/3", false, ""},
                        Case{"7:70/9", false, ""}}) {
    splitfido(c.adr, fa, 2);
    EXPECT_EQ(fidoisisdn(fa), c.isdn) << c.adr;
    EXPECT_EQ(fidoisbinkp(fa), c.binkp) << c.adr;
  }
}

// The search wants digits before the colon, between colon and slash, and after the slash. So
// ":1/2" lacks its zone and "12:30" its slash, and the search goes on behind them. A point is cut
// off: 2:240/1.5 gives 2:240/1.
TEST_F(NodeLookup, FindsTheFirstAddressInAFile)
{
  struct Case {
    const char* text;
    bool found;
    const char* adr;
  };
  const Case cases[] = {
      {"Hello\r\nfrom 2:240/1.5 today\r\n", true, "2:240/1"},
      {":1/2 is no address\nbut 21:3/4 is\n", true, "21:3/4"},
      {"time 12:30 then 1:2/3\n", true, "1:2/3"},
      {"no address here\n", false, "9:9/9"},
      {"x:/1 y:12 z\n", false, "9:9/9"},
  };
  for (const Case& c : cases) {
    spit(root / "text.txt", c.text);
    FidoAdr fa;
    // A known address beforehand shows that a search without a hit leaves fa untouched: those rows
    // expect 9:9/9 again.
    splitfido("9:9/9", fa, 2);
    EXPECT_EQ(findfidoaddress((root / "text.txt").string(), fa), c.found) << c.text;
    EXPECT_EQ(makefidoadr(fa, true), c.adr) << c.text;
  }
  FidoAdr fa;
  EXPECT_FALSE(findfidoaddress((root / "missing.txt").string(), fa));
}

TEST_F(NodeLookup, SysopSearch)
{
  // Names are compared in capitals with the last name first. A comma says that the last name is in
  // front already, so both spellings give the same key; without one the last word moves to the
  // front.
  EXPECT_EQ(normsearchname("Anna Maria Berg"), "BERG ANNA MARIA");
  EXPECT_EQ(normsearchname("Berg, Anna Maria"), "BERG ANNA MARIA");
  EXPECT_EQ(normsearchname("  berg  "), "BERG");
  EXPECT_EQ(normsearchname(" "), "");
  struct Case {
    const char* name;
    int pick;              // what the pick list answers
    size_t offered;        // lines in the pick list (0: not shown)
    const char* adr;       // "" for not found
    const char* boxname;
  };
  // A name matches when its key begins a key in the index, so "Berg, Anna" and "berg" offer the
  // same three. The pick counts from 0: 1 takes the second Berg, 2:241/1, and -1 leaves the search
  // without a result. With a single hit nobody is asked, so the 9 for Zed Zulu has no effect.
  const Case cases[] = {
      {"Anna Maria Berg", 1, 3, "2:241/1", "B1"},
      {"Berg, Anna", 0, 3, "2:240/1", "Node One"},
      {"berg", 2, 3, "3:300/1", "N1"},
      {"Berg", -1, 3, "", ""},
      {"Zed Zulu", 9, 0, "2:240/7", "Held"},
      {"Pia Point", 1, 2, "2:241/9.1", "Pt 9 1"},
      {"Nobody Here", 0, 0, "", ""},
      {"Zzz", 0, 0, "", ""},
      {"A", 0, 0, "2:240/3", "Down Sys"},  // the one last name beginning with it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FidoAdr fa;
    fa.username = c.name;
    nodeinfo ni;
    std::vector<std::string> offered;
    // The callback runs only when there is a choice, so offered stays empty for one hit or none,
    // which is the 0 in the table.
    getnodeuserinfo(fa, ni, [&](const std::vector<std::string>& lines) {
      offered = lines;
      return c.pick;
    });
    EXPECT_EQ(offered.size(), c.offered);
    EXPECT_EQ(ni.found, *c.adr != 0);
    if (ni.found) {
      EXPECT_EQ(makefidoadr(fa, true), c.adr);
      // After a hit the address takes the place of the name, so fa no longer asks for a search by
      // name.
      EXPECT_EQ(fa.username, "");
    }
    EXPECT_EQ(ni.boxname, c.boxname);
  }
  // The pick list's lines: name, address and system with its location
  // (a point: the location alone) in their columns.
  FidoAdr fa;
  fa.username = "Pia Point";
  nodeinfo ni;
  std::vector<std::string> lines;
  getnodeuserinfo(fa, ni, [&](const std::vector<std::string>& l) {
    lines = l;
    return 0;
  });
  ASSERT_EQ(lines.size(), 2u);
  // After a leading blank the columns are 24, 16 and 32 characters wide, padded with blanks.
  EXPECT_EQ(lines[0], " Point Pia               2:240/5.1       Hamburg                         ");
  fa.username = "Anna Berg";
  getnodeuserinfo(fa, ni, [&](const std::vector<std::string>& l) {
    lines = l;
    return 0;
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " Berg Anna Maria         2:240/1         Node One, Hamburg               ");
}

// Without a callback getnodeuserinfo shows its own box. One step down from the first entry,
// 2:240/1, and Enter take 2:241/1; Escape leaves nothing found.
TEST_F(NodeLookup, ThePickListIsASelectionBox)
{
  struct Case {
    std::vector<taste> keys;
    const char* adr;
  };
  for (const Case& c : {Case{{keydown, keycr}, "2:241/1"}, Case{{keyesc}, ""}}) {
    FidoAdr fa;
    fa.username = "Anna Berg";
    nodeinfo ni;
    std::string shown;
    play(c.keys, [&] {
      // Keeps the first picture of the screen; later calls must not overwrite it, as the box may
      // have gone by then.
      if (!shown.empty()) return;
      for (int y = 1; y <= 25; ++y) shown += cells(1, y, 80) + "\n";
    });
    getnodeuserinfo(fa, ni);
    EXPECT_NE(shown.find("Berg Anna Maria         2:241/1"), std::string::npos);
    EXPECT_EQ(ni.found, *c.adr != 0);
    if (ni.found) {
      EXPECT_EQ(makefidoadr(fa, true), c.adr);
    }
  }
}

// Sysop names across many blocks of the name index: every name is found
// by the binary search, and a run of equal names spanning blocks is
// offered whole.
TEST_F(NodeLookup, SysopSearchAcrossBlocks)
{
  // Each name carries k = net * 1000 + n, which is unique because n stays below 1000. Net 3, node
  // 8 is "First3008 Last3008".
  std::string l = "Zone,5,Z,L,Zed_Zone,0,0\r\n";
  for (int net = 1; net <= 20; ++net) {
    l += "Host," + std::to_string(net) + ",H,L,Host_Of" + std::to_string(net) + ",0,0\r\n";
    for (int n = 1; n <= 100; ++n) {
      const int k = net * 1000 + n;
      l += "," + std::to_string(n) + ",Sys" + std::to_string(k) + ",Town,First" + std::to_string(k) + "_Last" +
           std::to_string(k) + ",1,300\r\n";
    }
  }
  // These lines follow the last Host line, so the 150 equal names belong to net 20 as nodes 101 to
  // 250.
  for (int n = 101; n <= 250; ++n) l += "," + std::to_string(n) + ",Same,Town,Sam_Same,1,300\r\n";
  spit(fido("MANY.LST"), l);
  nodelist->add(item("MANY.LST", nlNodelist, 5));
  closenodeindex();
  ASSERT_TRUE(build().ok);
  open();
  // Guards the purpose of the test: should the names fit into a few blocks, the search would pass
  // without having crossed from one to the next.
  ASSERT_GT(test::rd32(slurp(fido("NODEUSER.IDX")), 8), 10) << "the names fill many blocks";
  for (int net = 1; net <= 20; net += 3) {
    for (int n = 1; n <= 100; n += 7) {
      const int k = net * 1000 + n;
      FidoAdr fa;
      fa.username = "First" + std::to_string(k) + " Last" + std::to_string(k);
      nodeinfo ni;
      bool asked = false;
      // No question may come up although LAST1001 also begins LAST10010: the key goes on with a
      // blank and the first name, so it fits one entry.
      getnodeuserinfo(fa, ni, [&](const std::vector<std::string>&) {
        asked = true;
        return 0;
      });
      EXPECT_FALSE(asked) << k;
      EXPECT_EQ(makefidoadr(fa, true), "5:" + std::to_string(net) + "/" + std::to_string(n));
      EXPECT_EQ(ni.boxname, "Sys" + std::to_string(k));
    }
  }
  FidoAdr fa;
  fa.username = "Sam Same";
  nodeinfo ni;
  size_t offered = 0;
  getnodeuserinfo(fa, ni, [&](const std::vector<std::string>& lines) {
    offered = lines.size();
    // The pick counts from 0, so 149 is the last of the 150 lines and must be node 250.
    return 149;
  });
  EXPECT_EQ(offered, 150u);
  EXPECT_EQ(makefidoadr(fa, true), "5:20/250");
}

// Counts the entries for open descriptors, including "." and ".." and the one opendir itself uses.
// The number is thus too high by a constant, and only differences between two calls mean
// something.
size_t openfiles()
{
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

TEST_F(NodeLookup, KeepingTheIndexOpen)
{
  // An index that is open for lookups holds no file by itself: the count goes up by one with
  // keepnodeindexopen and returns to this value afterwards.
  const size_t before = openfiles();
  keepnodeindexopen();
  // The second call opens no second file, and one keepnodeindexclosed ends both; the calls are not
  // counted.
  keepnodeindexopen();
  EXPECT_TRUE(nodeindexkeptopen());
  EXPECT_EQ(openfiles(), before + 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(isfidonode("2:240/1"));
  EXPECT_EQ(openfiles(), before + 1);
  keepnodeindexclosed();
  EXPECT_FALSE(nodeindexkeptopen());
  EXPECT_EQ(openfiles(), before);
  // When not kept open, a lookup still works but must give back the file it opened.
  EXPECT_TRUE(isfidonode("2:240/1"));
  EXPECT_EQ(openfiles(), before);
  // Without an open index there is nothing to keep open, and no lookup.
  closenodeindex();
  nodelist->fopen = false;
  keepnodeindexopen();
  EXPECT_FALSE(nodeindexkeptopen());
  EXPECT_FALSE(isfidonode("2:240/1"));
  EXPECT_FALSE(testnodelist());
  // One report for the whole stretch without an index.
  EXPECT_EQ(errors, std::vector<int>{2102});
  const std::string saved = deffidobox;
  deffidobox.clear();
  EXPECT_FALSE(testdefbox());
  // A box name is enough for testdefbox to pass, and it adds no report, so 2118 appears once in
  // the end.
  deffidobox = "FIDO";
  EXPECT_TRUE(testdefbox());
  deffidobox = saved;
  EXPECT_EQ(errors, (std::vector<int>{2102, 2118}));
}

// Low byte first, as the index stores its numbers. at() throws for an offset beyond the string, so
// a wrongly aimed damage ends the test instead of writing elsewhere.
void put16(std::string& d, size_t o, uint16_t v)
{
  d.at(o) = static_cast<char>(v & 0xff);
  d.at(o + 1) = static_cast<char>(v >> 8);
}
void put32(std::string& d, size_t o, uint32_t v)
{
  put16(d, o, static_cast<uint16_t>(v & 0xffff));
  put16(d, o + 2, static_cast<uint16_t>(v >> 16));
}

// A damaged or crafted index (either file) is reported, deleted and built
// again from the lists; no table is read past its end.
TEST_F(NodeLookup, DamagedIndexIsReportedAndBuiltAgain)
{
  const std::string goodidx = slurp(fido("NODELIST.IDX")), gooduser = slurp(fido("NODEUSER.IDX"));
  const test::IdxFile f = test::readidx(goodidx);
  // The net records of 2:240 in the nodelist and in the pointlist.
  size_t nodenet = 0, pointnet = 0;
  // Net records are 12 bytes long: net at 0, zone at 2, a node count at 4 and the offset of the
  // node table at 8. Bit 0 of the byte at 7 marks a pointlist, so it separates the two records of
  // 2:240.
  for (size_t o = static_cast<size_t>(f.adrnetx); o + 12 <= goodidx.size(); o += 12) {
    if (test::rd16(goodidx, o) != 240 || test::rd16(goodidx, o + 2) != 2) continue;
    size_t& rec = goodidx[o + 7] & 1 ? pointnet : nodenet;
    if (rec == 0) rec = o;  // the first record of the net, which holds 2:240/5
  }
  ASSERT_NE(nodenet, 0u);
  ASSERT_NE(pointnet, 0u);
  // Two steps: the net record leads to its node table, and the first entry there holds, after two
  // bytes, the offset of the points of 2:240/5.
  const size_t pointtable = static_cast<size_t>(test::rd32(goodidx, static_cast<size_t>(test::rd32(goodidx, pointnet + 8)) + 2));
  struct Case {
    const char* what;
    bool atopen;  // found when the index is opened, else at the lookup
    const char* adr;
    std::function<void(std::string& idx, std::string& user)> damage;
  };
  // The header cases fail when the file is opened. Damage deeper down is met only on the way to an
  // address, so those rows ask for one whose lookup passes through the damaged record: the point
  // cases need 2:240/5.1, since 2:240/1 does not touch the point table.
  const Case cases[] = {
      {"foreign header", true, "2:240/1", [](std::string& d, std::string&) { d[0] = 'X'; }},
      {"empty file", true, "2:240/1", [](std::string& d, std::string&) { d.clear(); }},
      {"range table beyond the file", true, "2:240/1", [](std::string& d, std::string&) { put16(d, 8, 60000); }},
      {"ranges start beyond the file", true, "2:240/1",
       [](std::string& d, std::string&) { put32(d, 4, static_cast<uint32_t>(d.size() + 10)); }},
      {"net table beyond the file", true, "2:240/1",
       [](std::string& d, std::string&) { put32(d, 10, 0x7fffff00); }},
      {"a range of too many nets", false, "2:240/1",
       [&](std::string& d, std::string&) { put16(d, static_cast<size_t>(f.beradr) + 4, 5000); }},
      {"a net of too many nodes", false, "2:240/1", [&](std::string& d, std::string&) { put16(d, nodenet + 4, 40000); }},
      {"a node table beyond the file", false, "2:240/1",
       [&](std::string& d, std::string&) { put32(d, nodenet + 8, static_cast<uint32_t>(d.size() - 4)); }},
      {"a boss of too many points", false, "2:240/5.1",
       [&](std::string& d, std::string&) { put16(d, pointtable, 9000); }},
      {"a point table beyond the file", false, "2:240/5.1",
       [&](std::string& d, std::string&) { put16(d, pointtable, 690); }},
      {"foreign name index", true, "2:240/1", [](std::string&, std::string& u) { u[1] = 'Y'; }},
      {"name index shorter than its blocks", true, "2:240/1",
       [](std::string&, std::string& u) { put32(u, 8, 70000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closed before the files are overwritten, so that nothing read from the earlier index is used
    // for this case.
    closenodeindex();
    errors.clear();
    std::string idx = goodidx, user = gooduser;
    c.damage(idx, user);
    spit(fido("NODELIST.IDX"), idx);
    spit(fido("NODEUSER.IDX"), user);
    open();
    // Separates the two moments: rows with atopen have their report by now, the others must still
    // be quiet.
    EXPECT_EQ(!errors.empty(), c.atopen);
    nodeinfo ni;
    getnodeinfo(c.adr, ni, 1);
    // One report in both kinds of row: an index damaged at opening has been rebuilt already, and
    // the lookup after it adds none.
    EXPECT_EQ(errors, std::vector<int>{2101});
    EXPECT_TRUE(ni.found) << "looked up again in the rebuilt index";
    EXPECT_TRUE(nodelist->fopen);
    // Building from unchanged lists gives the same bytes, so comparing with the good copies shows
    // a full rebuild of both files, whichever was damaged.
    EXPECT_EQ(slurp(fido("NODELIST.IDX")), goodidx) << "built again";
    EXPECT_EQ(slurp(fido("NODEUSER.IDX")), gooduser);
  }
}

}  // namespace
}  // namespace dunrik
