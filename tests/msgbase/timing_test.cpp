// TIMING.DAT: a new file, a replaced line among others, a key that only
// begins like another.
#include "msgbase/timing.h"

#include <ctime>

#include "base/upcalls.h"
#include "base/numfmt.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

class Timing : public MsgbaseTest {
 protected:
  // Fixes the wall clock, so that the stamp wrtiming() writes can be compared as text. tm_year
  // counts from 1900 and tm_mon from 0, so 126 and 11 give December 2026, the "12.26" of the
  // expected lines.
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 42;
    // Leaves it to mktime to settle summer time, so the stamp reads 09:05 in local time.
    t.tm_isdst = -1;
    const std::time_t now = std::mktime(&t);
    setwallclock([now] { return now; });
  }
  void TearDown() override
  {
    resetwallclock();
    MsgbaseTest::TearDown();
  }
};

TEST_F(Timing, CreatesAndReplaces)
{
  const std::string fn = path("TIMING.DAT");
  wrtiming("reorg");
  EXPECT_EQ(slurp(fn), "REORG=14.12.26 09:05\r\n");

  spit(fn, "PACK=01.02.25 10:11\r\nREORG=01.02.25 10:12\r\nREORGX=01.02.25 10:13\r\n");
  wrtiming("reorg");
  EXPECT_EQ(slurp(fn), "PACK=01.02.25 10:11\r\nREORG=14.12.26 09:05\r\nREORGX=01.02.25 10:13\r\n");
  // A key that has no line yet is added at the end, in capitals, and the other lines stay.
  wrtiming("Netcall BOX");
  EXPECT_EQ(slurp(fn), "PACK=01.02.25 10:11\r\nREORG=14.12.26 09:05\r\nREORGX=01.02.25 10:13\r\n"
                       "NETCALL BOX=14.12.26 09:05\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("timing.$$$")));
}

}  // namespace
}  // namespace dunrik
