/*
 * Checks the conversion of mail dates to the ZConnect form, which holds universal time in 14
 * digits followed by "W" or "S" and the zone, and the routines between that form and the short
 * local one of ten digits. Expected values come from tables in the code and from a data file. The
 * local zone is global state, so the order of the calls that set and reset it matters.
 */
#include "msgformat/rfcdate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/datetime.h"

namespace dunrik {
namespace {

// The time is moved to universal time while the zone is kept as text: 14:07:33 -0530 becomes
// 19:37:33 with "W-05:30". The year 99 is read as 1999 but 69 as 2069. A zone beyond 14 hours is
// cut to 14, and text without a usable date gives the start of 2000.
TEST(RfcDate, Table)
{
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Tue, 5 Mar 2002 14:07:33 +0100", "20020305130733W+01"},
      {"Tue, 5 Mar 2002 14:07:33 -0530", "20020305193733W-05:30"},
      {"5 Mar 2002 23:30 -0130", "20020306010000W-01:30"},
      {"1 Mar 2004 00:30 +0100", "20040229233000W+01"},
      {"1 Mar 2003 00:30 +0100", "20030228233000W+01"},
      {"1 Jan 99 0100 GMT", "19990101010000W+00"},
      {"1 Jan 69 12:00 +0000", "20690101120000W+00"},
      {"Mar 5, 2002 10:00", "20020305100000W+00"},
      {"", "20000101000000W+00"},
      {"1 Jan 2002 12:00 +1400", "20011231220000W+14"},
      {"1 Jan 2002 12:00 +1500", "20011231220000W+14"},
      {"31 Dec 2002 23:30:00 -0100", "20030101003000W-01"},
      {"Fri,\t1 Jan 2010 10:00 +02", "20100101080000W+02"},
      {"garbage", "20000101000000W+00"},
      {"99999 xyz 99999 99:99:99 +", "20990201043999W+00"},
  };
  for (const Case& c : cases) EXPECT_EQ(rfc2zdate(c.in), c.want) << c.in;
}

TEST(RfcDate, NeverBreaksOnOddInput)
{
  for (const char* s : {",", " ,", "a,b,c", "1 , 2", ", , ,", "-", "1 Jan 2000 12:00 -", "1 Jan 2000 1:2:3 +9999"}) {
    std::string r = rfc2zdate(s);
    // Fourteen digits and the shortest zone, such as "W+00", make 18 characters; the letter
    // follows at index 14.
    EXPECT_GE(r.size(), 18u) << s;
    EXPECT_EQ(r[14], 'W') << s;
  }
}

// The date routines the header writer and reader use.
TEST(ZDates, LocalAndZConnectForms)
{
  setdwtimezone("W+1");
  EXPECT_EQ(ztozcdatum("2401010030"), "20231231233000W+1");
  EXPECT_EQ(zctozdatum("20231231233000W+1"), "2401010030");
  setdwtimezone("S+2");
  EXPECT_EQ(ztozcdatum("0012312330"), "20001231213000S+2");
  // Undoes the zone set above. The calls that follow take the offset from the string itself: 23:00
  // with W-5 is 18:00.
  resetdatetimeunit();
  EXPECT_EQ(zctozdatum("19991231230000W-5"), "9912311800");
  EXPECT_EQ(zctozdatum("19991231000000W+99"), "9912311400");
  // +14 is a zone in use (Kiribati), read as it stands: 12:00 universal
  // time is 02:00 the next day there
  EXPECT_EQ(zctozdatum("20240101120000W+14"), "2401020200");
  EXPECT_EQ(zctozdatum("20240101120000W-12"), "2401010000");
  EXPECT_EQ(zctozdatum("20020305130733W+01"), "0203051407");
  EXPECT_EQ(zctozdatum(""), "");
  EXPECT_EQ(zctozdatum("x"), "");

  struct Case {
    const char* in;
    int hours;
    const char* want;
  } cases[] = {
      {"2402282330", 1, "2402290030"},
      {"2303010030", -1, "2302282330"},
      {"2312312330", 1, "2401010030"},
      {"2401011000", 0, "2401011000"},
      {"24010110", 5, "24010115"},
  };
  for (const Case& c : cases) {
    std::string d = c.in;
    addd(d, c.hours);
    EXPECT_EQ(d, c.want) << c.in << " " << c.hours;
  }
  // The results are left unchecked; the point is that malformed dates pass through without an
  // exception or a crash.
  for (const char* odd : {"", "x", "99999999999999", "--------"}) {
    std::string d = odd;
    addd(d, -13);
    addd(d, 13);
  }
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

// Dates with whole-hour and half-hour zones against Python's email.utils.
TEST(RfcDate, AgreesWithOracleTable)
{
  std::ifstream f(std::string(DUNRIK_TEST_DATA) + "/zconnect/rfcdates.tsv");
  ASSERT_TRUE(f);
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(rfc2zdate(line.substr(0, tab)), line.substr(tab + 1)) << line;
    ++n;
  }
  // Guards against a shortened data file, which would otherwise pass with fewer comparisons.
  EXPECT_EQ(n, 300);
}

}  // namespace
}  // namespace dunrik
