// External fields: size classes, block placement, splitting, merging and
// reading back; damaged .EB1 contents are refused.
#include "db_testutil.h"

namespace dunrik {

namespace {

class Extern : public DbTest {
 protected:
  void SetUp() override
  {
    DbTest::SetUp();
    p = create("X", {{"N", dbTypInt, 4}, {"TEXT", dbTypExtern, 0}});
    dbopen(db, p, 0);
  }
  void TearDown() override
  {
    if (db) dbclose(db);
    DbTest::TearDown();
  }
  // Appends a record whose content has n bytes; returns its block.
  int32_t add(int n, char fill = 'a')
  {
    dbappend(db);
    std::string s(static_cast<size_t>(n), fill);
    dbwritex(db, "TEXT", static_cast<uint32_t>(n), s.data());
    dbflush(db);
    return adr();
  }
  int32_t adr() const { return db_get32(&db->recbuf[db->feldlist->feld[2].fofs]); }
  void clear(int32_t recno)
  {
    dbgo(db, recno);
    dbwritex(db, "TEXT", 0, nullptr);
    dbflush(db);
  }
  uint8_t classbyte(int64_t pos) const
  {
    uint8_t b = 0;
    EXPECT_EQ(db->ebfile.read(pos, &b, 1), 0);
    return b;
  }
  int32_t frees(int c)
  {
    int32_t size, count, total;
    dbgetfrag(db, static_cast<uint8_t>(c), size, count, total);
    return count;
  }
  std::string p;
  DB db = nullptr;
};

}  // namespace

TEST_F(Extern, SizeClasses)
{
  EXPECT_EQ(dbds(0), 32);
  EXPECT_EQ(dbds(1), 48);
  EXPECT_EQ(dbds(10), 1024);
  EXPECT_EQ(dbds(50), 1073741824);
  EXPECT_EQ(dbds(51), 1610612736);
  EXPECT_EQ(classbyte(add(26)), 0);
  EXPECT_EQ(classbyte(add(27)), 1);
  EXPECT_EQ(fsize(p + ".EB1"), 256 + 32 + 48);
}

TEST_F(Extern, ReplacingAndEmptying)
{
  // Before the record is written a content of the same class stays in its
  // block; once the record is on disk, a new content goes to a new block
  // and the old one is freed when the record has been written.
  dbappend(db);
  std::string s(95, 'a');  // 101 bytes with head and trailer: class 4, as 100
  dbwritex(db, "TEXT", 95, s.data());
  int32_t a = adr();
  s.assign(100, 'b');
  dbwritex(db, "TEXT", 100, s.data());
  EXPECT_EQ(adr(), a);
  dbflush(db);
  s.assign(99, 'c');
  dbwritex(db, "TEXT", 99, s.data());
  int32_t b = adr();
  EXPECT_NE(b, a);
  EXPECT_EQ(classbyte(a), 4);
  dbflush(db);
  EXPECT_EQ(classbyte(a), 128 + 4);
  EXPECT_EQ(dbreadxbytes(db, "TEXT"), s);
  clear(1);
  EXPECT_EQ(dbxsize(db, "TEXT"), 0);
  EXPECT_EQ(dbreadxbytes(db, "TEXT"), "");
  // b merged with the free a before it into one class-6 block.
  EXPECT_EQ(frees(4), 0);
  EXPECT_EQ(frees(6), 1);
  EXPECT_EQ(classbyte(a), 128 + 6);
}

TEST_F(Extern, SplittingALargerFreeBlock)
{
  struct Case {
    int free_content;  // content whose block is freed first
    int want;          // content then stored
    int cls;           // its class
    int64_t at;        // where it lands
    std::vector<std::pair<int, int64_t>> heads;  // free blocks after
  };
  const Case cases[] = {
      {100, 10, 0, 256 + 96, {{2, 256}, {0, 256 + 64}}},   // class 4 gives 2, 0 and the last 32
      {300, 100, 4, 256 + 256, {{6, 256}}},                 // class 7 gives 6 and the last 128
      {80, 10, 0, 256 + 96, {{3, 256}}},                     // class 3 is not split for class 0
  };
  for (const auto& c : cases) {
    dbzap(db);
    add(c.free_content);
    clear(1);
    int32_t a = add(c.want, 'z');
    EXPECT_EQ(a, c.at);
    EXPECT_EQ(classbyte(a), c.cls);
    EXPECT_EQ(classbyte(a + dbds(c.cls) - 1), c.cls);
    for (auto [cls, pos] : c.heads) {
      EXPECT_EQ(db->ehd.freelist[cls], pos) << cls;
      EXPECT_EQ(classbyte(pos), 128 + cls);
      EXPECT_EQ(classbyte(pos + dbds(cls) - 1), 128 + cls);
    }
    EXPECT_EQ(dbreadxbytes(db, "TEXT"), std::string(static_cast<size_t>(c.want), 'z'));
  }
}

TEST_F(Extern, MergingWithOneNeighbour)
{
  // Two class-0 blocks behind a first one: freeing the second and then the
  // third gives one class-2 block at the second's place.
  add(10);
  add(10);
  add(10);
  add(10);
  clear(2);
  clear(3);
  EXPECT_EQ(db->ehd.freelist[0], 0);
  EXPECT_EQ(db->ehd.freelist[2], 256 + 32);
  EXPECT_EQ(classbyte(256 + 32), 128 + 2);

  // A class-2 block freed next to a free class-0 block gives class 3.
  dbzap(db);
  add(10);
  add(10);
  add(50);
  add(10);
  clear(2);
  clear(3);
  EXPECT_EQ(db->ehd.freelist[3], 256 + 32);
  EXPECT_EQ(frees(0) + frees(2), 0);

  // The block right behind the header never merges.
  dbzap(db);
  add(10);
  add(10);
  add(10);
  clear(2);
  clear(1);
  EXPECT_EQ(frees(0), 2);
  EXPECT_EQ(db->ehd.freelist[0], 256);
}

TEST_F(Extern, CountedStringsAndFiles)
{
  dbappend(db);
  dbwritexstr(db, "TEXT", 6, "abcde");
  EXPECT_EQ(dbreadxstr(db, "TEXT"), "abcde");
  int32_t size = 3;
  EXPECT_EQ(dbreadxstr(db, "TEXT", size), "ab");
  EXPECT_EQ(size, 2);

  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  { std::ofstream(path("in.bin"), std::ios::binary) << big; }
  dbwritexx(db, "TEXT", path("in.bin"));
  dbflush(db);
  dbreadxx(db, "TEXT", size, path("out.bin"), false);
  EXPECT_EQ(size, 300000);
  dbreadxx(db, "TEXT", size, path("out.bin"), true);
  EXPECT_EQ(slurp(path("out.bin")), big + big);
  std::string tail;
  dbreadxf(db, "TEXT", 299990, size, [&](std::string_view s) { tail += s; });
  EXPECT_EQ(size, 10);
  EXPECT_EQ(tail, big.substr(299990));
  size = 5;
  char buf[5];
  dbreadx(db, "TEXT", size, buf);
  EXPECT_EQ(std::string(buf, 5), big.substr(0, 5));
  EXPECT_THROW(dbwritexx(db, "TEXT", path("missing")), DbIoError);
}

TEST_F(Extern, DeletingARecordFreesItsBlocks)
{
  add(10);
  int32_t a = add(100);
  dbgo(db, 2);
  dbdelete(db);
  EXPECT_EQ(classbyte(a), 128 + 4);
  EXPECT_EQ(db_get32(&db->recbuf[1]), 0);  // free link of the slot
}

TEST_F(Extern, AReplacedBlockIsFreedOnlyOnceTheRecordIsWritten)
{
  int32_t a = add(10);
  dbgotop(db);
  std::string s(100, 'q');
  dbwritex(db, "TEXT", 100, s.data());
  int32_t b = adr();
  EXPECT_EQ(classbyte(a), 0);  // the file's record still points at it
  std::string s2(300, 'r');
  dbwritex(db, "TEXT", 300, s2.data());  // b was never on disk: freed at once
  EXPECT_EQ(classbyte(b), 128 + 4);
  dbflush(db);
  EXPECT_EQ(classbyte(a), 128 + 0);
  EXPECT_EQ(dbreadxbytes(db, "TEXT"), s2);
}

TEST_F(Extern, DamagedContentsAreRefused)
{
  int32_t a = add(20);
  add(20);
  struct Case {
    const char* what;
    int64_t pos;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"length past the block", a + 1, {27, 0, 0, 0}},
      {"negative length", a + 1, {0xff, 0xff, 0xff, 0xff}},
      {"not a used block", a, {128}},
      {"class past the file", a, {40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t old[4];
    ASSERT_EQ(db->ebfile.read(c.pos, old, c.bytes.size()), 0);
    db->ebfile.write(c.pos, c.bytes.data(), c.bytes.size());
    dbgo(db, 1);
    try {
      dbreadxbytes(db, "TEXT");
      ADD_FAILURE();
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), "DB Error: fehlerhafte EB:  " + p);
    }
    db->ebfile.write(c.pos, old, c.bytes.size());
  }
  // A pair that points behind the file.
  dbgo(db, 1);
  db_put32(&db->recbuf[db->feldlist->feld[2].fofs], 100000);
  EXPECT_THROW(dbreadxbytes(db, "TEXT"), DbError);
  EXPECT_THROW(dbwritex(db, "TEXT", 1u << 31, ""), DbError);
  db->clean = true;
}

TEST_F(Extern, StaleFreeListsAreDroppedNotFollowed)
{
  add(10);
  add(10);
  clear(1);
  // The header says the class-0 list starts at the live block 2.
  db->ehd.freelist[0] = 256 + 32;
  int32_t a = add(10, 'n');
  EXPECT_EQ(a, 256 + 64);  // at the end, not over block 2
  dbgo(db, 2);
  EXPECT_EQ(dbreadxbytes(db, "TEXT"), std::string(10, 'a'));
}

TEST_F(Extern, MissingOrBadExternalFileFailsTheOpen)
{
  dbclose(db);
  std::string eb = slurp(p + ".EB1");
  std::filesystem::remove(p + ".EB1");
  try {
    dbopen(db, p, 0);
    ADD_FAILURE();
  } catch (const DbIoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
  EXPECT_EQ(db, nullptr);
  eb[0] = 'X';
  { std::ofstream(p + ".EB1", std::ios::binary) << eb; }
  try {
    dbopen(db, p, 0);
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()), "DB Error: fehlerhafte EB:  " + p);
  }
  EXPECT_EQ(db, nullptr);
}

}  // namespace dunrik

namespace dunrik {

TEST_F(Extern, AStaleHeadInsideAMergedBlockIsNotTakenAndReopenMends)
{
  add(10);                  // 256
  add(10);                  // 288
  const int32_t c = add(10);  // 320
  clear(3);
  clear(2);  // merges with the free block behind it: class 2 at 288
  EXPECT_EQ(classbyte(288), 128 + 2);
  // As after a crash before the header write: the class-0 list still
  // starts at 320, whose head bytes look free but lie inside block 288.
  db->ehd.freelist[0] = c;
  const int32_t a = add(10, 'n');
  // The class-2 block is split: 288 free, 320 handed out once.
  EXPECT_EQ(a, 320);
  EXPECT_EQ(classbyte(288), 128 + 0);
  EXPECT_EQ(classbyte(320), 0);
  dbclose(db);
  dbopen(db, p, 0);
  EXPECT_EQ(db_check(*db), "");
  dbgo(db, 1);
  EXPECT_EQ(dbreadxbytes(db, "TEXT"), std::string(10, 'a'));
}

}  // namespace dunrik
