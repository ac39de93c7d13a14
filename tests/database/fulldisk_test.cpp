// A full disk under the table writers: a failed write leaves the record as
// it was before the operation, and the table opens on the still-full disk
// (its index then lives in memory until there is room for the file).
#include <filesystem>
#include <map>
#include <random>

#include "database/dberror.h"
#include "ix_testutil.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;
using Rows = std::vector<std::pair<std::string, std::string>>;

class FullDisk : public IxTest {
 protected:
  // Table "X" (NAME indexed, TEXT external) with three records.
  void make()
  {
    for (const char* ext : {".DB1", ".IX1", ".EB1"}) std::filesystem::remove(path("X") + ext);
    exprs["X"] = {"NAME"};
    p = create("X", {{"NAME", dbTypString, 20}, {"TEXT", dbTypExtern, 0}});
    DB db = open(p);
    for (int i = 1; i <= 3; ++i) {
      dbappend(db);
      dbwritestr(db, "NAME", "old" + std::to_string(i));
      const std::string t = "old text " + std::to_string(i);
      dbwritex(db, "TEXT", static_cast<uint32_t>(t.size()), t.data());
    }
    dbclose(db);
  }
  // (NAME, TEXT) of every record in key order; the record count must
  // agree.
  static Rows rows(DB db)
  {
    Rows v;
    for (dbgotop(db); !dbeof(db); dbskip(db, 1)) v.emplace_back(dbreadstr(db, "NAME"), dbreadxbytes(db, "TEXT"));
    EXPECT_EQ(static_cast<int32_t>(v.size()), dbreccount(db));
    return v;
  }
  Rows rows()
  {
    DB db = open(p);
    Rows v = rows(db);
    EXPECT_EQ(db_check(*db), "");
    dbclose(db);
    return v;
  }
  static void closequietly(DB& db)
  {
    try {
      dbclose(db);
    } catch (const DbError&) {
    }
  }
  std::string p;
};

}  // namespace

TEST_F(FullDisk, AFailedWriteLeavesTheRecordAsItWas)
{
  const std::string big(5000, 'n');
  for (bool append : {false, true}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(append ? "append" : "update") + ", write " + std::to_string(k));
      make();
      const Rows before = rows();
      FaultyFileEnv env;
      {
        ScopedFileEnv scope(env);
        DB db = open(p);
        env.failwrite(k, Fault::nospace);
        try {
          if (append)
            dbappend(db);
          else
            dbseek(db, 1, "old2");
          dbwritestr(db, "NAME", "new");
          dbwritex(db, "TEXT", static_cast<uint32_t>(big.size()), big.data());
          dbflush(db);
        } catch (const DbIoError&) {
        }
        closequietly(db);
      }
      if (!env.fired()) break;
      // Either the operation got through whole or not at all.
      Rows done = before;
      if (append)
        done.insert(done.begin(), {"new", big});
      else
        done = {{"new", big}, before[0], before[2]};
      const Rows after = rows();
      EXPECT_TRUE(after == before || after == done) << after.size() << " records, first " << after[0].first;
      if (HasFailure()) return;
    }
  }
}

TEST_F(FullDisk, RecordsVoidedOnTheFullDiskAreGoneAtTheNextOpen)
{
  // Two records appended, the disk filling at any write of the second;
  // both are taken back, the latest first: the table is as before.
  const std::string big(5000, 'n');
  for (int k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k));
    make();
    const Rows before = rows();
    FaultyFileEnv env;
    {
      ScopedFileEnv scope(env);
      DB db = open(p);
      std::vector<int32_t> recs;
      try {
        for (const char* name : {"new1", "new2"}) {
          dbappend(db);
          recs.push_back(dbrecno(db));
          dbwritestr(db, "NAME", name);
          dbwritex(db, "TEXT", static_cast<uint32_t>(big.size()), big.data());
          dbflush(db);
          if (recs.size() == 1) env.failwrite(k, Fault::nospace);
        }
      } catch (const DbIoError&) {
      }
      for (auto r = recs.rbegin(); r != recs.rend(); ++r) {
        if (dbrecno(db) != *r) dbgo(db, *r);
        if (dbrecno(db) == *r && !dbeof(db)) dbvoid(db);
      }
      closequietly(db);
    }
    EXPECT_EQ(rows(), before);
    if (HasFailure() || !env.fired()) return;
  }
}

TEST_F(FullDisk, TheTableOpensOnTheStillFullDisk)
{
  make();
  Rows now = rows();
  now.insert(now.begin(), {"aaa", ""});
  FaultyFileEnv env;
  {
    ScopedFileEnv scope(env);
    DB db = open(p);
    dbappend(db);
    dbwritestr(db, "NAME", "aaa");
    dbflush(db);
    // The next change fails on a full disk, and the disk stays full.
    env.failwrite(1, Fault::nospace);
    EXPECT_THROW(
        {
          dbappend(db);
          dbwritestr(db, "NAME", "new");
          dbflush(db);
        },
        DbIoError);
    closequietly(db);
    // The index is marked for a rebuild, which finds no room: the table
    // opens all the same, and its lookups work.
    console.clear();
    db = open(p);
    EXPECT_EQ(rows(db), now);
    dbseek(db, 1, "old2");
    ASSERT_TRUE(dbfound());
    EXPECT_EQ(dbreadxbytes(db, "TEXT"), "old text 2");
    // A change that needs no new room gets through.
    dbwritestr(db, "NAME", "old0");
    dbflush(db);
    EXPECT_EQ(db_check(*db), "");
    closequietly(db);
    EXPECT_NE(console.find("voll"), std::string::npos) << console;
  }
  // With room again the index reaches its file.
  now[2].first = "old0";
  std::swap(now[1], now[2]);
  EXPECT_EQ(rows(), now);
  EXPECT_TRUE(exists(p + ".IX1"));
}

}  // namespace dunrik

namespace dunrik {

namespace {

// What one record should hold: its name, version and text.
struct Want {
  std::string name;
  int32_t ver;
  std::string text;
};

std::string textof(int32_t inr, int32_t ver)
{
  std::string s(static_cast<size_t>((inr * 131 + ver * 17) % 900), '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + (inr + ver + static_cast<int32_t>(i)) % 26);
  return s;
}

int cases()
{
  const char* s = std::getenv("DUNRIK_FULLDISK_CASES");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 4;
}

}  // namespace

// Random appends, updates and deletes on a table with two indexes and an
// external field, with the disk running full at a random write. Every
// operation that returned is there, the one that failed is there whole or
// not at all, and the table opens and checks sound on the still-full disk
// and again with room. DUNRIK_FULLDISK_CASES sets the number of cases (4;
// bench/fulldisk_run.sh runs 40).
TEST_F(FullDisk, RandomRunsUntilTheDiskIsFull)
{
  std::mt19937 rng(110);
  for (int c = 0; c < cases() && !HasFailure(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    for (const char* ext : {".DB1", ".IX1", ".EB1"}) std::filesystem::remove(path("R") + ext);
    exprs["R"] = {"NAME", "VER"};
    const std::string r = create("R", {{"NAME", dbTypString, 20}, {"VER", dbTypInt, 4}, {"TEXT", dbTypExtern, 0}});
    dbsetindexcache(c % 2 ? 30 : 0);
    std::map<int32_t, Want> rows;       // inr -> what the record holds
    std::map<int32_t, Want> alt;        // the failed operation's other form
    int32_t failed = 0;                 // inr of the failed operation
    FaultyFileEnv env;
    {
      ScopedFileEnv scope(env);
      DB db = open(r);
      dbsetindex(db, 0);
      env.failwrite(static_cast<int>(rng() % 1500) + 1, Fault::nospace);
      std::map<int32_t, int32_t> recno;  // inr -> slot
      for (int op = 0; op < 3000 && !env.fired(); ++op) {
        const unsigned what = rng() % 6;
        if (rows.size() < 5 || what < 3) {
          int32_t inr = 0;
          try {
            dbappend(db);
            inr = dbreadintn(db, 0);
            const Want w{"n" + std::to_string(inr), 0, textof(inr, 0)};
            dbwritestr(db, "NAME", w.name);
            dbwriteint(db, "VER", 0);
            dbwritex(db, "TEXT", static_cast<uint32_t>(w.text.size()), w.text.data());
            dbflush(db);
            rows[inr] = w;
            recno[inr] = dbrecno(db);
          } catch (const DbIoError&) {
            if (inr) {
              failed = inr;
              alt[inr] = Want{"n" + std::to_string(inr), 0, textof(inr, 0)};
            }
          }
          continue;
        }
        auto it = rows.begin();
        std::advance(it, static_cast<long>(rng() % rows.size()));
        const int32_t inr = it->first;
        try {
          dbgo(db, recno[inr]);
          if (what < 4) {
            alt[inr] = it->second;
            failed = inr;
            dbdelete(db);
            rows.erase(inr);
            alt.clear();
            failed = 0;
          } else {
            Want w{it->second.name, it->second.ver + 1, textof(inr, it->second.ver + 1)};
            alt[inr] = w;
            failed = inr;
            dbwriteint(db, "VER", w.ver);
            dbwritex(db, "TEXT", static_cast<uint32_t>(w.text.size()), w.text.data());
            dbflush(db);
            it->second = w;
            alt.clear();
            failed = 0;
          }
        } catch (const DbIoError&) {
        }
      }
      closequietly(db);
      if (!env.fired()) continue;
      // The disk is still full: the table opens, and holds what it should.
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "with room" : "on the full disk");
        if (pass) env.disarm();
        db = open(r);
        std::map<int32_t, Want> have;
        dbsetindex(db, 0);
        for (dbgotop(db); !dbeof(db); dbnext(db))
          have[dbreadintn(db, 0)] = Want{dbreadstr(db, "NAME"), dbreadint(db, "VER"), dbreadxbytes(db, "TEXT")};
        EXPECT_EQ(db_check(*db), "");
        closequietly(db);
        for (auto& [inr, w] : have) {
          auto want = rows.find(inr);
          bool ok = want != rows.end() && want->second.ver == w.ver && want->second.text == w.text &&
                    want->second.name == w.name;
          if (!ok && inr == failed) {
            const Want& a = alt[inr];
            ok = a.ver == w.ver && a.text == w.text && a.name == w.name;
          }
          EXPECT_TRUE(ok) << "record " << inr << " is not as written (half new?)";
        }
        for (auto& [inr, w] : rows)
          EXPECT_TRUE(have.count(inr) || inr == failed) << "record " << inr << " lost";
      }
    }
  }
  dbsetindexcache(0);
}

}  // namespace dunrik
