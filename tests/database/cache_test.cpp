// The node cache: slot choice on read misses and writes, hits, forgetting
// a closed table, switching off and on.
#include "ix_testutil.h"

namespace dunrik {

namespace {

class CacheTest : public IxTest {
 protected:
  // A handle with an open file of four 100-byte "nodes" A, B, C, D.
  void open_file(dbrec& d, const std::string& name)
  {
    std::string f = path(name);
    std::ofstream(f, std::ios::binary) << std::string(100, 'A') + std::string(100, 'B') + std::string(100, 'C') +
                                               std::string(100, 'D');
    ASSERT_EQ(d.ixfile.open(f), 0);
  }

  char read(dbrec& d, int32_t pos)
  {
    uint8_t b[100] = {};
    EXPECT_EQ(db_cache_read(d, 100, pos, b), 0);
    return static_cast<char>(b[0]);
  }

  // The node position of each slot, -1 for an unused one.
  static std::vector<int32_t> slots()
  {
    std::vector<int32_t> v;
    for (const DbCacheSlot& s : db_cache_slots()) v.push_back(s.used ? s.ofs : -1);
    return v;
  }
};

}  // namespace

TEST_F(CacheTest, ReadsFillFromTheTopAndReplaceTheLeastRecentlyRead)
{
  dbrec d;
  open_file(d, "N");
  dbsetindexcache(3);
  for (int32_t pos : {0, 100, 200, 0, 300}) read(d, pos);
  EXPECT_EQ(slots(), (std::vector<int32_t>{200, 300, 0}));

  // A hit comes from memory even when the file changed behind the cache.
  uint8_t z[100] = {'Z'};
  d.ixfile.write(200, z, 1);
  EXPECT_EQ(read(d, 200), 'C');

  // Size 0: every read goes to the file, nothing is kept.
  dbsetindexcache(0);
  EXPECT_EQ(read(d, 200), 'Z');
  EXPECT_TRUE(db_cache_slots().empty());
}

TEST_F(CacheTest, WritesUpdateWithoutMakingYounger)
{
  dbrec d;
  open_file(d, "N");
  dbsetindexcache(2);
  read(d, 0);
  read(d, 100);
  uint8_t w[100];
  std::fill(std::begin(w), std::end(w), 'W');
  db_cache_write(d, 100, 0, w);  // a hit: the image changes, its age not
  EXPECT_EQ(read(d, 0), 'W');
  std::fill(std::begin(w), std::end(w), 'X');
  db_cache_write(d, 100, 0, w);
  // A write miss takes the oldest slot: node 100 (read before node 0's
  // last read), not node 0.
  db_cache_write(d, 100, 300, w);
  EXPECT_EQ(slots(), (std::vector<int32_t>{300, 0}));
  EXPECT_EQ(read(d, 0), 'X');
  // With unused slots a write miss takes the last unused one.
  dbsetindexcache(3);
  db_cache_write(d, 100, 200, w);
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, 200}));
}

TEST_F(CacheTest, ClosingForgetsOnlyThatTableAndDisableEmpties)
{
  dbrec a, b;
  open_file(a, "A");
  open_file(b, "B");
  dbsetindexcache(4);
  read(a, 0);
  read(b, 0);
  read(a, 100);
  db_cache_forget(a);
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, 0, -1}));
  EXPECT_EQ(db_cache_slots()[2].dbp, &b);
  dbdisableindexcache();
  EXPECT_TRUE(db_cache_slots().empty());
  dbenableindexcache();
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, -1, -1}));
}

TEST_F(CacheTest, TablesWorkThroughTheCache)
{
  // Two tables share the cache; closing one leaves the other's nodes, and
  // a reopened table reads its nodes from the file again.
  exprs["P"] = exprs["Q"] = {"NAME"};
  std::string p = create("P", {{"NAME", dbTypString, 10}});
  std::string q = create("Q", {{"NAME", dbTypString, 10}});
  dbsetindexcache(100);
  DB dp = open(p), dq = open(q);
  for (const char* s : {"c", "a", "b"}) {
    add(dp, s);
    add(dq, s);
  }
  EXPECT_EQ(walk(dp), (std::vector<int32_t>{2, 3, 1}));
  const DB qaddr = dq;
  dbclose(dp);
  for (const DbCacheSlot& s : db_cache_slots()) {
    if (s.used) {
      EXPECT_EQ(s.dbp, qaddr);
    }
  }
  EXPECT_EQ(walk(dq), (std::vector<int32_t>{2, 3, 1}));
  dbclose(dq);
  for (const DbCacheSlot& s : db_cache_slots()) EXPECT_FALSE(s.used);
  dp = open(p);
  EXPECT_EQ(walk(dp), (std::vector<int32_t>{2, 3, 1}));
  dbclose(dp);
}

}  // namespace dunrik
