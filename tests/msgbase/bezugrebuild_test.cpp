// Rebuilding the reference table from all messages (copy marks of
// crossposted messages, equal ids of different messages, an empty table),
// refilling the message-id keys from the stored headers, and the board
// dates recomputed from the messages.
#include "upcallfakes.h"
#include "msgbase/bezugrebuild.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/resource.h"
#include "database/dbindex.h"
#include "msgbase/boarddates.h"
#include "msgbase/boards.h"
#include "msgformat/header.h"
#include "msgbase/references.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

class Rebuild : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    fakescreen().msgbox_ = [](int, int, const std::string&, int& x, int& y) { x = y = 1; };
    fakeprogress().progresswrt = [this](int, int, const std::string& t) { shown.push_back(t); };
  }
  void TearDown() override
  {
    closeresource();
    MsgbaseTest::TearDown();
  }
  static std::string zmsg(const std::string& id, const std::vector<std::string>& to, const std::string& ref = "")
  {
    std::string h;
    for (const std::string& t : to) h += "EMP: " + t + "\r\n";
    h += "ABS: x@y.z\r\nBET: s\r\nMID: " + id + "\r\nEDA: 20241214103000W+0\r\n";
    if (!ref.empty()) h += "BEZ: " + ref + "\r\n";
    return h + "LEN: 3\r\n\r\nt\r\n";
  }
  void setid(const std::string& id)
  {
    dbwritenstr(mbase, mb_msgid, formmsgid(id));
    dbwritenint(mbase, mb_origdatum, ixdat("2412141030"));
    dbflush(mbase);
  }
  // The copy mark of each MSGS record's reference record.
  std::map<int32_t, int32_t> marks()
  {
    std::map<int32_t, int32_t> m;
    dbsetindex(bezbase, 0);
    for (dbgotop(bezbase); !dbeof(bezbase); dbskip(bezbase, 1))
      m[dbreadintn(bezbase, bezb_msgpos)] = dbreadintn(bezbase, bezb_datum) & 3;
    return m;
  }
  std::vector<std::string> shown;
};

TEST_F(Rebuild, CrosspostCopiesAndEqualIds)
{
  // One text stored once for three boards; the records lie in the copy
  // order 2, 3, 1.
  const int32_t first = addmsg(10, zmsg("x1@y.z", {"/a", "/b", "/c"}), 3, 2 | (2 << 24));
  setid("x1@y.z");
  const int32_t adr = dbreadintn(mbase, mb_adresse), size = dbreadintn(mbase, mb_msgsize);
  const int32_t third = addrec(10, adr, size, 3, 2 | (3 << 24));
  setid("x1@y.z");
  const int32_t one = addrec(10, adr, size, 3, 2 | (1 << 24));
  setid("x1@y.z");
  // Two different texts with one id, one recipient each; one answers x1.
  const int32_t a = addmsg(10, zmsg("same@y.z", {"/a"}, "x1@y.z"), 3);
  setid("same@y.z");
  const int32_t b = addmsg(11, zmsg("same@y.z", {"/b"}), 3);
  setid("same@y.z");
  // No id, and a net type without chains: no record.
  addmsg(10, zmsg("none@y.z", {"/a"}), 3);
  addmsg(10, zmsg("q@y.z", {"/a"}), 3, 3);
  setid("q@y.z");

  addnewbezug(99, 1, 2, 3);  // stale
  bezugneuaufbau();
  const std::map<int32_t, int32_t> want = {{first, 2}, {third, 2}, {one, 1}, {a, 0}, {b, 0}};
  EXPECT_EQ(marks(), want);
  // The reply of a points at x1.
  dbsetindex(bezbase, 0);
  for (dbgotop(bezbase); !dbeof(bezbase); dbskip(bezbase, 1))
    if (dbreadintn(bezbase, bezb_msgpos) == a) {
      EXPECT_EQ(dbreadintn(bezbase, bezb_ref), msgidindex("x1@y.z"));
    }
  EXPECT_EQ(dbgetindex(mbase), 1);
  EXPECT_EQ(shown.back(), getres(473));
}

TEST_F(Rebuild, EmptyTable)
{
  addnewbezug(5, 1, 2, 3);
  bezugneuaufbau();
  EXPECT_EQ(dbreccount(bezbase), 0);
  // The emptied index is built anew; the rebuild's box shows no percentage.
  const auto box = std::find(shown.begin(), shown.end(), getres(472));
  ASSERT_NE(box, shown.end());
  EXPECT_EQ(std::vector<std::string>(box, shown.end()), (std::vector<std::string>{getres(472), getres(473)}));
}

TEST_F(Rebuild, ReadMessageIds)
{
  const int32_t good = addmsg(10, zmsg("fresh@y.z", {"/a"}), 3);
  dbwritenstr(mbase, mb_msgid, "stale");
  dbflush(mbase);
  const int32_t bad = addrec(10, 0, 2, 5);  // header size out of range
  dbwritenstr(mbase, mb_msgid, "kept");
  dbflush(mbase);
  bezugreadmids();
  dbgo(mbase, good);
  EXPECT_EQ(dbreadstrn(mbase, mb_msgid), formmsgid("fresh@y.z"));
  dbgo(mbase, bad);
  EXPECT_EQ(dbreadstrn(mbase, mb_msgid), "kept");
  EXPECT_EQ(dbreccount(bezbase), 1);
  EXPECT_EQ(shown.front(), getres(474));
  EXPECT_EQ(dbgetindex(mbase), 1);
}

TEST_F(Rebuild, BoardDates)
{
  // Boards: all read, one unread among read, empty with stale values.
  int32_t keys[3];
  for (int i = 0; i < 3; ++i) {
    addnewbrett("A/board" + std::to_string(i), "", "", 14, 0, i == 2 ? 2 : 0);
    if (i == 2) dbwritenint(bbase, bb_ldatum, 12345);
    dbflush(bbase);
    keys[i] = dbreadintn(bbase, 0);
  }
  auto msg = [&](int board, const char* date, int gelesen) {
    addrec(10, 0, 10, 5);
    dbwritenstr(mbase, mb_brett, mbrett('A', keys[board]));
    dbwritenint(mbase, mb_empfdatum, ixdat(date));
    dbwritenint(mbase, mb_gelesen, gelesen);
    dbflush(mbase);
  };
  msg(0, "2412141030", 1);
  msg(0, "2412151030", 1);
  msg(1, "2412161030", 1);
  msg(1, "2412131030", 0);
  std::vector<std::string> progress;
  dbsetindex(bbase, 1);
  dbsetindex(mbase, 2);
  brettdatumsetzen(true, [&](const std::string& t) { progress.push_back(t); });
  EXPECT_EQ(progress, (std::vector<std::string>{" 33 %", " 66 %", "100 %"}));
  EXPECT_EQ(dbgetindex(bbase), 1);
  EXPECT_EQ(dbgetindex(mbase), 2);
  const int32_t wantdate[3] = {ixdat("2412151030"), ixdat("2412161030"), 0};
  const int32_t wantflag[3] = {0, 2, 0};
  dbsetindex(bbase, 0);
  int i = 0;
  for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1), ++i) {
    EXPECT_EQ(dbreadintn(bbase, bb_ldatum), wantdate[i]) << i;
    EXPECT_EQ(dbreadintn(bbase, bb_flags) & 2, wantflag[i]) << i;
  }
  EXPECT_EQ(i, 3);
}

}  // namespace
}  // namespace dunrik
