// Ten thousand random operations on a table agree with an in-memory model:
// records, positions, the last-in first-out free-slot chain and the
// contents of external fields; the .EB1 stays a gapless row of blocks.
#include <map>
#include <random>

#include "db_testutil.h"

namespace dunrik {

namespace {

// Applies the same random operations to a table and to a plain vector of rows, and compares the
// two as it goes. The vector is indexed by record number, a stack holds the deleted slots and a
// counter supplies the internal numbers; together they predict where an append, delete or skip
// must end. The loop stops at the first disagreement, since later comparisons would rest on it. At
// the end the live records are walked once more and the external file is read block by block.
struct Row {
  bool live = false;
  int32_t inr = 0;
  std::string name;
  int32_t zahl = 0;
  std::string text;
};

class Model : public DbTest {
 protected:
  std::vector<Row> slots{Row{}};  // slot 0 unused
  std::vector<int32_t> freestack;
  int32_t nextinr = 0;
  DB db = nullptr;
  // The fixed seed repeats the same run with the same standard library; the distributions may give
  // other values with another one. One draw more or less changes everything after it.
  std::mt19937 rng{20261214};

  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  int32_t recs() const { return static_cast<int32_t>(slots.size()) - 1; }
  std::vector<int32_t> live() const
  {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= recs(); ++i)
      if (slots[i].live) v.push_back(i);
    return v;
  }
  std::string randtext()
  {
    // One text in ten is long, and the bytes take any value including zero, so contents have to be
    // kept by length.
    int len = rnd(0, 9) == 0 ? rnd(1000, 5000) : rnd(0, 200);
    std::string s(static_cast<size_t>(len), '\0');
    for (char& c : s) c = static_cast<char>(rnd(0, 255));
    return s;
  }
  void fill(Row& r)
  {
    // Up to 12 characters go into a field of 8. The row keeps the whole name, and check_current
    // compares its first 8.
    r.name = std::string(static_cast<size_t>(rnd(0, 12)), static_cast<char>('a' + rnd(0, 25)));
    r.zahl = rnd(INT32_MIN, INT32_MAX);
    dbwritestr(db, "NAME", r.name);
    dbwriteint(db, "ZAHL", r.zahl);
    // One time in four the text is left alone. After an overwrite the old text must still be
    // there; after an append it must be empty, even in a slot whose former row had one.
    if (rnd(0, 3) != 0) {
      r.text = randtext();
      dbwritex(db, "TEXT", static_cast<uint32_t>(r.text.size()), r.text.data());
    }
  }
  void check_current()
  {
    ASSERT_FALSE(dbeof(db) || dbbof(db));
    const Row& r = slots[dbrecno(db)];
    ASSERT_TRUE(r.live);
    EXPECT_EQ(dbreadintn(db, 0), r.inr);
    EXPECT_EQ(dbreadstr(db, "NAME"), r.name.substr(0, 8));
    EXPECT_EQ(dbreadint(db, "ZAHL"), r.zahl);
    EXPECT_EQ(dbreadxbytes(db, "TEXT"), r.text);
  }
  // The next live slot after (dir 1) or before (dir -1) n, 0 / recs + 1 at the ends.
  int32_t step(int32_t n, int dir) const
  {
    // n moves before it is tested, so the starting slot may itself be deleted, as it is just after
    // a delete.
    do n += dir;
    while (n >= 1 && n <= recs() && !slots[n].live);
    return std::clamp(n, 0, recs() + 1);
  }
  void check_ebfile()
  {
    const int64_t size = db->ebfile.size();
    int64_t pos = 256;
    int32_t free_blocks = 0;
    while (pos < size) {
      uint8_t head = 0, tail = 0;
      ASSERT_EQ(db->ebfile.read(pos, &head, 1), 0);
      // The low seven bits of the first byte are the size class and the top bit marks a free
      // block. The class is checked before its size is used, and the last byte must repeat the
      // first.
      int c = head & 0x7f;
      ASSERT_LT(c, 52);
      ASSERT_LE(pos + dbds(c), size);
      ASSERT_EQ(db->ebfile.read(pos + dbds(c) - 1, &tail, 1), 0);
      ASSERT_EQ(head, tail) << pos;
      if (head & 0x80) ++free_blocks;
      pos += dbds(c);
    }
    ASSERT_EQ(pos, size);
    // The free blocks counted by class must add up to those the walk found marked as free.
    int32_t listed = 0;
    for (int c = 0; c < 52; ++c) {
      int32_t bs, n, total;
      dbgetfrag(db, static_cast<uint8_t>(c), bs, n, total);
      listed += n;
    }
    EXPECT_EQ(listed, free_blocks);
  }
};

}  // namespace

TEST_F(Model, RandomOperationsAgree)
{
  const std::string p = create("M", {{"NAME", dbTypString, 8}, {"ZAHL", dbTypInt, 4}, {"TEXT", dbTypExtern, 0}});
  dbopen(db, p, 0);
  for (int op = 0; op < 10000 && !HasFailure(); ++op) {
    int what = rnd(0, 99);
    std::vector<int32_t> lv = live();
    if (what < 30 || lv.empty()) {  // append
      // The slot freed last is used first: after deleting 3 and then 7, the next append gets 7 and
      // the one after it 3.
      int32_t want = freestack.empty() ? recs() + 1 : freestack.back();
      if (freestack.empty()) slots.emplace_back();
      else freestack.pop_back();
      dbappend(db);
      ASSERT_EQ(dbrecno(db), want);
      Row& r = slots[want];
      r = Row{true, ++nextinr, "", 0, ""};
      fill(r);
    } else if (what < 50) {  // delete
      int32_t n = lv[rnd(0, static_cast<int>(lv.size()) - 1)];
      dbgo(db, n);
      dbdelete(db);
      slots[n].live = false;
      freestack.push_back(n);
      int32_t next = step(n, 1);
      ASSERT_EQ(dbrecno(db), next);
      if (next <= recs()) check_current();
    } else if (what < 70) {  // write
      int32_t n = lv[rnd(0, static_cast<int>(lv.size()) - 1)];
      dbgo(db, n);
      fill(slots[n]);
      if (rnd(0, 4) == 0) {
        slots[n].text.clear();
        dbwritex(db, "TEXT", 0, nullptr);
      }
    } else if (what < 85) {  // read
      dbgo(db, lv[rnd(0, static_cast<int>(lv.size()) - 1)]);
      check_current();
    } else if (what < 97) {  // skip
      int32_t n = lv[rnd(0, static_cast<int>(lv.size()) - 1)];
      dbgo(db, n);
      int k = rnd(-3, 3);
      // The model stops once it has left the table. From the first live slot, k = -3 ends at 0
      // after one step, and dbrecno must agree.
      for (int i = 0; i < std::abs(k) && n >= 1 && n <= recs(); ++i) n = step(n, k > 0 ? 1 : -1);
      dbskip(db, k);
      ASSERT_EQ(dbrecno(db), n);
      if (n >= 1 && n <= recs()) check_current();
    } else {  // close and open again, with or without suspended header writes
      if (rnd(0, 1)) dbstophu(db);
      dbclose(db);
      dbopen(db, p, 0);
      if (rnd(0, 1)) dbflushclose(db);
    }
    // Deleted slots count in dbphysrecs but not in dbreccount. Both must also hold after the table
    // was closed and opened again.
    ASSERT_EQ(dbreccount(db), static_cast<int32_t>(live().size()));
    ASSERT_EQ(dbphysrecs(db), recs());
  }
  std::vector<int32_t> seen;
  for (dbgotop(db); !dbeof(db); dbnext(db)) {
    seen.push_back(dbrecno(db));
    check_current();
  }
  EXPECT_EQ(seen, live());
  check_ebfile();
  dbclose(db);
}

}  // namespace dunrik
