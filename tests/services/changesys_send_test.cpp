// Changesys requests through the real send procedure: a second request
// before the netcall takes the first one out of the outgoing buffer (its
// entry carries the whole entry anyway); a request already sent is never
// touched.
#include <gtest/gtest.h>

#include "../msgbase/upcallfakes.h"
#include "../send/dosend_fixture.h"
#include "app/boxpar.h"
#include "msgbase/upcalls.h"
#include "services/boardmanager.h"

namespace dunrik::send::test {
namespace {

class ChangesysSend : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    fakecomposer().dosend = [](const SendRequest& a) { return send::dosend(a); };
    withtable("BOXEN", [](DB d) {
      dbseek(d, 1, "UBOX");
      dbwritestr(d, "nameomaps", "changesys");
    });
    BoxRec b;
    defaultboxpar(40, &b);
    b.boxname = "UBOX";
    b.pointname = "punkt";
    b.areapw = "robotpw";
    b.bmtyp = 1;
    ASSERT_TRUE(writebox("UBOX", &b));
  }
  void TearDown() override
  {
    fakecomposer().dosend = nullptr;
    resetmaps();
    DoSendTest::TearDown();
  }
  bool request(const std::string& bef, const std::string& groups)
  {
    return sendmaps(bef, "UBOX", text("REQ.TXT", groups));
  }
};

TEST_F(ChangesysSend, ALaterRequestWithdrawsTheUnsentOne)
{
  ASSERT_TRUE(request("ADD", "de.a\r\n"));
  auto msgs = readbuffer(buffer("UBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].get("BET"), "setsys");
  EXPECT_EQ(msgs[0].body, "system: punkt\r\npasswd: robotpw\r\nsysentry: de.a\r\n");

  ASSERT_TRUE(request("ADD", "de.b\r\n"));
  msgs = readbuffer(buffer("UBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "system: punkt\r\npasswd: robotpw\r\nsysentry: de.a,de.b\r\n");
  EXPECT_EQ(buffer("UBOX.BBL"), "de.a\r\nde.b\r\n");

  // The netcall sent it: the next request leaves it alone.
  dbgo(mbase, dbreccount(mbase));
  for (int32_t r = 1; r <= dbreccount(mbase); ++r) {
    dbgo(mbase, r);
    if (dbreadstrn(mbase, mb_betreff) == "setsys") dbwritenint(mbase, mb_unversandt, 0);
  }
  dbflush(mbase);
  ASSERT_TRUE(request("DEL", "de.a\r\n"));
  msgs = readbuffer(buffer("UBOX.PP"));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].body, "system: punkt\r\npasswd: robotpw\r\nsysentry: de.b\r\n");
  EXPECT_EQ(buffer("UBOX.BBL"), "de.b\r\n");
}

}  // namespace
}  // namespace dunrik::send::test
