/*
 * Checks the calendar's date steps, weekdays, summer time and holidays against tables of known
 * dates. The helper day() builds dates from plain numbers, and text() turns results back into
 * strings, so that a failed comparison shows readable dates. The calendar keeps the year last
 * asked about in the shared variable jahr, so the fixture calls resetcalendar() before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/calendar.h"

namespace dunrik {

namespace {

class Calendar : public testing::Test {
 protected:
  void SetUp() override { resetcalendar(); }
  void TearDown() override { resetcalendar(); }
};

// The numbers are narrowed without a range check, which lets the tests pass impossible months such
// as 0 and 13.
fdate day(int t, int m, int j)
{
  return fdate{static_cast<uint8_t>(t), static_cast<uint8_t>(m), static_cast<uint16_t>(j)};
}

// Day and month are not padded: 19 April 1981 gives "19.4.1981", whereas the string functions such
// as nextd() work with "19.04.1981".
std::string text(const fdate& d)
{
  return std::to_string(d.t) + "." + std::to_string(d.m) + "." + std::to_string(d.j);
}

}  // namespace

TEST_F(Calendar, StepsOverMonthAndYearEnds)
{
  struct Case {
    fdate from;
    bool forward;
    fdate to;
  };
  // The 1900 and 2000 rows hold the century rule: a year divisible by 100 is a leap year only if
  // 400 divides it too. Months out of range are pulled to the nearest real one before stepping, so
  // 5.13.2024 goes on to 6.12.2024 and 1.0.2024 goes back to 31.12.2023.
  const Case cases[] = {
      {day(28, 2, 2024), true, day(29, 2, 2024)},  {day(28, 2, 2023), true, day(1, 3, 2023)},
      {day(31, 12, 2023), true, day(1, 1, 2024)},  {day(28, 2, 1900), true, day(1, 3, 1900)},
      {day(28, 2, 2000), true, day(29, 2, 2000)},  {day(1, 3, 2024), false, day(29, 2, 2024)},
      {day(1, 1, 2024), false, day(31, 12, 2023)}, {day(1, 3, 2023), false, day(28, 2, 2023)},
      {day(5, 13, 2024), true, day(6, 12, 2024)},  {day(31, 13, 2024), true, day(1, 1, 2025)},
      {day(5, 0, 2024), true, day(6, 1, 2024)},    {day(1, 0, 2024), false, day(31, 12, 2023)},
  };
  for (const auto& c : cases) {
    fdate d = c.from;
    if (c.forward) incd(d);
    else decd(d);
    EXPECT_EQ(text(d), text(c.to)) << text(c.from);
  }
  EXPECT_EQ(nextd("28.02.2024"), "29.02.2024");
  EXPECT_EQ(nextd("31.12.1999"), "01.01.2000");
  EXPECT_EQ(prevd("01.03.2100"), "28.02.2100");
}

TEST_F(Calendar, Weekdays)
{
  // Weekdays count from Monday as 1 to Sunday as 7.
  EXPECT_EQ(ddow(day(1, 1, 2024)), 1);
  EXPECT_EQ(ddow(day(3, 3, 2024)), 7);
  // A date of zeros gives Monday instead of failing.
  EXPECT_EQ(ddow(day(0, 0, 0)), 1);
  EXPECT_EQ(ddow(day(1, 1, 2000)), 6);
  EXPECT_EQ(dow("29.02.2024"), 4);
  EXPECT_EQ(dowst("01.01.2024"), "Mo");
  EXPECT_EQ(dowst("07.01.2024"), "So");
  // A run of days walks the weekdays in order.
  fdate d = day(25, 12, 1999);
  // The 800 days from Christmas 1999 run into March 2002, so they cross the leap day of 2000 and
  // three year ends.
  int w = ddow(d);
  for (int i = 0; i < 800; ++i) {
    incd(d);
    // Sunday wraps to Monday: 7 % 7 + 1 is 1, while 6 % 7 + 1 is 7.
    w = w % 7 + 1;
    ASSERT_EQ(ddow(d), w) << text(d);
  }
}

TEST_F(Calendar, DaylightSaving)
{
  EXPECT_FALSE(sommer("31.03.2024", "01:59"));
  EXPECT_TRUE(sommer("31.03.2024", "02:00"));
  // On the last Sunday in October the hour from 02:00 occurs twice on the clock; the text cannot
  // tell the two apart, and both count as summer time.
  EXPECT_TRUE(sommer("27.10.2024", "02:59"));
  EXPECT_FALSE(sommer("27.10.2024", "03:00"));
  EXPECT_FALSE(sommer("30.03.2024", "12:00"));
  EXPECT_TRUE(sommer("15.07.2024", "00:00"));
  EXPECT_FALSE(sommer("28.10.2024", "00:00"));
  EXPECT_FALSE(sommer("15.01.2024", "12:00"));
  // 2023: last Sundays are 26 March and 29 October.
  EXPECT_TRUE(sommer("26.03.2023", "02:00"));
  EXPECT_FALSE(sommer("25.03.2023", "23:59"));
  EXPECT_TRUE(sommer("28.10.2023", "23:59"));
}

TEST_F(Calendar, HolidaysOf2024)
{
  // Easter 2024 is 31 March. The movable days follow from it: two days before, then 1, 39 and 50
  // days after, giving 29 March, 1 April, 9 May and 20 May.
  const fdate holidays[] = {day(1, 1, 2024),  day(29, 3, 2024), day(1, 4, 2024),
                            day(1, 5, 2024),  day(9, 5, 2024),  day(20, 5, 2024),
                            day(3, 10, 2024), day(25, 12, 2024), day(26, 12, 2024)};
  for (const auto& h : holidays) EXPECT_TRUE(isfeiertag(h)) << text(h);
  EXPECT_FALSE(isfeiertag(day(24, 12, 2024)));
  EXPECT_FALSE(isfeiertag(day(31, 3, 2024)));  // Easter Sunday is a Sunday anyway
  // The next query is for another year, so the movable days must be worked out anew: 1 April is a
  // holiday in 2024 but not in 2025.
  EXPECT_EQ(jahr, 2024);
  EXPECT_TRUE(isfeiertag(day(21, 4, 2025)));  // Easter Monday 2025
  EXPECT_FALSE(isfeiertag(day(1, 4, 2025)));
  for (int y = 1990; y < 2030; ++y) EXPECT_TRUE(isfeiertag(day(3, 10, y)));
}

// Easter Sunday 1900-2099 against ncal (tools/gen_easter_table.sh).
TEST_F(Calendar, EasterMatchesNcal)
{
  std::ifstream in(std::string(DUNRIK_TEST_DATA) + "/calendar/easter.txt");
  ASSERT_TRUE(in);
  int year, month, dayofmonth, count = 0;
  while (in >> year >> month >> dayofmonth) {
    fdate e = easter(static_cast<uint16_t>(year));
    EXPECT_EQ(text(e), text(day(dayofmonth, month, year)));
    ++count;
  }
  // The loop ends quietly at the first line it cannot read, so the count is what reveals a short
  // or damaged table.
  EXPECT_EQ(count, 200);
  // In these two years the plain Gauss formula gives a date one week too late, so they test its
  // exceptions.
  EXPECT_EQ(text(easter(1981)), "19.4.1981");
  EXPECT_EQ(text(easter(1954)), "18.4.1954");
}

}  // namespace dunrik
