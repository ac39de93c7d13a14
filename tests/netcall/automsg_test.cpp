// Automatic messages: the next due date of the schedule masks on a fake
// date, the bounded search, and the list line.
#include <gtest/gtest.h>

#include "base/appservices.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "netcall/automsg.h"
#include "platform/clock.h"
#include "netcall_fixture.h"
#include "../base/basefakes.h"

namespace dunrik::test {
namespace {

class AutoMsgTest : public NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    // The clock reads now at each call, so a test changes the date simply by assigning to it.
    setwallclock([this] { return now; });
  }
  std::time_t now = 0;
};

std::int32_t day(const std::string& yymmdd) { return ixdat(yymmdd + "0000"); }

TEST_F(AutoMsgTest, NextDueDate)
{
  // One bit per month with January as bit 0, so 1 << 2 further down means March.
  constexpr std::uint16_t kAllMonths = 0xFFF;
  struct Case {
    const char* name;
    AutoRec ar;
    std::string today;  // yymmdd
    std::int32_t want;
  };
  // In wotage bit 0 is Monday and bit 6 Sunday; in tage bit 0 is the 1st, so 1 << 14 is the 15th.
  auto rec = [](std::uint8_t wotage, std::int32_t tage, std::uint16_t monate, std::int32_t lastdate = 0,
                std::int32_t datum1 = 0, std::uint16_t flags = kAutoActive) {
    AutoRec a;
    a.wotage = wotage;
    a.tage = tage;
    a.monate = monate;
    a.lastdate = lastdate;
    a.datum1 = datum1;
    a.flags = flags;
    return a;
  };
  // Weekday and day masks are alternatives, and the earlier hit wins: from 9 December 2026 Sunday
  // the 13th comes before the 15th, from the 14th the 15th comes first. A one-time date is
  // returned even if it lies before the last sending. Masks that can never match, such as day 31
  // in 30-day months, must end with 0 and not search for ever.
  const std::vector<Case> cases = {
      {"inactive", rec(0x7F, 0, kAllMonths, 0, 0, 0), "261216", 0},
      {"no month", rec(0x7F, 0, 0), "261216", 0},
      {"one-time date only", rec(0, 0, kAllMonths, 0, day("261224")), "261216", day("261224")},
      {"Monday after a Monday", rec(1, 0, kAllMonths, ixdat("2612141030")), "261216", day("261221")},
      {"March 1st seen in February", rec(0, 1, 1 << 2), "260215", day("260301")},
      {"March 1st seen in March", rec(0, 1, 1 << 2), "260315", day("270301")},
      {"15th or Sunday: Sunday first", rec(1 << 6, 1 << 14, kAllMonths), "261209", day("261213")},
      {"15th or Sunday: 15th first", rec(1 << 6, 1 << 14, kAllMonths), "261214", day("261215")},
      {"one-time date before the last sending", rec(0, 1 << 0, kAllMonths, ixdat("2612100900"), day("261201")), "261216",
       day("261201")},
      {"day 31 only in 30-day months never", rec(0, 1 << 30, (1 << 3) | (1 << 5) | (1 << 8) | (1 << 10)), "261216", 0},
      {"day 30 only in February never", rec(0, 1 << 29, 1 << 1), "261216", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now = localtimet(2000 + std::stoi(c.today.substr(0, 2)), std::stoi(c.today.substr(2, 2)),
                     std::stoi(c.today.substr(4, 2)), 12, 0, 0);
    EXPECT_EQ(longdat(autonextdate(c.ar)), longdat(c.want));
  }
}

TEST_F(AutoMsgTest, OnlyWhenChanged)
{
  now = localtimet(2026, 12, 16, 12, 0, 0);
  spit(path("REPORT.TXT"), "text");
  AutoRec a;
  a.datei = path("REPORT.TXT");
  a.monate = 0xFFF;
  a.wotage = 0x7F;
  a.datum1 = ixdat("2612010000");
  a.flags = kAutoActive | kAutoChanged;
  // The stored file time equals the current one, so the file counts as unchanged, and this
  // overrules the full weekday mask too.
  a.lastfd = static_cast<std::int32_t>(filetime(a.datei));
  EXPECT_EQ(autonextdate(a), 0);  // unchanged: never, not even datum1
  // Any differing time counts as changed; a missing file, by contrast, gives 0 again.
  a.lastfd = 1;
  EXPECT_NE(autonextdate(a), 0);
  a.datei = path("MISSING.TXT");
  EXPECT_EQ(autonextdate(a), 0);
}

TEST_F(AutoMsgTest, ListLine)
{
  now = localtimet(2026, 12, 16, 12, 0, 0);
  AutoRec a;
  a.datei = "REPORT.TXT";
  a.typ = 'B';
  a.empf = "user@box.de";
  a.betreff = "Monthly report";
  a.monate = 0xFFF;
  // This is the day mask, not a day number: bit 0 is the 1st, so the next date after 16 December
  // shows as 01.01.
  a.tage = 1;
  a.flags = kAutoActive;
  a.lastdate = ixdat("2612011200");
  const std::string l = autoshow(a, 80);
  EXPECT_EQ(l, "+ REPORT.TXT     B 01.12  01.01  user@box.de            Monthly report          ");
  EXPECT_EQ(l.size(), 80u);
  EXPECT_EQ(autoshow(a, 132).size(), 132u);
  a.flags = 0;
  a.typ = 'T';
  a.lastdate = 0;
  // An inactive entry loses its plus sign, type T shows as a blank, and both dates become dashes:
  // there was no last sending and there is no next one.
  EXPECT_EQ(autoshow(a, 80).substr(0, 31), "  REPORT.TXT       --.--  --.--");
}

}  // namespace
}  // namespace dunrik::test
