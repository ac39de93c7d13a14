/*
 * Checks the two global mark lists: marked for messages and bmarked for plain record numbers.
 * msgaddmark, msgunmark and msgmarked work on the current mbase record, so the tests move there
 * first. Normally marked runs from the highest record number down; sortmark switches it to date
 * order and sets marksorted, which also decides where new marks go, and unsortmark switches back.
 * Both lists have a size limit beyond which new marks are dropped.
 */
#include "msgbase/marks.h"

#include "msgbase_testutil.h"

namespace dunrik {
namespace {

// The lists are globals that outlive a test, so they are reset on both sides of it.
class Marks : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    resetmarks();
  }
  void TearDown() override
  {
    resetmarks();
    MsgbaseTest::TearDown();
  }
  int32_t msg(int32_t date)
  {
    const int32_t r = addrec(10, 0, 0, 0);
    dbwritenint(mbase, mb_empfdatum, date);
    dbflush(mbase);
    return r;
  }
  std::vector<int32_t> recnos()
  {
    std::vector<int32_t> r;
    for (const markrec& m : marked) r.push_back(m.recno);
    return r;
  }
};

TEST_F(Marks, MarkUnmarkAndOrders)
{
  // Record 4 is the oldest, 1 and 3 share a date (sorted by INT_NR).
  const int32_t d = ixdat("2401011200");
  const int32_t late = static_cast<int32_t>(0x80000000u | (130u << 24));  // 2030: bit 31 set
  // Records 1 to 4 get the dates d+0x10, late, d+0x10 and d. Read as signed, the late date would
  // be negative and put record 2 first instead of last.
  for (int32_t date : {d + 0x10, late, d + 0x10, d}) msg(date);
  // Record 2 comes twice; the second mark must not add another entry.
  for (int32_t rec : {2, 4, 1, 3, 2}) {
    dbgo(mbase, rec);
    msgaddmark();
  }
  EXPECT_EQ(recnos(), (std::vector<int32_t>{4, 3, 2, 1}));
  dbgo(mbase, 3);
  EXPECT_TRUE(msgmarked());
  msgunmark();
  msgunmark();
  EXPECT_FALSE(msgmarked());
  EXPECT_EQ(recnos(), (std::vector<int32_t>{4, 2, 1}));
  msgaddmark();
  sortmark();
  EXPECT_TRUE(marksorted);
  EXPECT_EQ(recnos(), (std::vector<int32_t>{4, 1, 3, 2}));  // the 2030 date last (unsigned)
  // In date order a new mark goes to the end and is found.
  msg(d);
  msgaddmark();
  EXPECT_TRUE(msgmarked());
  EXPECT_EQ(recnos().back(), 5);
  dbgo(mbase, 1);
  msgunmark();
  // Unmarking in date order closes the gap and keeps the rest in place: 4, 1, 3, 2, 5 becomes 4,
  // 3, 2, 5.
  EXPECT_EQ(recnos(), (std::vector<int32_t>{4, 3, 2, 5}));
  unsortmark();
  EXPECT_FALSE(marksorted);
  EXPECT_EQ(recnos(), (std::vector<int32_t>{5, 4, 3, 2}));
}

// Many marks at once end as the same list as one by one, up to the limit.
TEST_F(Marks, ManyAtOnce)
{
  struct Case {
    std::vector<int32_t> before, add;
    bool sorted;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {{}, {1, 2, 3}, false, {3, 2, 1}},
      {{9, 5, 2}, {3, 10, 1, 6}, false, {10, 9, 6, 5, 3, 2, 1}},
      {{9, 5}, {}, false, {9, 5}},
      {{5, 9}, {3, 10}, true, {5, 9, 3, 10}},  // date order: appended
  };
  for (const Case& c : cases) {
    marked.clear();
    for (int32_t r : c.before) marked.push_back({r, 0, r});
    marksorted = c.sorted;
    std::vector<markrec> add;
    for (int32_t r : c.add) add.push_back({r, 0, r});
    msgaddmarks(add);
    EXPECT_EQ(recnos(), c.want);
  }
  marksorted = false;
  marked.clear();
  // Filling from maxmark + 10 down to 13 gives maxmark - 2 entries and leaves two free places.
  // Marks 5 and 1 take them, while 3 and 2 are dropped although they are larger than 1.
  for (int32_t i = maxmark + 10; i > 12; --i) marked.push_back({i, 0, i});
  msgaddmarks({{5, 0, 5}, {1, 0, 1}, {3, 0, 3}, {2, 0, 2}});
  EXPECT_EQ(marked.size(), static_cast<size_t>(maxmark));
  EXPECT_EQ(recnos().back(), 1);  // the first two of the walk
  EXPECT_EQ(recnos()[marked.size() - 2], 5);
}

TEST_F(Marks, Limits)
{
  marked.clear();
  // The list is full with numbers from 11 up, so record 1, created next, is not in it and must be
  // turned away.
  for (int32_t i = maxmark + 10; i > 10; --i) marked.push_back({i, 0, i});
  ASSERT_EQ(marked.size(), static_cast<size_t>(maxmark));
  msg(0);
  msgaddmark();
  EXPECT_EQ(marked.size(), static_cast<size_t>(maxmark));
  EXPECT_FALSE(msgmarked());

  // Steps of 3 leave gaps for the later calls: 4 is a number that was never marked, and 7 has to
  // be inserted between 9 and 6. The last five additions exceed the limit and are ignored.
  for (int32_t i = 1; i <= maxbmark + 5; ++i) ubaddmark(i * 3);
  EXPECT_EQ(bmarked.size(), static_cast<size_t>(maxbmark));
  EXPECT_TRUE(std::is_sorted(bmarked.rbegin(), bmarked.rend()));
  EXPECT_FALSE(ubmarked((maxbmark + 1) * 3));
  EXPECT_TRUE(ubmarked(3));
  ubaddmark(3);
  ubunmark(4);
  EXPECT_EQ(bmarked.size(), static_cast<size_t>(maxbmark));
  ubunmark(3);
  EXPECT_FALSE(ubmarked(3));
  ubaddmark(7);
  EXPECT_TRUE(ubmarked(7));
  EXPECT_TRUE(std::is_sorted(bmarked.rbegin(), bmarked.rend()));
}

}  // namespace
}  // namespace dunrik
