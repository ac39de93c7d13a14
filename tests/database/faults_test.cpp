// A failed write at every point of the table writers: appending records,
// changing a key (index nodes rewritten), packing. Each case runs once
// undisturbed to count its writes, then once per write with that write
// failing (disk full, I/O error, short write). The failure must be
// reported (an exception of the engine, or false), and afterwards the
// table opens with every record it had before, intact, and its index in
// order; what the writer had finished may be there as well.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "database/dberror.h"
#include "ix_testutil.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;

std::string keyof(int i) { return "key" + std::to_string(1000 + i * 7 % 1000); }

class DbFaults : public IxTest {
 public:
  using IxTest::open;

 protected:
  // Table "F": a 40-byte key (four keys a node, so the index has many
  // nodes) and a number; records 1..40, every fifth deleted.
  std::string makefixture()
  {
    exprs["F"] = {"NAME"};
    std::string p = create("F", {{"NAME", dbTypString, 40}, {"NR", dbTypInt, 4}});
    DB db = open(p);
    for (int i = 1; i <= 40; ++i) {
      dbappend(db);
      dbwritenstr(db, 1, keyof(i));
      dbwritenint(db, 2, i);
      dbflush(db);
    }
    for (int i = 5; i <= 40; i += 5) {
      dbgo(db, i);
      dbdelete(db);
    }
    dbclose(db);
    return p;
  }

  // The fixture's files as makefixture() leaves them, made once and put
  // back before each run of a writer.
  std::string fixture()
  {
    static const char* const exts[] = {".DB1", ".IX1", ".EB1"};
    const std::string p = path("F");
    if (pristine.empty()) {
      for (const char* ext : exts) std::filesystem::remove(p + ext);
      makefixture();
      for (const char* ext : exts)
        if (exists(p + ext)) pristine.emplace_back(ext, slurp(p + ext));
    }
    for (const char* ext : exts) std::filesystem::remove(p + ext);
    for (const auto& [ext, bytes] : pristine) std::ofstream(p + ext, std::ios::binary) << bytes;
    return p;
  }
  std::vector<std::pair<std::string, std::string>> pristine;

  int counted = 0, indexed = 0;

  // The table's records as key -> number, checked against its index.
  std::map<std::string, int32_t> contents(const std::string& p)
  {
    DB db = nullptr;
    for (int attempt = 0; attempt < 2 && !db; ++attempt) {
      try {
        dbopen(db, p, dbFlagIndexed);
      } catch (const DbExit&) {
        db = nullptr;  // repaired; opens on the next try
      }
    }
    std::map<std::string, int32_t> rows;
    if (!db) {
      ADD_FAILURE() << "table does not open";
      return rows;
    }
    std::string last;
    int n = 0;
    for (dbgotop(db); !dbeof(db); dbskip(db, 1)) {
      const std::string k = dbreadstrn(db, 1);
      EXPECT_LE(last, k) << "index out of order";
      last = k;
      EXPECT_TRUE(rows.emplace(k, dbreadintn(db, 2)).second) << "twice: " << k;
      ++n;
    }
    counted = dbreccount(db);
    indexed = n;
    dbclose(db);
    return rows;
  }
};

// Closes a handle of a writer that failed half-way.
struct Closer {
  DB& db;
  ~Closer()
  {
    if (!db) return;
    try {
      dbclose(db);
    } catch (...) {
    }
  }
};

struct Writer {
  const char* name;
  // Runs the writer; false when it reported a failure by its result.
  std::function<bool(DbFaults&, const std::string& p)> run;
};

TEST_F(DbFaults, EveryFailedWriteIsReportedAndKeepsThePreviousRecords)
{
  const Writer writers[] = {
      {"appending records",
       [](DbFaults& t, const std::string& p) {
         DB db = t.open(p);
         Closer c{db};
         for (int i = 41; i <= 46; ++i) {
           dbappend(db);
           dbwritenstr(db, 1, keyof(i));
           dbwritenint(db, 2, i);
           dbflush(db);
         }
         dbclose(db);
         return true;
       }},
      {"changing a key",
       [](DbFaults& t, const std::string& p) {
         DB db = t.open(p);
         Closer c{db};
         dbgo(db, 3);
         dbwritenstr(db, 1, "changed");
         dbflush(db);
         dbclose(db);
         return true;
       }},
      {"packing", [](DbFaults&, const std::string& p) { return dbpack(p); }},
  };
  for (const Writer& w : writers) {
    for (Fault fault : {Fault::nospace, Fault::ioerror, Fault::shortwrite}) {
      int total = 0;
      std::map<std::string, int32_t> success;  // the table after an undisturbed run
      for (int k = 0; k == 0 || k <= total; ++k) {
        SCOPED_TRACE(std::string(w.name) + ", fault " + std::to_string(static_cast<int>(fault)) + ", write " +
                     std::to_string(k));
        const std::string p = fixture();
        const auto before = contents(p);
        ASSERT_EQ(before.size(), 32u);

        FaultyFileEnv env;
        bool ok = false, thrown = false;
        const size_t consolebefore = console.size();
        {
          ScopedFileEnv scope(env);
          if (k > 0) env.failwrite(k, fault);
          try {
            ok = w.run(*this, p);
          } catch (const DbError&) {
            thrown = true;
          } catch (const DbExit&) {
            thrown = true;
          }
        }
        if (k == 0) {
          total = env.writes();
          ASSERT_GT(total, 0);
          ASSERT_TRUE(ok && !thrown);
          success = contents(p);
          continue;
        }
        ASSERT_TRUE(env.fired());
        const auto after = contents(p);
        // Reported by an exception, the result, or (a failure while closing
        // the index, which is rebuilt at the next open) a console line; or
        // the writer got over it (a short write completed by the next one)
        // and the result is whole.
        if (!thrown && ok && console.size() == consolebefore) {
          EXPECT_EQ(after, success) << "a failed write went unreported";
        }
        for (const auto& [key, nr] : before) {
          if (key == keyof(3) && after.count("changed")) continue;  // that change did get through
          auto it = after.find(key);
          EXPECT_TRUE(it != after.end() && it->second == nr) << "lost: " << key;
        }
        EXPECT_EQ(counted, indexed) << "the record count and the index disagree";
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace dunrik
