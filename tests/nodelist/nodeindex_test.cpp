// The node index and the name index built from lists of every format:
// byte for byte what the independent script computes from the formats'
// rules; the entries a lookup finds for the fixtures' addresses; line ends
// of every kind; the limits; the ranges; the progress box; large
// generated lists.
#include "nodelist/nodeindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "../app/appbox_fixture.h"
#include "base/debug.h"
#include "base/resource.h"
#include "nodeindex_fixture.h"
#include "nodelist/userindex.h"

namespace dunrik {
namespace {

using test::fs::path;
using test::IdxEntry;
using test::lineat;
using test::NodelistDir;
using test::slurp;
using test::spit;

// Converts CR LF line ends to LF or to CR.
std::string lineends(const std::string& s, const std::string& end)
{
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A CR counts as a line end here only with an LF right behind it; either character on its own
    // is copied as it is. With end "\n", the four characters a CR LF b become the three a LF b.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += end;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Each test gets a fresh directory and an empty list configuration from FidoDirScope. The helpers
// work on the global nodelist, so a test adds its lists first, builds, and then compares through
// oracle() or lookups().
class NodeIndex : public NodelistDir {
 protected:
  // The six fixture lists, one of each format and a regional list that
  // repeats a net of the main list.
  void fixtures()
  {
    // oracle() hands the same defaultzone to the script, so the build and the script start from
    // the same zone for the lists configured with zone 0.
    defaultzone = 2;
    const std::pair<const char*, TNodeListItem> lists[] = {
        {"NODELIST.045", [] { auto i = item("NODELIST.###", nlNodelist, 0); i.fnumber = 45; return i; }()},
        {"REGION24.LST", item("REGION24.LST", nlNodelist, 0)},
        {"POINTS2.LST", item("POINTS2.LST", nlPointHost, 2)},
        {"POINTS3.LST", item("POINTS3.LST", nlPointNode, 2, 240, 5)},
        {"POINTS4.LST", item("POINTS4.LST", nlPointNodes, 2)},
        {"BOSSPNT.LST", item("BOSSPNT.LST", nlPointBoss, 2)},
    };
    // The order of adding is not the list number stored in the index. Tests that need the number
    // take it from getfilename() after the build.
    for (const auto& [file, it] : lists) {
      copyfixture(file);
      nodelist->add(it);
    }
    // This list is configured but has no file. The build must still succeed, and the entry keeps
    // its position in the list numbering.
    nodelist->add(item("ABSENT.LST", nlNodelist));
  }
  // Turns every list into the given line ends.
  void relineall(const std::string& end)
  {
    for (long n = 0; n < nodelist->count(); ++n) {
      const path p = fido(nodelist->getfilename(n));
      // Without the exists() check spit() would create an empty ABSENT.LST. Reading and writing
      // the same path works because slurp() has returned the whole file before spit() opens it for
      // writing.
      if (test::fs::exists(p)) spit(p, lineends(slurp(p), end));
    }
  }
  // Runs the script over the configured lists into dir.
  void oracle(const path& dir)
  {
    test::fs::create_directories(dir);
    // The script's arguments are the output directory, the default zone, and then one argument per
    // list in the form format:zone:net:node:path. POINTS3.LST, for example, ends in :2:240:5: and
    // its path. The single quotes keep each argument one word for the shell.
    std::string cmd = std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/nodelist/nodeindex_oracle.py' '" + dir.string() +
                      "' " + std::to_string(defaultzone);
    for (long n = 0; n < nodelist->count(); ++n) {
      const TNodeListItem& it = nodelist->getitem(n);
      cmd += " '" + std::to_string(it.fformat) + ":" + std::to_string(it.fzone) + ":" + std::to_string(it.fnet) +
             ":" + std::to_string(it.fnode) + ":" + fido(nodelist->getfilename(n)).string() + "'";
    }
    // A failed ASSERT returns from this helper only. The calling test runs on, but the failure is
    // recorded and the command line is shown.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // Every entry with the line it leads to.
  std::map<std::tuple<int, int, int, int, int>, std::string> lookups()
  {
    std::map<std::tuple<int, int, int, int, int>, std::string> m;
    std::vector<std::string> lists;
    // The position in this vector has to equal the entry's fnr, so the absent list is pushed too,
    // as an empty string. The configuration must therefore be the one that the last build() used.
    for (long n = 0; n < nodelist->count(); ++n) lists.push_back(slurp(fido(nodelist->getfilename(n))));
    for (const IdxEntry& e : index().entries) {
      // the first of equal entries, as a lookup finds it
      m.emplace(std::make_tuple(e.fnr, e.zone, e.net, e.node, e.point), lineat(lists.at(e.fnr), e.offset));
    }
    return m;
  }
};

TEST_F(NodeIndex, BothFilesEqualTheScriptsForEveryLineEnd)
{
  fixtures();
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    relineall(end);
    const NodeIndexResult r = build();
    ASSERT_TRUE(r.ok);
    // The script runs after the build and gets the lists in the order the configuration has then,
    // the order that the list numbers refer to.
    oracle(root / "oracle");
    // The files are compared with == inside EXPECT_TRUE so that a difference does not print two
    // binary files. The message gives the code of the last character of the line end, so 10 stands
    // for CR LF as well as for LF.
    EXPECT_TRUE(slurp(fido("NODELIST.IDX")) == slurp(root / "oracle" / "NODELIST.IDX"))
        << "node index differs, line end " << static_cast<int>(end.back());
    EXPECT_TRUE(slurp(fido("NODEUSER.IDX")) == slurp(root / "oracle" / "NODEUSER.IDX"))
        << "name index differs, line end " << static_cast<int>(end.back());
  }
}

TEST_F(NodeIndex, LookupsFindTheirLinesWhateverTheLineEnds)
{
  fixtures();
  ASSERT_TRUE(build().ok);
  const auto crlf = lookups();
  // list number (by size: NODELIST.045 0, BOSSPNT 1, POINTS2 2, POINTS4 3,
  // REGION24 4, POINTS3 5), address, and the line found; "" for none.
  std::map<std::string, int> fnr;
  // The numbers are read after the build, and fnr.at() below throws if a case names a list that is
  // not configured.
  for (long n = 0; n < nodelist->count(); ++n) fnr[nodelist->getfilename(n)] = static_cast<int>(n);
  struct Case {
    const char* list;
    int zone, net, node, point;
    const char* line;
  };
  // The expected text is the start of the line, not the whole of it. Node 70000 is expected as
  // 65535, the largest value the 16-bit node field holds. In POINTS3.LST the address comes from
  // the configured boss 2:240/5, so a line "Zone,3,P_Three" is expected as point 3 of that node
  // and not as a zone.
  const Case cases[] = {
      {"NODELIST.045", 2, 2, 0, 0, "Zone,2,Europe_Zone"},
      {"NODELIST.045", 2, 24, 0, 0, "Region,24,"},
      {"NODELIST.045", 2, 240, 0, 0, "Host,240,"},
      {"NODELIST.045", 2, 240, 1, 0, ",1,Node_One"},
      {"NODELIST.045", 2, 240, 100, 0, "Hub,100,"},
      {"NODELIST.045", 2, 240, 5, 0, "Pvt,5,"},
      {"NODELIST.045", 2, 240, 7, 0, "hold,7,"},
      {"NODELIST.045", 2, 240, 2, 0, ",2,Short,Loc"},
      {"NODELIST.045", 2, 240, 3, 0, "Down,3,"},  // of two node 3 lines, the one the sort leaves first
      {"NODELIST.045", 2, 241, 9, 0, ",9,LLLL"},
      {"NODELIST.045", 2, 241, 10, 0, ",10,Last"},
      {"NODELIST.045", 2, 241, 65535, 0, ",70000,Big"},
      {"NODELIST.045", 3, 300, 1, 0, ",1,N1,Far"},
      {"NODELIST.045", 2, 240, 0, 1, ""},
      {"REGION24.LST", 2, 24, 0, 0, "Region,24,"},
      {"REGION24.LST", 2, 24, 4, 0, ",4,Reg_Node"},
      {"REGION24.LST", 2, 240, 11, 0, ",11,Second_List"},
      {"POINTS2.LST", 2, 2, 0, 1, ",1,ZP1"},
      {"POINTS2.LST", 2, 240, 5, 1, ",1,Point_1"},
      {"POINTS2.LST", 2, 240, 5, 2, ",2,Point_2"},
      {"POINTS2.LST", 2, 240, 7, 1, ""},
      {"POINTS2.LST", 2, 241, 9, 1, ",1,Point_9_1"},
      {"POINTS2.LST", 2, 241, 9, 3, ""},  // behind a host line that is no address
      {"POINTS2.LST", 2, 241, 5, 1, ""},
      {"POINTS2.LST", 2, 2, 0, 3, ""},
      {"POINTS2.LST", 2, 25, 0, 4, ",4,R25_4"},
      {"POINTS3.LST", 2, 240, 5, 1, ",1,P_One"},
      {"POINTS3.LST", 2, 240, 5, 2, "Point,2,P_Two"},
      {"POINTS3.LST", 2, 240, 5, 3, "Zone,3,P_Three"},
      {"POINTS4.LST", 2, 240, 0, 1, "Point,1,Host_Point"},
      {"POINTS4.LST", 2, 240, 5, 1, "Point,1,B5_1"},
      {"POINTS4.LST", 2, 240, 5, 3, "Point,3,B5_3"},
      {"POINTS4.LST", 2, 240, 9, 300, "Point,300,B9_300"},
      {"POINTS4.LST", 2, 240, 7, 1, ""},
      {"POINTS4.LST", 21, 21, 0, 1, "Point,1,Z21"},
      {"POINTS4.LST", 2, 0, 0, 9, ""},
      {"BOSSPNT.LST", 2, 240, 5, 1, ",1,Pt_1"},
      {"BOSSPNT.LST", 2, 240, 5, 2, "Pvt,2,"},
      {"BOSSPNT.LST", 2, 240, 5, 3, "Down,3,"},
      {"BOSSPNT.LST", 2, 240, 5, 4, "Hold,4,"},
      {"BOSSPNT.LST", 2, 240, 5, 5, ""},
      {"BOSSPNT.LST", 2, 240, 7, 1, ""},
      {"BOSSPNT.LST", 2, 241, 9, 1, "Point,1,Pt_9_1"},
      {"BOSSPNT.LST", 2, 241, 9, 2, ",2,Pt_9_2"},
      {"BOSSPNT.LST", 2, 240, 6, 1, ",1,Pt_6_1"},
      {"BOSSPNT.LST", 1, 105, 2, 1, ",1,Pt_1_105"},
      {"BOSSPNT.LST", 1, 105, 2, 2, ""},
      {"BOSSPNT.LST", 1, 105, 2, 3, ",3,Pt_105_3"},
      {"BOSSPNT.LST", 1, 105, 0, 1, ",1,Host_Pt"},
      {"BOSSPNT.LST", 1, 105, 0, 7, ""},
      {"BOSSPNT.LST", 1, 105, 2, 7, ""},
  };
  for (const Case& c : cases) {
    const auto key = std::make_tuple(fnr.at(c.list), c.zone, c.net, c.node, c.point);
    const auto it = crlf.find(key);
    const std::string where = std::string(c.list) + " " + std::to_string(c.zone) + ":" + std::to_string(c.net) + "/" +
                              std::to_string(c.node) + "." + std::to_string(c.point);
    // An empty text means that the address must not be in the index. The message may use
    // it->second because the streamed part is evaluated only when the check fails, and then the
    // iterator is valid.
    if (*c.line == '\0') {
      EXPECT_TRUE(it == crlf.end()) << where << " found " << it->second;
    } else {
      // This has to be an ASSERT, since the next check dereferences the iterator.
      ASSERT_TRUE(it != crlf.end()) << where;
      // rfind() with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(it->second.rfind(c.line, 0), 0u) << where << ": " << it->second;
    }
  }
  for (const std::string end : {"\n", "\r"}) {
    relineall(end);
    ASSERT_TRUE(build().ok);
    // The maps hold the text of the lines without their ends, not the offsets, so they can be
    // equal even though shorter line ends move every later line.
    EXPECT_TRUE(lookups() == crlf) << "line end " << static_cast<int>(end.back());
  }
  // Every list holding 2:240 gives a record of it, the boss list two.
  const test::IdxFile f = index();
  // A sort key has the zone in its high and the net in its low 16 bits, so 2:240 is 131072 + 240 =
  // 131312. Five lists give one record each and the boss list two, which makes seven.
  EXPECT_EQ(std::count(f.sortls.begin(), f.sortls.end(), (2 << 16) | 240), 7);
  // is_sorted() accepts equal neighbours, which the repeated records of one net need.
  EXPECT_TRUE(std::is_sorted(f.sortls.begin(), f.sortls.end()));
}

TEST_F(NodeIndex, LimitsAreClampsWithALogLine)
{
  // A net of 3001 nodes, a boss of 701 points and a line of 1000 characters.
  std::string nl = "Zone,2,Z,L,Zed_Zone,0,0\r\nHost,240,H,L,Hans_Host,0,0\r\n";
  // With the host line, net 240 offers more than 3000 entries. The 3001 nodes alone would already
  // pass the limit by one.
  for (int n = 1; n <= 3001; ++n) nl += "," + std::to_string(n) + ",S,L,Sys_Op,0,0\r\n";
  nl += ",3002," + std::string(1000, 'x') + "\r\nHost,241,H,L,Last_Host,0,0\r\n,1,S,L,Last_Node,0,0\r\n";
  spit(fido("BIG.LST"), nl);
  std::string pl = "Boss,2:240/5\r\n";
  for (int p = 1; p <= 701; ++p) pl += "," + std::to_string(p) + ",P,L,Pia_Point,0,0\r\n";
  spit(fido("BIGPNT.LST"), pl);
  nodelist->add(item("BIG.LST", nlNodelist, 2));
  nodelist->add(item("BIGPNT.LST", nlPointBoss, 2));
  ASSERT_TRUE(build().ok);
  const test::IdxFile f = index();
  std::map<std::pair<int, int>, int> perboss;
  // The second part of the key is the boss node for points and -1 for nodelist entries. Nodes are
  // thus counted per net and points per boss.
  for (const IdxEntry& e : f.entries) ++perboss[{e.net, e.pointlist ? e.node : -1}];
  EXPECT_EQ((perboss[{240, -1}]), 3000);
  EXPECT_EQ((perboss[{240, 5}]), 700);
  // Two entries are the host line itself, as node 0, and node 1. The host counts as an entry, and
  // so it also takes one of the 3000 places in net 240.
  EXPECT_EQ((perboss[{241, -1}]), 2);
  const std::string list = slurp(fido("BIG.LST"));
  // Node 1 of net 241 lies behind the overlong line. Its offset is right only if that line was
  // counted with its full length in the file and not with the length kept of it.
  for (const IdxEntry& e : f.entries)
    if (!e.pointlist && e.net == 241 && e.node == 1) {
      EXPECT_EQ(lineat(list, e.offset), ",1,S,L,Last_Node,0,0");
    }
  std::string log;
  for (const std::string& l : lastlogmessages()) log += l + "\n";
  EXPECT_NE(log.find("more than 3000 nodes"), std::string::npos) << log;
  EXPECT_NE(log.find("more than 700 points"), std::string::npos) << log;
  EXPECT_NE(log.find("longer than 255 characters"), std::string::npos) << log;
  // The names are kept all the same: a name search finds every line.
  const std::string u = slurp(fido("NODEUSER.IDX"));
  // The 32-bit value at offset 4 of the name index is the number of names: zone and host 240, 3001
  // nodes, host 241 and its node, and 701 points, 3706 in all. The overlong line has no sysop
  // field and adds none, and neither does the Boss line.
  EXPECT_EQ(test::rd32(u, 4), 2 + 3001 + 2 + 701);
}

TEST_F(NodeIndex, ListAndNetCountsAreClampsWithALogLine)
{
  // 257 lists: the list number is a byte, the last list is left out.
  for (int n = 0; n < 257; ++n) {
    const std::string name = "L" + std::to_string(n);
    // Every list holds one net of its own, so the number of net records equals the number of lists
    // that were indexed. List numbers 0 to 255 give the 256 expected below.
    spit(fido(name), "Host," + std::to_string(n + 1) + ",H,L,S_O,0,0\n");
    nodelist->add(item(name, nlNodelist, 2));
  }
  ASSERT_TRUE(build().ok);
  EXPECT_EQ(index().netrecs, 256);
  // 65536 nets in one list: one more than the index counts.
  nodelist->clearitems();
  std::string l;
  for (int zone = 1; zone <= 2; ++zone) {
    l += "Zone," + std::to_string(zone) + ",Z,L,S_O,0,0\n";
    // The Zone line already gives the net with the zone's own number, so that Host line is left
    // out. Zone 1 gets net 1 from its Zone line and 2 to 65535 from Host lines, which fills the
    // limit of 65535 before zone 2 begins.
    for (int net = 1; net <= (zone == 1 ? 65535 : 2); ++net)
      if (net != zone) l += "Host," + std::to_string(net) + ",H,L,S_O,0,0\n";
  }
  spit(fido("MANY"), l);
  nodelist->add(item("MANY", nlNodelist, 1));
  const NodeIndexResult r = build();
  ASSERT_TRUE(r.ok);
  const test::IdxFile f = index();
  EXPECT_EQ(f.netrecs, 65535);
  EXPECT_TRUE(std::is_sorted(f.sortls.begin(), f.sortls.end()));
  // The shift binds tighter than the |, so this is key 131071, net 65535 of zone 1. The first
  // possible key of zone 2 would be 131072.
  EXPECT_EQ(f.sortls.back(), 1 << 16 | 65535);  // the nets of zone 2 came too late
  // At most 199 records fit in a range, so 65535 records need 330 ranges: 329 full ones hold 65471
  // and the last one the remaining 64.
  EXPECT_GT(r.ranges, 300);
  // The messages of both builds are searched together; the one about 256 lists comes from the
  // first build.
  std::string log;
  for (const std::string& line : lastlogmessages()) log += line + "\n";
  EXPECT_NE(log.find("more than 256 lists"), std::string::npos) << log;
  EXPECT_NE(log.find("more than 65535 nets"), std::string::npos) << log;
  EXPECT_NE(log.find("lookups read the first 300"), std::string::npos) << log;
}

TEST_F(NodeIndex, RangesNeverSplitANetAndHoldAtMost199)
{
  struct Case {
    int nets, copies;  // distinct nets, lists holding each
    std::vector<int> anz;
  };
  // No nets at all still give one range, with a count of 0. Two lists of 150 nets give 300 records
  // in pairs: 99 whole pairs make 198, the next pair would reach 200, so the second range starts
  // with it and holds the other 51 pairs, 102 records.
  const Case cases[] = {
      {0, 1, {0}},
      {199, 1, {199}},
      {200, 1, {199, 1}},
      {398, 1, {199, 199}},
      {399, 1, {199, 199, 1}},
      {150, 2, {198, 102}},  // 200 records: the pair of the 100th net moves on whole
  };
  for (const Case& c : cases) {
    nodelist->clearitems();
    std::string l;
    for (int n = 1; n <= c.nets; ++n) l += "Host," + std::to_string(n) + ",H,L,S_O,0,0\r\n";
    // The copies are identical, so each net has one record per list, and these stand next to each
    // other in the sorted net table.
    for (int k = 0; k < c.copies; ++k) {
      spit(fido("L" + std::to_string(k)), l);
      nodelist->add(item("L" + std::to_string(k), nlNodelist, 2));
    }
    ASSERT_TRUE(build().ok);
    const test::IdxFile f = index();
    std::vector<int> anz;
    // A range's address counts bytes from the start of the net table, at 12 bytes a record. The
    // ranges must follow each other without a gap: with 200 nets the second one starts at 199 * 12
    // = 2388.
    int32_t adr = 0;
    for (const auto& r : f.ranges) {
      anz.push_back(r.anz);
      EXPECT_EQ(r.adr, adr);
      adr += 12 * r.anz;
      // The single range of an empty index has no first record, and sortls.at(0) would throw.
      if (r.anz > 0) {
        const size_t first = static_cast<size_t>(r.adr / 12);
        EXPECT_EQ(f.sortls.at(first), (2 << 16) | r.fromnet);
        EXPECT_EQ(r.fromzone, 2);
        // The record before a range must belong to another net. Otherwise a lookup that reads one
        // range would miss records of the net.
        if (first > 0) {
          EXPECT_NE(f.sortls[first - 1], f.sortls[first]) << "a net split between ranges";
        }
      }
    }
    EXPECT_EQ(anz, c.anz) << c.nets << " nets";
    EXPECT_EQ(f.netrecs, static_cast<int64_t>(c.nets) * c.copies);
  }
}

TEST_F(NodeIndex, TemporaryFilesOnlyInThePrivateDirectory)
{
  // Enough names for several chunks; what the build leaves anywhere is the
  // two index files.
  std::string l = "Host,240,H,L,Hans_Host,0,0\r\n";
  // The host makes it one name more than three full chunks. The names repeat every 97 nodes, so
  // equal names occur in different chunks. Names are kept beyond the limit of 3000 nodes per net,
  // so a large chunk size does not reduce them.
  for (int n = 1; n <= 3 * kUserChunk; ++n) l += "," + std::to_string(n) + ",S,L,Name_" + std::to_string(n % 97) + ",0,0\r\n";
  spit(fido("ONE.LST"), l);
  nodelist->add(item("ONE.LST", nlNodelist, 2));
  const path cwd = test::fs::current_path();
  // A file created under a relative name would now land in root, where the directory walk finds
  // it.
  test::fs::current_path(root);
  // The build calls phase() while it is still running, so each walk also catches files that are
  // deleted before build() returns. Paths are stored relative to root, and the set merges repeated
  // sightings.
  struct Seen : NodeIndexProgress {
    const path* root;
    std::set<std::string> tmp;
    void phase(int) override
    {
      for (const auto& e : test::fs::recursive_directory_iterator(*root)) tmp.insert(e.path().lexically_relative(*root).string());
    }
  } seen;
  seen.root = &root;
  const bool ok = build(&seen).ok;
  // The old directory is restored before the ASSERT, because an early return would leave the
  // process in a directory that the fixture deletes.
  test::fs::current_path(cwd);
  ASSERT_TRUE(ok);
  bool inprivate = false;
  for (const std::string& p : seen.tmp) {
    // Below tmp any name is accepted, but at least one must contain ".$$$". Everywhere else only
    // the two directories and the contents of FIDO may appear.
    if (p.rfind("tmp/", 0) == 0) inprivate = inprivate || p.find(".$$$") != std::string::npos;
    else EXPECT_TRUE(p == "FIDO" || p == "tmp" || p.rfind("FIDO/", 0) == 0) << p;
  }
  // Without this the test would also pass if no temporary file had been seen at all.
  EXPECT_TRUE(inprivate);
  EXPECT_TRUE(test::fs::is_empty(root / "tmp"));
  std::set<std::string> after;
  for (const auto& e : test::fs::directory_iterator(root / "FIDO")) after.insert(e.path().filename().string());
  EXPECT_EQ(after, (std::set<std::string>{"NODELIST.IDX", "NODEUSER.IDX", "ONE.LST"}));
}

TEST_F(NodeIndex, FailedWriteKeepsTheOldIndex)
{
  fixtures();
  ASSERT_TRUE(build().ok);
  const std::string old = slurp(fido("NODELIST.IDX"));
  // No temporary file for the names: the configured directory takes no
  // new file, not even from root.
  const std::string savedtemp = temppath;
  temppath = "/proc/";
  // An EXPECT lets the test run on to the line that restores temppath.
  EXPECT_FALSE(build().ok);
  temppath = savedtemp;
  EXPECT_EQ(slurp(fido("NODELIST.IDX")), old);
  std::set<std::string> left;
  for (const auto& e : test::fs::directory_iterator(root / "FIDO")) left.insert(e.path().filename().string());
  EXPECT_EQ(left.count("NODELIST.IDX"), 1u);
  // Eight files are the six fixture lists and the two index files. ABSENT.LST is configured but
  // must not come into being.
  EXPECT_EQ(left.size(), 8u) << "work files left behind";
}

// A generated nodelist and pointlist: every entry's line starts with its
// keyword and number. The sizes come from the environment (the script
// scripts/nodelist_big runs it at full size).
TEST_F(NodeIndex, GeneratedListsEveryEntryLeadsToItsLine)
{
  // An unset variable gives the default; text that is no number becomes 0 through atoi().
  auto env = [](const char* name, int def) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : def;
  };
  // The number of nets must be at least 1, since the boss loop computes b % nets.
  const int nodes = env("DUNRIK_NL_NODES", 4000), nets = env("DUNRIK_NL_NETS", 150),
            points = env("DUNRIK_NL_POINTS", 6000);
  std::string nl = ";generated\r\nZone,2,Z,L,Zed_Zone,0,0\r\n";
  std::string pl = ";generated points\n";
  // Maps each address to the start of its line. The comma after the number belongs to it, so that
  // "Host,10," cannot match "Host,102,".
  std::map<std::tuple<int, int, int, int>, std::string> want = {{{2, 2, 0, 0}, "Zone,2,"}};
  int made = 0, pmade = 0;
  for (int net = 1; net <= nets; ++net) {
    const std::string kw = net % 10 == 1 ? "Region" : "Host";
    want[{2, net + 100, 0, 0}] = kw + "," + std::to_string(net + 100) + ",";
    nl += kw + "," + std::to_string(net + 100) + ",Net,Town,Host_" + std::to_string(net) + ",0,0\r\n";
    // Spreads the nodes evenly and gives the remainder to the first nets. With 4000 nodes and 150
    // nets, 100 nets get 27 and 50 get 26, which is 4000 again.
    const int here = nodes / nets + (net <= nodes % nets ? 1 : 0);
    for (int n = 1; n <= here; ++n, ++made) {
      static const char* const kws[] = {"", "Hub", "Pvt", "Hold", "Down"};
      const std::string k = kws[n % 5];
      nl += k + "," + std::to_string(n) + ",Sys_" + std::to_string(made) + ",Town,First_Last" + std::to_string(made) +
            ",49-" + std::to_string(made) + ",9600,CM,XA\r\n";
      want[{2, net + 100, n, 0}] = k + "," + std::to_string(n) + ",";
    }
  }
  for (int b = 1; pmade < points; ++b) {
    // Each b gives a different boss. With 150 nets, b = 1 is 102/1, b = 149 is 250/1 and b = 150
    // goes on with 101/2.
    const int net = 101 + b % nets, node = 1 + b / nets;
    pl += "Boss,2:" + std::to_string(net) + "/" + std::to_string(node) + "\n";
    // A boss gets 1 to 40 points: 2 for b = 1, 40 for b = 39 and 1 for b = 40. The second
    // condition cuts the last boss off at the wanted total.
    for (int p = 1; p <= 1 + b % 40 && pmade < points; ++p, ++pmade) {
      static const char* const kws[] = {"", "Point", "Pvt", "Down", "Hold"};
      const std::string k = kws[p % 5];
      pl += k + "," + std::to_string(p) + ",Pnt,Town,Pia_Point" + std::to_string(pmade) + ",0,9600\n";
      want[{2, net, node, p}] = k + "," + std::to_string(p) + ",";
    }
  }
  spit(fido("NODELIST.123"), nl);
  spit(fido("POINTS.LST"), pl);
  TNodeListItem main = item("NODELIST.###", nlNodelist, 2);
  main.fnumber = 123;
  nodelist->add(main);
  nodelist->add(item("POINTS.LST", nlPointBoss, 2));
  const NodeIndexResult r = build();
  ASSERT_TRUE(r.ok);
  const test::IdxFile f = index();
  const std::string lists[2] = {slurp(fido(nodelist->getfilename(0))), slurp(fido(nodelist->getfilename(1)))};
  std::map<std::tuple<int, int, int, int>, std::string> got;
  // The key needs no list number, because nodes have point 0 and generated points start at 1, so
  // no address occurs in both lists.
  for (const IdxEntry& e : f.entries) got[{e.zone, e.net, e.node, e.point}] = lineat(lists[e.fnr], e.offset);
  // Equal sizes, together with every wanted address being found below, also prove that the index
  // has no address too many.
  ASSERT_EQ(got.size(), want.size());
  int bad = 0;
  for (const auto& [adr, start] : want) {
    const auto it = got.find(adr);
    if (it == got.end() || it->second.rfind(start, 0) != 0) {
      // Only the first four bad addresses are printed, but all are counted, so a large run does
      // not flood the output.
      if (++bad < 5) ADD_FAILURE() << std::get<1>(adr) << "/" << std::get<2>(adr) << "." << std::get<3>(adr);
    }
  }
  EXPECT_EQ(bad, 0);
  // One name per net, node and point, and one for the Zone line; Boss lines carry none. The
  // default sizes give 150 + 4000 + 6000 + 1 = 10151.
  EXPECT_EQ(r.names, nets + made + pmade + 1);
  EXPECT_LE(r.ranges, 300);
  // Many nets, several ranges and chunks of names: the script agrees.
  oracle(root / "oracle");
  EXPECT_TRUE(slurp(fido("NODELIST.IDX")) == slurp(root / "oracle" / "NODELIST.IDX"));
  EXPECT_TRUE(slurp(fido("NODEUSER.IDX")) == slurp(root / "oracle" / "NODEUSER.IDX"));
}

// crashmail's own index of the same list: crashgetnode finds, for a
// sample of nodes, the system and sysop of the line our index leads to.
TEST_F(NodeIndex, CrashgetnodeFindsTheLineOurIndexFinds)
{
  // The shell returns non-zero if either program is missing, and the test is then skipped instead
  // of failing.
  if (std::system("command -v crashlist >/dev/null && command -v crashgetnode >/dev/null") != 0)
    GTEST_SKIP() << "crashmail is not installed";
  // Returns what the command prints, or an empty string if it cannot be started, in which case the
  // searches below fail.
  auto output = [](const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  };
  // Fields count from 0 and the line needs at least k commas. In ",3,Sys_1_1,Town,First_Op101"
  // field 0 is empty, field 2 is Sys_1_1 and field 4 is First_Op101. The last field runs to the
  // end of the line.
  auto field = [](const std::string& line, int k) {
    size_t b = 0;
    for (int i = 0; i < k; ++i) b = line.find(',', b) + 1;
    return line.substr(b, line.find(',', b) - b);
  };
  std::string nl = ";crashmail\r\nZone,2,Zone_Two,Europe,Zed_Zone,0,0\r\n";
  for (int net = 1; net <= 30; ++net) {
    nl += (net % 7 == 1 ? "Region," : "Host,") + std::to_string(net * 10) + ",Net_" + std::to_string(net) +
          ",Town,Host_Op" + std::to_string(net) + ",49-1,9600,CM\r\n";
    for (int n = 1; n <= 20; ++n)
      nl += std::string(n % 4 == 0 ? "Hub" : "") + "," + std::to_string(n * 3) + ",Sys_" + std::to_string(net) + "_" +
            std::to_string(n) + ",Town,First_Op" + std::to_string(net * 100 + n) + ",49-2,9600,CM\r\n";
  }
  TNodeListItem it = item("NODELIST.###", nlNodelist, 2);
  it.fnumber = 1;
  nodelist->add(it);
  spit(fido("cmnodelist.prefs"), "NODELIST.001 2\n");
  for (const std::string end : {"\r\n", "\n"}) {
    spit(fido("NODELIST.001"), lineends(nl, end));
    ASSERT_TRUE(build().ok);
    // crashlist has to run again for each line end, since the list file has just been rewritten
    // and its lines have moved.
    ASSERT_EQ(std::system(("cd '" + fido("").string() + "' && crashlist . >/dev/null").c_str()), 0);
    const std::string list = slurp(fido("NODELIST.001"));
    int checked = 0, k = 0;
    for (const IdxEntry& e : index().entries) {
      // Every lookup starts a process, so only every 13th entry is checked. One zone, 30 net and
      // 600 node lines make 631 entries, of which 49 are taken.
      if (k++ % 13 != 0) continue;
      const std::string line = lineat(list, e.offset);
      const std::string adr = std::to_string(e.zone) + ":" + std::to_string(e.net) + "/" + std::to_string(e.node);
      const std::string peer = output("crashgetnode " + adr + " '" + fido("").string() + "' 2>&1");
      // The line feed in the searched text ends the name, so a longer name with the same beginning
      // does not match.
      EXPECT_NE(peer.find("Name: " + field(line, 2) + "\n"), std::string::npos) << adr << ": " << line << "\n" << peer;
      EXPECT_NE(peer.find("Sysop: " + field(line, 4) + "\n"), std::string::npos) << adr << ": " << line << "\n" << peer;
      ++checked;
    }
    EXPECT_GT(checked, 40);
  }
}

class NodeIndexBox : public test::AppBoxUi, public test::FidoDirScope {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    // The base's SetUp() resets the program's state after the FidoDirScope constructor has set the
    // paths, so they are set again here. This also empties the list configuration, so lists must
    // be added in the test itself.
    enter();
  }
};

TEST_F(NodeIndexBox, ShowsFileNetAndNamesThenItsSteps)
{
  {
    // The box lives as long as this variable. The inner block ends its life before the last check
    // looks for the title.
    const auto box = nodeindexbox();
    const int top = findrow(getres2(2101, 1));
    ASSERT_GT(top, 0);
    // Headings, values and later the step text all share this one row, so the positions found from
    // the headings hold for everything below.
    const int row = top + 2;
    const std::string heads = cells(1, row, 80);
    const size_t x = heads.find(getres2(2101, 2));  // column 3 of the box
    ASSERT_NE(x, std::string::npos) << heads;
    EXPECT_EQ(heads.substr(x + 22, getres2(2101, 3).size()), getres2(2101, 3)) << heads;
    EXPECT_EQ(heads.substr(x + 40, getres2(2101, 4).size()), getres2(2101, 4)) << heads;
    box->list("NODELIST.001");
    box->net(2, 240);
    box->names(1234);
    const std::string shown = cells(1, row, 80);
    EXPECT_EQ(shown.substr(x + 7, 12), "NODELIST.001") << shown;
    EXPECT_EQ(shown.substr(x + 28, 5), "2:240") << shown;
    // The number of names is right-aligned in six cells, hence the two blanks before 1234.
    EXPECT_EQ(shown.substr(x + 46, 6), "  1234") << shown;
    box->phase(7);
    box->percent(42);
    const std::string line7 = getres2(2101, 7);
    const std::string step = cells(1, row, 80);
    // The percentage takes the place of the last four characters of the step's text, so the text
    // is compared without them and " 42%" is expected there.
    EXPECT_EQ(step.substr(x, line7.size() - 4), line7.substr(0, line7.size() - 4)) << step;
    EXPECT_EQ(step.substr(x + line7.size() - 4, 4), " 42%") << step;
    // The step text must replace the row's earlier contents, not just overwrite part of them.
    EXPECT_EQ(step.find("NODELIST.001"), std::string::npos) << step;
  }
  EXPECT_EQ(findrow(getres2(2101, 1)), 0) << "the box is closed";
}

TEST_F(NodeIndexBox, MakeNodelistIndexWritesBothFiles)
{
  spit(fido("NODELIST.001"), "Zone,2,Z,L,Zed_Zone,0,0\r\nHost,240,H,L,Hans_Host,0,0\r\n,1,S,L,Sys_Op,0,0\r\n");
  TNodeListItem it = item("NODELIST.###", nlNodelist, 2);
  it.fnumber = 1;
  nodelist->add(it);
  ASSERT_TRUE(makenodelistindex());
  EXPECT_EQ(findrow(getres2(2101, 1)), 0);
  const test::IdxFile f = index();
  // The three lines give 2:2/0 for the zone, 2:240/0 for the host and 2:240/1 for the node. Each
  // has a sysop, so the name index counts three as well.
  EXPECT_EQ(f.entries.size(), 3u);
  EXPECT_EQ(test::rd32(slurp(fido("NODEUSER.IDX")), 4), 3);
}

}  // namespace
}  // namespace dunrik
