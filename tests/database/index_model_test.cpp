// Fifty thousand random inserts, deletes and key changes with many equal
// keys agree with a multiset of (key, record number) per index; the tree
// stays sound, and walks both ways give the sorted model. A damaged or
// stale index file is rebuilt on open and then equals one built fresh.
#include <random>
#include <set>

#include "ix_testutil.h"

namespace dunrik {

namespace {

using Entry = std::pair<std::string, int32_t>;

std::string be16(int v)
{
  return {static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
}

class IxModel : public IxTest {
 protected:
  void SetUp() override
  {
    IxTest::SetUp();
    // Index 1: key size 40, four keys a node (the most splits and
    // merges); index 2: a 2-byte integer, eighteen keys a node.
    exprs["M"] = {"NAME", "ZAHL"};
    p = create("M", {{"NAME", dbTypString, 40}, {"ZAHL", dbTypInt, 2}});
  }

  std::string randname() { return "K" + std::to_string(rnd(0, 40)); }
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  void write_fields(int32_t rec)
  {
    std::string name = randname();
    int zahl = rnd(0, 60);
    dbwritestr(db, "NAME", name);
    dbwriteint(db, "ZAHL", zahl);
    dbflush(db);
    model[0].insert({name, rec});
    model[1].insert({be16(zahl), rec});
    keys[rec] = {name, be16(zahl)};
  }

  void erase_model(int32_t rec)
  {
    model[0].erase({keys[rec].first, rec});
    model[1].erase({keys[rec].second, rec});
    keys.erase(rec);
  }

  void append_records(int n)
  {
    for (int i = 0; i < n; ++i) {
      dbappend(db);
      write_fields(dbrecno(db));
    }
  }

  int32_t any_live()
  {
    int32_t rec = 0;
    do rec = rnd(1, dbphysrecs(db));
    while (!keys.count(rec));
    return rec;
  }

  void check_all()
  {
    for (int nr = 1; nr <= 2; ++nr) {
      SCOPED_TRACE("index " + std::to_string(nr));
      ASSERT_EQ(db_ix_check(*db, nr), "");
      std::vector<Entry> want(model[nr - 1].begin(), model[nr - 1].end());
      ASSERT_EQ(db_ix_entries(*db, nr), want);
      std::vector<int32_t> recs;
      for (const Entry& e : want) recs.push_back(e.second);
      dbsetindex(db, static_cast<uint16_t>(nr));
      ASSERT_EQ(walk(db), recs);
      ASSERT_EQ(walkback(db), recs);
    }
  }

  std::string p;
  DB db = nullptr;
  std::mt19937 rng{9};
  std::multiset<Entry> model[2];
  std::map<int32_t, std::pair<std::string, std::string>> keys;
};

}  // namespace

TEST_F(IxModel, FiftyThousandOperationsAgreeWithTheModel)
{
  dbsetindexcache(100);
  db = open(p);
  for (int op = 1; op <= 50000; ++op) {
    int what = rnd(0, 99);
    if (keys.empty() || what < 50) {
      dbappend(db);
      write_fields(dbrecno(db));
    } else {
      int32_t rec = any_live();
      if (what < 88) {
        dbsetindex(db, static_cast<uint16_t>(rnd(0, 2)));
        dbgo(db, rec);
        dbdelete(db);
        erase_model(rec);
      } else {
        dbgo(db, rec);
        erase_model(rec);
        write_fields(rec);
      }
    }
    if (op % 1000 == 0) {
      SCOPED_TRACE("after " + std::to_string(op) + " operations");
      check_all();
      if (HasFatalFailure()) break;
    }
    if (op % 12500 == 0) {
      dbclose(db);
      db = open(p);
    }
  }
  dbclose(db);
  dbreleasecache();
}

TEST_F(IxModel, DeleteInKeyOrderLandsOnTheNextGreaterEntry)
{
  db = open(p);
  append_records(400);
  for (int i = 0; i < 300; ++i) {
    int32_t rec = any_live();
    Entry gone{keys[rec].first, rec};
    dbsetindex(db, 1);
    dbseek(db, 1, gone.first);
    while (!dbeof(db) && dbrecno(db) != rec) dbskip(db, 1);
    ASSERT_EQ(dbrecno(db), rec);
    dbdelete(db);
    auto next = model[0].upper_bound(gone);
    erase_model(rec);
    if (next == model[0].end()) {
      ASSERT_TRUE(dbeof(db));
    } else {
      ASSERT_FALSE(dbeof(db));
      ASSERT_EQ(dbrecno(db), next->second);
      // A skip goes on from the record reached, both ways.
      if (i % 3 == 0 && std::next(next) != model[0].end()) {
        dbskip(db, 1);
        ASSERT_EQ(dbrecno(db), std::next(next)->second);
        dbskip(db, -1);
        ASSERT_EQ(dbrecno(db), next->second);
      }
    }
  }
  check_all();
  // The rest from the top: each delete lands on the new first record, the
  // last one leaves the table at both ends.
  dbsetindex(db, 1);
  while (!model[0].empty()) {
    dbgotop(db);
    const Entry first = *model[0].begin();
    ASSERT_EQ(dbrecno(db), first.second);
    dbdelete(db);
    erase_model(first.second);
    if (model[0].empty()) {
      EXPECT_TRUE(dbeof(db));
      EXPECT_TRUE(dbbof(db));
    } else {
      ASSERT_FALSE(dbeof(db));
      ASSERT_EQ(dbrecno(db), model[0].begin()->second);
    }
  }
  check_all();
  dbclose(db);
}

TEST_F(IxModel, DamagedOrStaleIndexIsRebuiltAndEqualsAFreshOne)
{
  db = open(p);
  append_records(600);
  for (int i = 0; i < 200; ++i) {
    int32_t rec = any_live();
    dbgo(db, rec);
    erase_model(rec);
    dbdelete(db);
  }
  dbclose(db);
  const std::string ix = p + ".IX1";
  const std::string before = slurp(ix);

  auto fresh = [&] {
    std::filesystem::remove(ix);
    db = open(p);
    check_all();
    dbclose(db);
    return slurp(ix);
  };
  auto reopen_check = [&](const char* what) {
    SCOPED_TRACE(what);
    commands.clear();
    db = open(p);
    EXPECT_EQ(commands.front(), 1) << "not rebuilt";
    check_all();
    dbclose(db);
    std::string rebuilt = slurp(ix);
    EXPECT_EQ(rebuilt, fresh());
  };

  // A crash while the index was open for changes leaves its mark.
  {
    std::string s = before;
    s[18] = 1;
    std::ofstream(ix, std::ios::binary) << s;
    reopen_check("left open for changes");
  }
  // Cut short: the root or a free node lies behind the end.
  std::filesystem::resize_file(ix, fsize(ix) / 2);
  reopen_check("cut short");
  // A descriptor that does not fit the table.
  {
    std::string s = slurp(ix);
    s[32 + 17] = 39;
    std::ofstream(ix, std::ios::binary) << s;
    reopen_check("descriptor");
  }
  // The table was changed while opened without indexes.
  DB plain = nullptr;
  dbopen(plain, p, 0);
  dbappend(plain);
  dbwritestr(plain, "NAME", "K1");
  const int32_t rec = dbrecno(plain);
  dbclose(plain);
  model[0].insert({"K1", rec});
  model[1].insert({be16(0), rec});
  keys[rec] = {"K1", be16(0)};
  reopen_check("table changed without its index");

  // Damage met while the table is in use: an error now, a rebuild at the
  // next open.
  {
    std::string s = slurp(ix);
    const int32_t root = db_get32(reinterpret_cast<const uint8_t*>(s.data()) + 32 + 24);
    s[root] = 0x7f;
    std::ofstream(ix, std::ios::binary) << s;
  }
  EXPECT_THROW(dbopen(db, p, dbFlagIndexed), DbError);
  EXPECT_NE(console.find("fehlerhafte Indexdatei: " + ix), std::string::npos);
  ASSERT_NE(db, nullptr);
  dbclose(db);
  reopen_check("damaged node");
}

}  // namespace dunrik
