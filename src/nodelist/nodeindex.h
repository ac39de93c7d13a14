// The node index "NODELIST.IDX": for every net of every configured list a
// table of its nodes with the offsets of their lines (nodelists) or of
// their point tables (pointlists), a sorted net table and a range table
// over it. The sysop-name index is built in the same pass. Both files are
// written whole through a temporary file and a rename; the lists are only
// read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dunrik {

class TNodeList;

// Fixed sizes of the index.
inline constexpr int kIdxHeader = 64;
inline constexpr int kMaxNetNodes = 3000;   // node entries per net record
inline constexpr int kMaxBossPoints = 700;  // points per boss node
inline constexpr int kMaxLists = 256;       // the list number is a byte
inline constexpr int kMaxNets = 65535;      // net records in one index
inline constexpr int kRangeNets = 200;      // a range holds at most 199
inline constexpr int kMaxLineLen = 255;     // list line length read

// What the build shows; every call is optional.
class NodeIndexProgress {
 public:
  virtual ~NodeIndexProgress() = default;
  virtual void list(const std::string& /*filename*/) {}
  virtual void net(uint16_t /*zone*/, uint16_t /*net*/) {}
  virtual void names(int64_t /*count*/) {}
  virtual void phase(int /*line*/) {}  // line 5, 6 or 7 of the box's texts
  virtual void percent(int /*p*/) {}
};

struct NodeIndexResult {
  bool ok = false;
  int64_t nets = 0, ranges = 0, names = 0;
};

// Builds the node index nodeidx and the name index useridx (Linux paths)
// from the lists of nl, found in the Fido directory.
NodeIndexResult buildnodeindex(const TNodeList& nl, const std::string& nodeidx, const std::string& useridx,
                               NodeIndexProgress* progress);

// The progress box of the build, open while the object lives.
std::unique_ptr<NodeIndexProgress> nodeindexbox();

// The whole build with its progress box: both index files in the Fido
// directory from the global nodelist. The index must be closed.
// False when an index could not be written (the old files stay).
bool makenodelistindex();

}  // namespace dunrik
