// Index nodes and records read from pages held in memory: whatever the
// node cache holds (nothing, a few slots, the application's 8,000), every
// node written reaches the pages, so that inserts, deletes, seeks, walks
// and a rebuild read the index as the file holds it; a second handle on
// the table reads the records the first one writes.
#include <algorithm>
#include <filesystem>

#include "ix_testutil.h"

namespace dunrik {

namespace {

class IxPages : public IxTest {
 protected:
  static int32_t key_of(int i) { return static_cast<int32_t>((int64_t{i} * 7919) % 1009); }

  // Every live row i is found by its key and holds the text "row i".
  static void all_found(DB db, const std::vector<bool>& live)
  {
    for (size_t i = 1; i < live.size(); ++i) {
      dbseek(db, 1, dblongstr(key_of(static_cast<int>(i))));
      if (!live[i]) {
        EXPECT_FALSE(dbfound()) << i;
        continue;
      }
      ASSERT_TRUE(dbfound()) << i;
      EXPECT_EQ(dbreadstr(db, "NAME"), "row " + std::to_string(i));
    }
    EXPECT_EQ(db_ix_check(*db, 1), "");
  }
};

}  // namespace

TEST_F(IxPages, IndexAndRecordsReadFromPagesAsWritten)
{
  for (uint16_t slots : {0, 3, 8000}) {
    SCOPED_TRACE("node cache of " + std::to_string(slots));
    dbsetindexcache(slots);
    const std::string name = "P" + std::to_string(slots);
    exprs[name] = {"KEY"};
    const std::string p = create(name, {{"KEY", dbTypInt, 4}, {"NAME", dbTypString, 20}});
    constexpr int kRows = 600;
    std::vector<bool> live(kRows + 1, true);
    live[0] = false;
    DB db = open(p);
    for (int i = 1; i <= kRows; ++i) {
      dbappend(db);
      dbwriteint(db, "KEY", key_of(i));
      dbwritestr(db, "NAME", "row " + std::to_string(i));
      dbflush(db);
    }
    all_found(db, live);
    // Every third row goes, every seventh of the rest changes its text
    // (the record is written over in place).
    for (int i = 3; i <= kRows; i += 3) {
      dbseek(db, 1, dblongstr(key_of(i)));
      ASSERT_TRUE(dbfound());
      dbdelete(db);
      live[i] = false;
    }
    dbflushindex(db);
    all_found(db, live);
    // A second handle on the table (without indexes) reads the records as
    // the first one writes them.
    DB other = nullptr;
    dbopen(other, p, 0);
    for (int i = 7; i <= kRows; i += 7) {
      if (!live[i]) continue;
      dbseek(db, 1, dblongstr(key_of(i)));
      ASSERT_TRUE(dbfound());
      dbgo(other, dbrecno(db));
      EXPECT_EQ(dbreadstr(other, "NAME"), "row " + std::to_string(i));
      dbwritestr(db, "NAME", "new " + std::to_string(i));
      dbflush(db);
      dbgo(other, dbrecno(db));
      EXPECT_EQ(dbreadstr(other, "NAME"), "new " + std::to_string(i));
      dbwritestr(db, "NAME", "row " + std::to_string(i));
      dbflush(db);
    }
    dbclose(other);
    std::vector<int32_t> order = walk(db);
    EXPECT_EQ(order.size(), static_cast<size_t>(std::count(live.begin(), live.end(), true)));
    dbclose(db);

    // Opened again the index is read from its file; rebuilt, from the
    // table; both give the same rows in the same order.
    db = open(p);
    all_found(db, live);
    EXPECT_EQ(walk(db), order);
    dbclose(db);
    std::filesystem::remove(p + ".IX1");
    db = open(p);
    all_found(db, live);
    EXPECT_EQ(walk(db), order);
    // Rows added behind the rebuilt index are found beside the old ones.
    live.resize(kRows + 51, true);
    for (int i = kRows + 1; i <= kRows + 50; ++i) {
      dbappend(db);
      dbwriteint(db, "KEY", key_of(i) + 2000);
      dbwritestr(db, "NAME", "row " + std::to_string(i));
      dbflush(db);
    }
    for (int i = kRows + 1; i <= kRows + 50; ++i) {
      dbseek(db, 1, dblongstr(key_of(i) + 2000));
      ASSERT_TRUE(dbfound()) << i;
      EXPECT_EQ(dbreadstr(db, "NAME"), "row " + std::to_string(i));
    }
    EXPECT_EQ(db_ix_check(*db, 1), "");
    dbclose(db);
  }
}

}  // namespace dunrik
