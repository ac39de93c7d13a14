// Table creation and the reworks of whole table files.
#include <sys/stat.h>

#include "db_testutil.h"
#include "platform/fileenv.h"

namespace dunrik {

namespace {

// Exercises the operations that rewrite whole table files: creating a table, adding or removing a
// field, emptying it, discarding the external file and packing. make leaves a closed table at p, a
// test applies a rework to it, and header, rows and the raw file sizes show what is on disk
// afterwards. The recorded callback commands show which slots were gone through, so make clears
// them last. What becomes of an existing index file differs between the reworks.
class Rework : public DbTest {
 protected:
  // A table of n records (NAME, ZAHL = record number) and the given slots
  // deleted; closed again.
  void make(int n, std::vector<int> deleted = {}, bool with_text = false)
  {
    std::vector<std::tuple<std::string, uint8_t, uint16_t>> fields = {{"NAME", dbTypString, 10},
                                                                       {"ZAHL", dbTypInt, 4}};
    if (with_text) fields.emplace_back("TEXT", dbTypExtern, 0);
    p = create("R", fields);
    DB db = nullptr;
    dbopen(db, p, 0);
    for (int i = 1; i <= n; ++i) {
      dbappend(db);
      dbwritestr(db, "NAME", "n" + std::to_string(i));
      dbwriteint(db, "ZAHL", i);
      // The size passed is the length of the text plus one.
      if (with_text) dbwritexstr(db, "TEXT", 4, "abc");
    }
    for (int d : deleted) {
      dbgo(db, d);
      dbdelete(db);
    }
    dbclose(db);
    commands.clear();
  }
  // (INT_NR, ZAHL) of every record in physical order.
  std::vector<std::pair<int32_t, int32_t>> rows(const std::string& field = "ZAHL")
  {
    DB db = nullptr;
    dbopen(db, p, 0);
    std::vector<std::pair<int32_t, int32_t>> v;
    for (dbgotop(db); !dbeof(db); dbnext(db)) v.emplace_back(dbreadintn(db, 0), dbreadint(db, field));
    dbclose(db);
    return v;
  }
  DbHeader header()
  {
    std::string f = slurp(p + ".DB1");
    // The file's bytes have to stay in a named string, because the decoder reads them through a
    // pointer.
    return db_decode_header(reinterpret_cast<const uint8_t*>(f.data()));
  }
  std::string p;
};

}  // namespace

TEST_F(Rework, Create)
{
  std::ofstream(path("C.IX1")) << "old index";
  dbFLP fl;
  dballocatefl(fl, 2);
  fl->feld[1] = {"Betreff", dbTypString, 30, 0, 0, 0, false};
  fl->feld[2] = {"Groesse", dbTypInt, 4, 9, 0, 0, false};
  dbcreate(path("C"), *fl);
  // dbcreate fills in the stored size in the caller's list: 30 characters and a length byte.
  EXPECT_EQ(fl->feld[1].fsize, 31);
  DbHeader h = db_decode_header(reinterpret_cast<const uint8_t*>(slurp(path("C.DB1")).data()));
  // 5 bytes that every record has, 31 for Betreff and 4 for Groesse; the 9 given with Groesse does
  // not enter into it.
  EXPECT_EQ(h.recsize, 40);
  // 64 bytes and 32 for each field, with INT_NR counted as one: 64 + 3 * 32 = 160.
  EXPECT_EQ(h.hdsize, 160);
  EXPECT_EQ(fsize(path("C.DB1")), 160);
  EXPECT_FALSE(exists(path("C.EB1")));
  // An index file left from an earlier table of that name would not match the new one, so creating
  // removes it.
  EXPECT_FALSE(exists(path("C.IX1")));

  create("E", {{"TEXT", dbTypExtern, 0}});
  EXPECT_EQ(fsize(path("E.EB1")), 256);
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  EXPECT_EQ(slurp(path("E.EB1")).substr(0, 6), std::string("EB1\x1a\x00\x01", 6));

  dbFLP bad;
  dballocatefl(bad, 1);
  bad->feld[1] = {"X", 9, 1, 0, 0, 0, false};
  try {
    dbcreate(path("B"), *bad);
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "DB Error: ung\x81ltiger Feldtyp: 9");
  }
  EXPECT_FALSE(exists(path("B.DB1")));
}

TEST_F(Rework, AppendField)
{
  make(3, {2});
  std::ofstream(p + ".IX1") << "index";
  dbappendfield(p, {"neu", dbTypInt, 4, 0, 0, 0, false});
  DbHeader h = header();
  EXPECT_EQ(h.recs, 3);
  EXPECT_EQ(h.firstfree, 2);
  EXPECT_EQ(h.felder, 3);
  EXPECT_EQ(h.recsize, 5 + 11 + 4 + 4);
  EXPECT_EQ(rows("NEU"), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {3, 0}}));
  EXPECT_EQ(rows(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}}));
  // Slots and old field contents stay as they were, so the index file is kept. Removing a field or
  // packing deletes it.
  EXPECT_TRUE(exists(p + ".IX1"));
  // One 8 for each of the three slots, the deleted one included, since its place in the free chain
  // has to be carried over.
  EXPECT_EQ(commands, (std::vector<int>{7, 8, 8, 8, 6}));
  DB db = nullptr;
  dbopen(db, p, 0);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 2);  // the free-slot chain survived
  dbclose(db);

  make(0);
  int64_t before = fsize(p + ".DB1");
  dbappendfield(p, {"S", dbTypString, 7, 0, 0, 0, false});
  // An empty table grows by one field entry in its header and nothing else.
  EXPECT_EQ(fsize(p + ".DB1"), before + 32);
  EXPECT_EQ(header().recsize, 5 + 11 + 4 + 8);
}

TEST_F(Rework, DeleteField)
{
  make(3, {2});
  std::ofstream(p + ".IX1") << "index";
  dbdeletefield(p, "name");
  EXPECT_EQ(header().felder, 1);
  EXPECT_EQ(header().recsize, 9);
  EXPECT_EQ(rows(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}}));
  // A key expression might name the field that has gone, so the index has to be built anew.
  EXPECT_FALSE(exists(p + ".IX1"));
  EXPECT_EQ(commands, (std::vector<int>{7, 8, 8, 8, 6}));
  // INT_NR is refused with the same message as a name that does not exist.
  for (const char* name : {"nope", "INT_NR"}) {
    try {
      dbdeletefield(p, name);
      ADD_FAILURE();
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("DB Error: Ung\x81ltiger Feldname:  ") + name);
    }
  }
}

TEST_F(Rework, Zap)
{
  make(100, {}, true);
  DB db = nullptr;
  dbopen(db, p, 0);
  dbzap(db);
  EXPECT_TRUE(dbeof(db));
  EXPECT_EQ(fsize(p + ".DB1"), 64 + 32 * 4);
  EXPECT_EQ(fsize(p + ".EB1"), 256);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 1);
  // Emptying starts the internal numbers again at 1, whereas packing carries them on.
  EXPECT_EQ(dbreadintn(db, 0), 1);
  dbwritexstr(db, "TEXT", 3, "xy");
  EXPECT_EQ(dbreadxstr(db, "TEXT"), "xy");
  dbclose(db);
}

TEST_F(Rework, KillExternalFile)
{
  make(3, {2}, true);
  // The rework must manage without the old external file and put an empty one of 256 bytes in its
  // place.
  std::filesystem::remove(p + ".EB1");
  dbkillxbase(p);
  EXPECT_EQ(fsize(p + ".EB1"), 256);
  // Here the deleted slot is passed over: two 8s for three slots.
  EXPECT_EQ(commands, (std::vector<int>{11, 8, 8, 6}));
  DB db = nullptr;
  dbopen(db, p, 0);
  for (dbgotop(db); !dbeof(db); dbnext(db)) EXPECT_EQ(dbxsize(db, "TEXT"), 0);
  dbclose(db);
}

TEST_F(Rework, Pack)
{
  make(5, {2, 4});
  std::ofstream(p + ".IX1") << "index";
  EXPECT_TRUE(dbpack(p));
  DbHeader h = header();
  EXPECT_EQ(h.recs, 3);
  EXPECT_EQ(h.reccount, 3);
  EXPECT_EQ(h.firstfree, 0);
  // The highest number given out is kept although two records are gone, so a later append cannot
  // repeat one. The records move up to slots 1 to 3 but keep 1, 3 and 5 as internal numbers.
  EXPECT_EQ(h.nextinr, 5);
  EXPECT_EQ(fsize(p + ".DB1"), h.hdsize + 3 * h.recsize);
  EXPECT_EQ(rows(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}, {5, 5}}));
  EXPECT_FALSE(exists(p + ".IX1"));
  EXPECT_FALSE(exists(path("pack.$$$")));
  EXPECT_EQ(commands, (std::vector<int>{9, 10, 10, 10, 6}));
  // A table that does not exist counts as success.
  EXPECT_TRUE(dbpack(path("NONE")));
}

TEST_F(Rework, PackOfATableLeftOpenKeepsEveryRecord)
{
  make(10, {}, true);
  DB db = nullptr;
  dbopen(db, p, 0);
  for (int i = 11; i <= 15; ++i) {
    dbappend(db);
    dbwriteint(db, "ZAHL", i);
    dbwritexstr(db, "TEXT", 4, "new");
  }
  dbflush(db);
  // The program is killed here: the header on disk lags behind the 15
  // slots (it was last written as the appends began).
  const std::string image = slurp(p + ".DB1"), ximage = slurp(p + ".EB1");
  // The close brings the files up to date, so the saved images can be put back only after it. The
  // braces below close each stream before the files are read again.
  dbclose(db);
  { std::ofstream(p + ".DB1", std::ios::binary) << image; }
  { std::ofstream(p + ".EB1", std::ios::binary) << ximage; }
  // Makes sure the header really lags; otherwise the pack would not have to find the further slots
  // by itself.
  ASSERT_LT(header().recs, 15);
  EXPECT_TRUE(dbpack(p));
  const auto v = rows();
  ASSERT_EQ(v.size(), 15u);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(v[i - 1].second, i);
  dbopen(db, p, 0);
  dbgo(db, 15);
  EXPECT_EQ(dbreadxstr(db, "TEXT"), "new");
  EXPECT_EQ(db_check(*db), "");
  dbclose(db);
}

TEST_F(Rework, FailedPackKeepsTheTable)
{
  make(5, {2, 4});
  std::ofstream(p + ".IX1") << "index";
  const std::string before = slurp(p + ".DB1");
  // The file system's answer on free space is the test's.
  struct FreeSpace : FileEnv {
    // The table has 160 bytes of header and 5 * 20 of records, yet 10000 free bytes are refused:
    // packing asks for more room than the table's own size.
    int64_t bytes = 10000;
    int64_t diskfree(const std::string&) override { return bytes; }
  } env;
  // Declared after env and so destroyed before it.
  ScopedFileEnv scoped(env);
  EXPECT_FALSE(dbpack(p));
  EXPECT_EQ(slurp(p + ".DB1"), before);
  EXPECT_TRUE(exists(p + ".IX1"));

  // The work file cannot be written: the old table stays, and the caller
  // hears of the failure.
  env.bytes = INT64_MAX;
  // A directory under the work file's name makes opening that file for writing fail.
  std::filesystem::create_directory(path("pack.$$$"));
  EXPECT_FALSE(dbpack(p));
  EXPECT_EQ(slurp(p + ".DB1"), before);
  std::filesystem::remove(path("pack.$$$"));

  // A table whose slots end early is not packed.
  std::filesystem::resize_file(p + ".DB1", before.size() - 3);
  // The last slot is three bytes short. Copying only the whole slots would lose that record, so
  // the file must stay exactly as it is.
  EXPECT_FALSE(dbpack(p));
  EXPECT_EQ(fsize(p + ".DB1"), static_cast<int64_t>(before.size()) - 3);
  EXPECT_FALSE(exists(path("pack.$$$")));
}

}  // namespace dunrik
