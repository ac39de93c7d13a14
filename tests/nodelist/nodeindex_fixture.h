// A Fido directory and a private temporary directory of the test's own,
// the nodelist configuration built in the test, and a reader of the node
// index that lists every entry with the line offset it leads to.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/upcalls.h"
#include "base/settings.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"

namespace dunrik::test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p)
{
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spit(const fs::path& p, const std::string& data)
{
  std::ofstream f(p, std::ios::binary);
  f << data;
}

// Every entry of a node index: a node of a nodelist net (point 0), or a
// point of a pointlist boss.
struct IdxEntry {
  uint16_t zone, net, node, point;
  uint8_t fnr;
  bool pointlist;
  int32_t offset;  // of the line in the list file
  bool operator==(const IdxEntry&) const = default;
};

struct IdxFile {
  int32_t beradr = 0, adrnetx = 0;
  uint16_t bernum = 0;
  struct Range {
    uint16_t fromnet, fromzone, anz;
    int32_t adr;
  };
  std::vector<Range> ranges;
  std::vector<IdxEntry> entries;
  int64_t netrecs = 0;
  std::vector<int32_t> sortls;  // the net table's keys, in file order
};

inline uint16_t rd16(const std::string& d, size_t o)
{
  return static_cast<uint16_t>(static_cast<unsigned char>(d.at(o)) | (static_cast<unsigned char>(d.at(o + 1)) << 8));
}
inline int32_t rd32(const std::string& d, size_t o)
{
  return static_cast<int32_t>(rd16(d, o) | (static_cast<uint32_t>(rd16(d, o + 2)) << 16));
}

inline IdxFile readidx(const std::string& d)
{
  IdxFile f;
  EXPECT_EQ(d.substr(0, 4), std::string("IDX\x1a"));
  f.beradr = rd32(d, 4), f.bernum = rd16(d, 8), f.adrnetx = rd32(d, 10);
  EXPECT_EQ(f.adrnetx, f.beradr + 10 * f.bernum);
  EXPECT_EQ(d.substr(14, 50), std::string(50, '\0'));
  for (int i = 0; i < f.bernum; ++i) {
    const size_t o = static_cast<size_t>(f.beradr) + 10 * i;
    f.ranges.push_back({rd16(d, o), rd16(d, o + 2), rd16(d, o + 4), rd32(d, o + 6)});
  }
  for (size_t o = static_cast<size_t>(f.adrnetx); o + 12 <= d.size(); o += 12) {
    ++f.netrecs;
    const uint16_t net = rd16(d, o), zone = rd16(d, o + 2), anz = rd16(d, o + 4);
    const uint8_t fnr = static_cast<uint8_t>(d[o + 6]);
    const bool pl = (d[o + 7] & 1) != 0;
    const int32_t adr = rd32(d, o + 8);
    f.sortls.push_back(rd32(d, o));
    for (int k = 0; k < anz; ++k) {
      const size_t e = static_cast<size_t>(adr) + 6 * k;
      const uint16_t node = rd16(d, e);
      const int32_t a = rd32(d, e + 2);
      if (!pl) {
        f.entries.push_back({zone, net, node, 0, fnr, false, a});
        continue;
      }
      const uint16_t n = rd16(d, static_cast<size_t>(a));
      for (int p = 0; p < n; ++p) {
        const size_t q = static_cast<size_t>(a) + 2 + 6 * p;
        f.entries.push_back({zone, net, node, rd16(d, q), fnr, true, rd32(d, q + 2)});
      }
    }
  }
  return f;
}

// The line of a list file that starts at offset (without its line end).
inline std::string lineat(const std::string& list, int32_t offset)
{
  const size_t o = static_cast<size_t>(offset);
  if (o >= list.size()) return "<beyond the end>";
  return list.substr(o, list.find_first_of("\r\n", o) - o);
}

// The Fido directory and the temporary directory below a directory of
// the test's, and an empty list configuration, for the life of the object.
class FidoDirScope {
 public:
  FidoDirScope()
  {
    char tmpl[] = "/tmp/dunrik-nodelist-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
    root = tmpl;
    fs::create_directories(root / "FIDO");
    fs::create_directories(root / "tmp");
    savedfido = fidopath;
    enter();
  }
  // Points the program at the directories again (after a fixture's reset
  // of everything).
  void enter() const
  {
    fidopath = (root / "FIDO").string() + "/";
    temppath = (root / "tmp").string() + "/";
    resetnodelistcfg();
    nodelist = std::make_unique<TNodeList>();
  }
  ~FidoDirScope()
  {
    resetnodelistcfg();
    temppath.clear();
    fidopath = savedfido;
    fs::remove_all(root);
  }
  FidoDirScope(const FidoDirScope&) = delete;
  FidoDirScope& operator=(const FidoDirScope&) = delete;

  fs::path fido(const std::string& name) const { return root / "FIDO" / name; }
  void copyfixture(const std::string& name, const std::string& as = "") const
  {
    fs::copy_file(fs::path(DUNRIK_TEST_DATA) / "nodelist" / name, fido(as.empty() ? name : as),
                  fs::copy_options::overwrite_existing);
  }
  static TNodeListItem item(const std::string& file, uint8_t format, uint16_t zone = 0, uint16_t net = 0,
                            uint16_t node = 0)
  {
    TNodeListItem it;
    it.flistfile = file, it.fformat = format, it.fzone = zone, it.fnet = net, it.fnode = node;
    return it;
  }
  NodeIndexResult build(NodeIndexProgress* progress = nullptr) const
  {
    return buildnodeindex(*nodelist, fido("NODELIST.IDX").string(), fido("NODEUSER.IDX").string(), progress);
  }
  IdxFile index() const { return readidx(slurp(fido("NODELIST.IDX"))); }
  // The main nodelist issue 45 and the boss pointlist configured and
  // indexed (zone 2); the caller opens the index.
  void nodeandbosslists() const
  {
    defaultzone = 2;
    copyfixture("NODELIST.045");
    copyfixture("BOSSPNT.LST");
    TNodeListItem nl = item("NODELIST.###", nlNodelist, 0);
    nl.fnumber = 45;
    nodelist->add(nl);
    nodelist->add(item("BOSSPNT.LST", nlPointBoss, 2));
    ASSERT_TRUE(build().ok);
  }

  fs::path root;
  std::string savedfido;
};

// Packs the files names of directory src into archive with Debian's zip
// or arj (tool "zip" or "arj"), in the order given.
inline void pack(const std::string& tool, const std::string& archive, const std::string& src,
                 const std::vector<std::string>& names)
{
  std::string cmd = "cd '" + src + "' && " +
                    (tool == "zip" ? "zip -q -X '" + archive + "'" : "arj a -y -i '" + archive + "'");
  for (const std::string& n : names) cmd += " " + n;
  cmd += " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class NodelistDir : public ::testing::Test, public FidoDirScope {};

}  // namespace dunrik::test
