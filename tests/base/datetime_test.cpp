/*
 * Checks the conversions between local dates, ZConnect dates, RFC dates and the packed 32-bit
 * form, as well as the parsing of time zone settings. Fixed tables cover the edge cases; two
 * random tests compare with the C library's calendar and with Python. The zone set by
 * setdwtimezone() is shared state that ztozcdatum() and datetimetorfcdatetime() read, so it must
 * be set before they are called, and the fixture resets it after each test.
 */
#include "base/datetime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace dunrik {
namespace {

class DateTimeTest : public ::testing::Test {
 protected:
  void TearDown() override { resetdatetimeunit(); }
};

// Turns an offset in minutes into a zone setting: 330 gives "W+5:30" and -300 gives "W-5", the
// minutes being left out when zero. The sign is taken from the whole offset and the parts from its
// absolute value, so that hours and minutes do not each carry a sign.
std::string zonetext(int offset)
{
  const int a = offset < 0 ? -offset : offset;
  std::string z = std::string("W") + (offset < 0 ? "-" : "+") + std::to_string(a / 60);
  if (a % 60) z += ":" + std::to_string(a % 60);
  return z;
}

TEST_F(DateTimeTest, LocalToZConnect)
{
  struct Case {
    const char *zone, *local, *zc;
  };
  // A ZConnect date holds UTC followed by the zone it was written in. In the first row 00:30 on 1
  // January less one hour is 23:30 on 31 December, so day, month and year all change.
  const Case cases[] = {
      {"W+1", "2401010030", "20231231233000W+1"},
      {"S+2", "0012312330", "20001231213000S+2"},
      {"W-5", "9912311800", "19991231230000W-5"},
      {"W+0", "7001010000", "19700101000000W+0"},
      {"W-5:30", "2405090900", "20240509143000W-5:30"},
      {"W+5:30", "2405092000", "20240509143000W+5:30"},
      {"W+9:30", "2405100000", "20240509143000W+9:30"},
      {"W-3:30", "2402282200", "20240229013000W-3:30"},  // across a leap day
      {"S+13", "7001011300", "19700101000000S+13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.local);
    setdwtimezone(c.zone);
    EXPECT_EQ(ztozcdatum(c.local), c.zc);
    EXPECT_EQ(zctozdatum(c.zc), c.local);
  }
}

TEST_F(DateTimeTest, ZConnectToLocal)
{
  struct Case {
    const char *zc, *local;
  };
  // The rows run without setting a zone, so the shift comes from the date's own suffix. With
  // "W+1:75" the minutes become 59, and 14:30 plus 1:59 is 16:29. Where the hours are no number,
  // the minutes are ignored as well.
  const Case cases[] = {
      {"20231231233000W+1", "2401010030"},
      {"19991231230000W-5", "9912311800"},
      {"20240509143000W-5:30", "2405090900"},   // half-hour zone: 09:00, not 09:30
      {"20240509143000W+99", "2405100430"},     // clamped to 14 hours
      {"20240509143000W-99", "2405090030"},
      {"20240509143000W+14", "2405100430"},     // Kiribati: a zone in use, not clamped
      {"20240509143000W+x", "2405091430"},      // no number: no shift
      {"20240509143000W+1:75", "2405091629"},   // minutes clamped to 59
      {"20240509143000", "2405091430"},         // no zone
      {"20240509143000W+:30", "2405091430"},    // ":" too early: hours are no number
  };
  for (const Case& c : cases) EXPECT_EQ(zctozdatum(c.zc), c.local) << c.zc;
}

TEST_F(DateTimeTest, NoZoneShift)
{
  // Two-digit years from 70 on belong to the 1900s and those up to 69 to the 2000s; these two
  // dates sit on either side of that border.
  EXPECT_EQ(ztozcdatumntz("6912312359"), "20691231235900W+0");
  EXPECT_EQ(ztozcdatumntz("7001010000"), "19700101000000W+0");
}

TEST_F(DateTimeTest, AddHours)
{
  struct Case {
    const char* in;
    int hours;
    const char* out;
  };
  // The string is changed in place. Hours may span several days in either direction: 50 hours back
  // from 14:30 on 9 May is two days and two hours, hence 12:30 on 7 May.
  const Case cases[] = {
      {"2402282330", 1, "2402290030"},
      {"2303010030", -1, "2302282330"},
      {"2312312330", 1, "2401010030"},
      {"2401010030", -1, "2312312330"},
      {"2302282330", 1, "2303010030"},
      {"0002282330", 1, "0002290030"},     // 2000 is a leap year
      {"2405091430", 0, "2405091430"},
      {"2405091430xy", 2, "2405091630xy"}, // within the day the tail stays
      {"2405092330xy", 2, "2405100130"},   // across days it is dropped
      {"2413312330", 1, "2501010030"},     // month 13 counts as December
      {"2400010030", -1, "2312312330"},    // month 0 counts as January
      {"2405091430", 48, "2405111430"},    // more than a day
      {"2405091430", -50, "2405071230"},
  };
  for (const Case& c : cases) {
    std::string d = c.in;
    addd(d, c.hours);
    EXPECT_EQ(d, c.out) << c.in << " " << c.hours;
  }
}

TEST_F(DateTimeTest, DecodeTimeZone)
{
  struct Case {
    const char* zone;
    bool neg;
    int h, m;
    bool dst;
  };
  // The sign is kept apart in isnegative, so hours and minutes are never below zero. The limit
  // here is 23 hours, wider than the 14 that zctozdatum() accepts.
  const Case cases[] = {{"W+1", false, 1, 0, false},   {"S+2", false, 2, 0, true},
                        {"W-5:30", true, 5, 30, false}, {"S-12:45", true, 12, 45, true},
                        {"", false, 0, 0, false},       {"W+", false, 0, 0, false},
                        // a damaged setting stays within a day
                        {"W+999999999", false, 23, 0, false}, {"W+1:75", false, 1, 59, false}};
  for (const Case& c : cases) {
    const TimeZone tz = decodetimezone(c.zone);
    EXPECT_EQ(tz.isnegative, c.neg) << c.zone;
    EXPECT_EQ(tz.tzhours, c.h) << c.zone;
    EXPECT_EQ(tz.tzminutes, c.m) << c.zone;
    EXPECT_EQ(tz.isdst, c.dst) << c.zone;
  }
  // Without an argument the zone in force is decoded.
  setdwtimezone("S+2");
  EXPECT_EQ(decodetimezone().tzhours, 2);
  resetdatetimeunit();
  EXPECT_EQ(dwtimezone(), "W+0");
}

// Local dates against the C library's calendar: the ZConnect date is the
// local time less the zone's offset, and converting back gives the local
// date again, for whole-hour and half-hour zones alike.
TEST_F(DateTimeTest, ZoneShiftsAgreeWithTheCalendar)
{
  // The fixed seed makes a failure repeat with the same dates.
  std::mt19937 rng(1107);
  const int offsets[] = {0, 60, 120, -300, -330, 330, 570, -570, 345, 780, -780, -210};
  for (int i = 0; i < 2000; ++i) {
    // The list mixes whole-hour offsets with half-hour ones and one of 5:45, on both sides of UTC.
    const int offset = offsets[rng() % std::size(offsets)];
    // Local times from 1971 to 2068, whole minutes.
    const time_t local = 31536000 + static_cast<time_t>(rng() % 3090000000u) / 60 * 60;
    // gmtime_r() splits the count without applying the zone of the machine, so the test gives the
    // same result wherever it runs. The local fields come from a count that is treated as if it
    // were UTC.
    struct tm l, u;
    gmtime_r(&local, &l);
    const time_t utc = local - offset * 60;
    gmtime_r(&utc, &u);
    char zn[64], zc[96];
    std::snprintf(zn, sizeof zn, "%02d%02d%02d%02d%02d", l.tm_year % 100, l.tm_mon + 1, l.tm_mday,
                  l.tm_hour, l.tm_min);
    const std::string zone = zonetext(offset);
    std::snprintf(zc, sizeof zc, "%04d%02d%02d%02d%02d00%s", u.tm_year + 1900, u.tm_mon + 1,
                  u.tm_mday, u.tm_hour, u.tm_min, zone.c_str());
    setdwtimezone(zone);
    ASSERT_EQ(ztozcdatum(zn), zc) << zn << " " << zone;
    ASSERT_EQ(zctozdatum(zc), zn) << zc;
  }
}

TEST_F(DateTimeTest, RfcDate)
{
  const DateTime dt{2024, 5, 9, 14, 5, 7};
  setdwtimezone("W+1");
  // The time given is already local: the zone is only appended, never added to the hours. The
  // weekday is worked out from the date.
  EXPECT_EQ(datetimetorfcdatetime(dt), "Thu, 9 May 2024 14:05:07 +0100");
  setdwtimezone("W-5:30");
  EXPECT_EQ(datetimetorfcdatetime(dt), "Thu, 9 May 2024 14:05:07 -0530");
  setdwtimezone("S+2");
  // The offset in an "S" setting already includes the summer hour, so S+2 is written as +0200 and
  // not +0300.
  EXPECT_EQ(datetimetorfcdatetime({2000, 2, 29, 0, 0, 0}), "Tue, 29 Feb 2000 00:00:00 +0200");
  // Impossible dates are refused, not rolled over to 1 March.
  EXPECT_THROW(datetimetorfcdatetime({2023, 2, 29, 0, 0, 0}), DateError);
  EXPECT_THROW(datetimetorfcdatetime({2024, 13, 1, 0, 0, 0}), DateError);
}

// A thousand random instants and zones against Python's email.utils. Python
// writes the day with two digits, which RFC 2822 allows; we write it
// without a leading zero, so that digit is dropped before comparing.
TEST_F(DateTimeTest, RfcDateAgreesWithPython)
{
  // mkdtemp() replaces the six X characters in place, so it needs the writable buffer of the
  // string and this ending.
  std::string dir = ::testing::TempDir() + "dunrik-date-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string input = dir + "/instants", script = dir + "/fmt.py";
  // The unnamed stream is destroyed at the end of the statement, which writes the script out and
  // closes it before Python is started.
  std::ofstream(script) << "import sys, datetime, email.utils\n"
                           "for line in open(sys.argv[1]):\n"
                           "    t, off = map(int, line.split())\n"
                           "    tz = datetime.timezone(datetime.timedelta(minutes=off))\n"
                           "    print(email.utils.format_datetime(datetime.datetime.fromtimestamp(t, tz)))\n";
  std::mt19937 rng(2822);
  std::vector<std::string> ours;
  {
    // The inner block closes the input file before popen(), so that Python reads all thousand
    // lines and not just what had been flushed.
    std::ofstream in(input);
    for (int i = 0; i < 1000; ++i) {
      const time_t t = static_cast<time_t>(rng() % 4102444800u);  // 1970 to 2099
      int offset = static_cast<int>(rng() % 14) * 60 + static_cast<int>(rng() % 4) * 15;
      if (rng() % 2 && offset) offset = -offset;
      in << t << " " << offset << "\n";
      // Our function takes local fields, so the offset is added before splitting; the script gets
      // the plain instant and does the same through its timezone object.
      const time_t local = t + offset * 60;
      struct tm l;
      gmtime_r(&local, &l);
      setdwtimezone(zonetext(offset));
      ours.push_back(datetimetorfcdatetime(
          {l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec}));
    }
  }
  std::FILE* p = popen(("python3 '" + script + "' '" + input + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[128];
  size_t i = 0;
  for (; std::fgets(buf, sizeof buf, p); ++i) {
    std::string py(buf);
    py.pop_back();
    // The day starts at index 5, after a text such as "Thu, ": "Thu, 09 May" becomes "Thu, 9 May".
    if (py.size() > 5 && py[5] == '0') py.erase(5, 1);
    ASSERT_LT(i, ours.size());
    ASSERT_EQ(ours[i], py) << "instant " << i;
  }
  // A script that fails, or stops early, would leave too few lines to compare; the exit status and
  // the line count catch that.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(i, ours.size());
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(DateTimeTest, ZConnectDateTime)
{
  EXPECT_EQ(datetimetozcdatetime({2024, 5, 9, 14, 5, 7}), "20240509140507");
  // The zone suffix is skipped when reading: the hour stays 14 and is not shifted.
  EXPECT_EQ(zcdatetimetodatetime("20240509140507W+1"), (DateTime{2024, 5, 9, 14, 5, 7}));
  EXPECT_EQ(zcdatetimetodatetime("20000229235959"), (DateTime{2000, 2, 29, 23, 59, 59}));
  EXPECT_EQ(zcdatetimetodatetime("2024050914"), (DateTime{2024, 5, 9, 14, 0, 0}));  // missing fields are 0
  for (const char* bad : {"20230229000000", "20241301000000", "2024AB09140507", "20240509246000", ""})
    EXPECT_THROW(zcdatetimetodatetime(bad), DateError) << bad;
}

TEST_F(DateTimeTest, PackedDate)
{
  const uint32_t l = datetimetolongdate({2024, 5, 9, 14, 30, 59});
  // From the top the fields are the year less 1900, then month, day, hour and minute in 4, 5, 5
  // and 6 bits. The shift binds tighter than the &, so each line moves a field down and then masks
  // it. The lowest four bits stay zero, which is why the seconds are lost on the way back.
  EXPECT_EQ(l >> 24, 124u);
  EXPECT_EQ(l >> 20 & 15, 5u);
  EXPECT_EQ(l >> 15 & 31, 9u);
  EXPECT_EQ(l >> 10 & 31, 14u);
  EXPECT_EQ(l >> 4 & 63, 30u);
  EXPECT_EQ(l & 15, 0u);
  EXPECT_EQ(longdatetodatetime(l), (DateTime{2024, 5, 9, 14, 30, 0}));
  EXPECT_EQ(datetimetolongdate({1970, 1, 1, 0, 0, 0}) >> 24, 70u);
  EXPECT_EQ(datetimetolongdate({2069, 12, 31, 23, 59, 0}) >> 24, 169u);
  // Packed dates order as unsigned numbers, also past bit 31 (2028 on).
  EXPECT_LT(datetimetolongdate({1999, 12, 31, 23, 59, 0}), datetimetolongdate({2000, 1, 1, 0, 0, 0}));
  // The year 2030 is stored as 130, which sets bit 31; compared as signed numbers the later date
  // would come first.
  EXPECT_LT(datetimetolongdate({2027, 12, 31, 23, 59, 0}), datetimetolongdate({2030, 1, 1, 0, 0, 0}));
  // Zero unpacks to month 0 and day 0, which is no date.
  EXPECT_THROW(longdatetodatetime(0), DateError);
}

}  // namespace
}  // namespace dunrik
