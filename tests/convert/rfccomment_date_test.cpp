// RFC 822 comment removal and the converter's RFC date conversion.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "convert/rfccomment.h"
#include "convert/rfcdatez.h"

namespace dunrik {
namespace {

// Removing a comment keeps the blanks on both sides, so "a (x) b" leaves two. A quote inside a
// comment opens no quoted string, while parentheses within quotes or behind a backslash are text.
// If the outer parenthesis is never closed, all from there on stays, even an inner pair that is
// complete.
TEST(RfcComment, Table)
{
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"text (one (two) three) more", "text  more"},
      {"a (x) b", "a  b"},
      {"a \"(x)\" b", "a \"(x)\" b"},
      {"(a \"b) c", " c"},
      {"a \\( b (c) d", "a \\( b  d"},
      {"(a\\)b) c", " c"},
      {"a (unclosed", "a (unclosed"},
      {"a (x (y) unclosed", "a (x (y) unclosed"},
      {"a ) b (c) d", "a ) b  d"},
      {"\"a\\\"(b)\" (c)", "\"a\\\"(b)\" "},
      {"<id@host> (comment)", "<id@host> "},
      {"trailing \\", "trailing \\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rfcremovecomments(c.in), c.want) << c.in;
}

TEST(TorvikDate, Table)
{
  // The wanted value is the time in UTC, then the zone the input named. 00:30 on 1 Jan 2000 at
  // +0100 is 23:30 on 31 Dec 1999, so day, month and year all have to step back. A second of 60
  // survives the shift. Two-digit years turn at 70: 69 gives 2069, 70 gives 1970.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Sun, 3 Jan 1999 10:15:00 +0100", "19990103091500W+01"},
      {"3 Jan 99 10:15 MEST", "19990103081500S+02"},
      {"1 Jan 2000 00:30:00 +0100", "19991231233000W+01"},
      {"28 Feb 2000 23:00:00 -0200", "20000229010000W-02"},
      {"28 Feb 1999 23:00:00 -0200", "19990301010000W-02"},
      {"5 Jan 1999 1015 GMT", "19990105101500W+00"},
      {"5 Jan 1999 101 GMT", "19990105000000W+00"},
      {"5 Jan 1999 10:15 XYZ", "19990105101500W+00"},
      {"5 Jan 1999 10:15", "19990105101500W+00"},
      {"Thu, 31 Dec 1998 23:59:60 PST", "19990101075960W-08"},
      {"March 5, 1999", "19990105000000W+00"},
      {"Jan 3, 1999 10:15", "19990103101500W+00"},
      {"Mon Jan 3, 1999 10:15", "19990103101500W+00"},
      {"3 March 1999", "19990103000000W+00"},
      {"3 jan 1999", "19990103000000W+00"},
      {"3 JAN 1999", "19990103000000W+00"},
      {"3 dec 1999", "19991203000000W+00"},
      {"3 Jan 69 12:00 +0000", "20690103120000W+00"},
      {"3 Jan 70 12:00 +0000", "19700103120000W+00"},
      {"1 Jan 2000 05:30 IST", "20000101000000W+05:30"},
      {"1 Jan 2000 20:00 NST", "20000101233000W-03:30"},
      {"1 Jan 2000 10:30 CADT", "20000101000000S+10:30"},
      {"1 Jan 2000 12:00 nzdt", "19991231230000S+13"},
      {"1 Jan 2000 12:00 EDT", "20000101160000S-04"},
      {"1 Jan 2000 12:00 Z", "20000101120000W+00"},
      {"Mon, 3 Jan 1999 9:05:00 +0100", "19990103080500W+01"},
      {"1 Jan 2000 10:00:-5 +0000", "20000101100000W+00"},
      {"Sun, 3 Feb, 1999 10:15 +0100", "19990103091500W+01"},
      {"Sun,\t3\tJan\t1999\t10:15\t+0100", "19990103091500W+01"},
      // With a blank in the value, words end at blanks only.
      {"Sun, 3 Jan 1999\t10:15 +0100", "20000103000000W+00"},
      {"31 Apr 2001 12:00 +0000", "20010501120000W+00"},
      {"", "20000101000000W+00"},
      {"garbage", "20000101000000W+00"},
      {", , ,", "20000101000000W+00"},
  };
  for (const Case& c : cases) EXPECT_EQ(zcrfc::rfc2zdate(c.in), c.want) << c.in;
}

// The common form is read on a short way; a blank behind the value or the
// month in capitals takes the general way, which must agree, for every
// day of a leap and a common year around the zones' extremes.
TEST(TorvikDate, CommonFormAgreesWithGeneralReading)
{
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Offsets such as -1799 and +0099 have minutes above 59. No result is written down for them;
  // both readings only have to agree.
  static const char* const kZones[] = {"+0000", "-0000", "+0100", "-0500", "+0530", "-0330", "+1400",
                                       "-1200", "+1545", "-1799", "+0099", "+0030"};
  // 99:99:99 is out of range on purpose, so that the short way cannot treat such fields
  // differently from the general one.
  static const char* const kTimes[] = {"00:00:00", "00:29:59", "12:34:56", "23:59:60", "23:30:00", "99:99:99"};
  char buf[64];
  int n = 0;
  for (int year : {1999, 2000, 2099})
    for (int m = 0; m < 12; ++m)
      for (int day = 1; day <= 31; ++day)
        for (int k = 0; k < 6; ++k) {
          // With the time fixed, twelve days in a row run through all twelve zones, so in every
          // month each time meets each zone.
          const char* zone = kZones[(day + m + k) % 12];
          // The weekday need not fit the date, and days run to 31 in every month, so dates like 31
          // Feb are compared too.
          std::snprintf(buf, sizeof buf, "%s, %d %s %d %s %s", day % 2 ? "Sun" : "wed", day, kMonths[m], year,
                        kTimes[k], zone);
          const std::string quick = zcrfc::rfc2zdate(buf);
          EXPECT_EQ(quick, zcrfc::rfc2zdate(std::string(buf) + " ")) << buf;
          std::string upper = buf;
          for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          EXPECT_EQ(quick, zcrfc::rfc2zdate(upper)) << buf;
          // The form without a weekday. The day has two digits, so offset 2 lies right behind it
          // and the insertion doubles the blank: "01 Jan" becomes "01  Jan".
          std::snprintf(buf, sizeof buf, "%02d %s %d %s %s", day, kMonths[m], year, kTimes[k], zone);
          EXPECT_EQ(zcrfc::rfc2zdate(buf), zcrfc::rfc2zdate(std::string(buf).insert(2, " "))) << buf;
          ++n;
        }
  // 6696 rounds; a loop that ran short would otherwise pass unnoticed.
  EXPECT_EQ(n, 3 * 12 * 31 * 6);
}

TEST(TorvikDate, ZoneNames)
{
  // Names match in any case, and hours carry no leading zero here, unlike in the converted dates.
  // UTC and an empty name both give an empty string.
  EXPECT_EQ(zcrfc::zonebyname("mesz"), "S+2");
  EXPECT_EQ(zcrfc::zonebyname("SADT"), "S+10:30");
  EXPECT_EQ(zcrfc::zonebyname("UTC"), "");
  EXPECT_EQ(zcrfc::zonebyname(""), "");
}

}  // namespace
}  // namespace dunrik
