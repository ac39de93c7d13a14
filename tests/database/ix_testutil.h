// Set-up of the index tests: an index callback that answers the key
// expressions of each table from a map, and walks in key order.
#pragma once

#include <algorithm>
#include <map>

#include "database/dbindex.h"
#include "db_testutil.h"

namespace dunrik {

class IxTest : public DbTest {
 protected:
  void SetUp() override
  {
    DbTest::SetUp();
    icp = [this](dbIndexCRec& r) {
      commands.push_back(r.command);
      auto it = exprs.find(r.df);
      if (r.command == 1) r.indexnr = it == exprs.end() ? 0 : static_cast<uint8_t>(it->second.size());
      if (r.command == 2 && it != exprs.end()) r.indexstr = it->second.at(r.indexnr - 1);
    };
  }

  DB open(const std::string& p)
  {
    DB db = nullptr;
    dbopen(db, p, dbFlagIndexed);
    return db;
  }

  // Record numbers in the current index's order, forward from the top or
  // backward from the end.
  static std::vector<int32_t> walk(DB db)
  {
    std::vector<int32_t> v;
    for (dbgotop(db); !dbeof(db); dbskip(db, 1)) v.push_back(dbrecno(db));
    return v;
  }
  static std::vector<int32_t> walkback(DB db)
  {
    std::vector<int32_t> v;
    for (dbgoend(db); !dbbof(db) && !dbeof(db); dbskip(db, -1)) v.push_back(dbrecno(db));
    std::reverse(v.begin(), v.end());
    return v;
  }

  // Appends a record with the given text in field nr 1.
  static void add(DB db, const std::string& s)
  {
    dbappend(db);
    dbwritenstr(db, 1, s);
    dbflush(db);
  }

  // Table name + ".IX1" as bytes.
  std::string ixbytes(const std::string& p) { return slurp(p + ".IX1"); }

  std::map<std::string, std::vector<std::string>> exprs;
};

}  // namespace dunrik
