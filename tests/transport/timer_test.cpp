/*
 * Runs the time-of-day ticks and TTimer against a fake clock, so that time moves in steps chosen
 * by the test. A ClockGuard makes the timer code read the FakeClock for as long as the guard
 * lives. The fixture starts ten seconds before midnight, which takes the longer waits across the
 * point where the ticks start again at 0.
 */
#include "transport/timer.h"

#include <gtest/gtest.h>

#include "../objcom/logged.h"

namespace dunrik {
namespace {

// Milliseconds below a full hundredth are cut off, not rounded: 1.999 s gives 199.
TEST(Ticks, TimeOfDayInHundredths)
{
  struct Case {
    int h, m, s, ms;
    int32_t ticks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 0, 0, 9, 0},
      {0, 0, 1, 999, 199},
      {12, 34, 56, 780, 12 * 360000 + 34 * 6000 + 5678},
      {23, 59, 59, 990, 8639999},
  };
  for (const Case& c : cases) {
    FakeClock fc;
    fc.setlocal(2024, 6, 1, c.h, c.m, c.s, c.ms);
    ClockGuard g(fc);
    EXPECT_EQ(getticks(), c.ticks) << c.h << ":" << c.m << ":" << c.s << "." << c.ms;
  }
}

// A negative difference means that midnight lay between the readings, and a day of 8640000 ticks
// is added: 1000 - 8639000 + 8640000 = 2000.
TEST(Ticks, DifferencesAcrossMidnight)
{
  EXPECT_EQ(tickdiff(500, 200), 300);
  EXPECT_EQ(tickdiff(200, 200), 0);
  EXPECT_EQ(tickdiff(1000, 8639000), 2000);  // 23:59:50 to 00:00:10
  EXPECT_EQ(tickdiff(0, 8639999), 1);
}

class Timer : public ::testing::Test {
 protected:
  void SetUp() override { resetdebuglog(); }
  void TearDown() override { resetdebuglog(); }
  // Must stay declared before the guard, which refers to it: members are destroyed in reverse
  // order.
  FakeClock fc{2024, 12, 31, 23, 59, 50};
  ClockGuard guard{fc};
};

TEST_F(Timer, FreshTimerHasStartedAndExpired)
{
  TTimer t;
  EXPECT_TRUE(t.timeout());
  EXPECT_LE(t.secstotimeout(), 0);
  EXPECT_EQ(t.elapsedsec(), 0);
  fc.advance(0.25);
  EXPECT_DOUBLE_EQ(t.elapsedsec(), 0.25);
  t.settimeout(0);
  EXPECT_TRUE(t.timeout());
}

TEST_F(Timer, DeadlineInstantCountsAsExpired)
{
  TTimer t;
  t.settimeout(5);
  fc.advance(4.999);
  EXPECT_FALSE(t.timeout());
  EXPECT_NEAR(t.secstotimeout(), 0.001, 1e-9);
  fc.advance(0.001);
  EXPECT_TRUE(t.timeout());
  EXPECT_EQ(t.secstotimeout(), 0);
  fc.advance(1);
  EXPECT_DOUBLE_EQ(t.secstotimeout(), -1);
}

TEST_F(Timer, DeadlineAcrossMidnightExpiresOnTime)
{
  TTimer t;
  EXPECT_EQ(getticks(), 8639000);
  // The deadline lies at 8639000 + 2000 = 8641000, a tick value the clock never shows because it
  // wraps at 8640000.
  t.settimeout(20);
  fc.advance(10);
  EXPECT_EQ(getticks(), 0);  // 00:00:00 of the next day
  EXPECT_FALSE(t.timeout());
  fc.advance(9.99);
  EXPECT_FALSE(t.timeout());
  fc.advance(0.01);
  EXPECT_TRUE(t.timeout());
  EXPECT_EQ(getticks(), 1000);  // 00:00:10
  EXPECT_DOUBLE_EQ(t.elapsedsec(), 20);
}

TEST_F(Timer, RunningTimerCanBeMovedAndEnded)
{
  TTimer t;
  t.settimeout(10);
  fc.advance(4);
  // 6 s are left, so this sets 7; after 6.5 more, 0.5 remains, and taking off a second puts the
  // deadline in the past.
  t.settimeout(t.secstotimeout() + 1);  // a key handler adds a second
  fc.advance(6.5);
  EXPECT_FALSE(t.timeout());
  t.settimeout(t.secstotimeout() - 1);
  EXPECT_TRUE(t.timeout());
  t.settimeout(30);
  t.settimeout(0);  // ends the wait at once
  EXPECT_TRUE(t.timeout());
}

TEST_F(Timer, CriticallyLowTimeoutIsLogged)
{
  struct Case {
    double secs;
    // Only positive values below 0.07 log; zero and negative ones are ordinary ways to end a wait.
    bool logged;
  } cases[] = {{0.05, true}, {0.069, true}, {0.07, false}, {0, false}, {-3, false}, {1, false}};
  for (const Case& c : cases) {
    resetdebuglog();
    TTimer t;
    t.settimeout(c.secs);
    auto lines = test::loggedunder("Timer");
    EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.secs;
    if (c.logged && !lines.empty()) {
      EXPECT_EQ(lines[0], "Timeout set critically low.");
      EXPECT_EQ(badgelevel("Timer") >= 1, true);
    }
  }
}

TEST_F(Timer, NegativeTimeoutHasAlreadyPassed)
{
  TTimer t;
  t.settimeout(-2);
  EXPECT_TRUE(t.timeout());
  EXPECT_DOUBLE_EQ(t.secstotimeout(), -2);
}

TEST_F(Timer, BusyWaitCalibratesOnAMovingClock)
{
  resettimerunit();
  // The test cannot call advance() while calibrate() runs, so the clock has to step by itself.
  fc.setautostep(std::chrono::microseconds(500));
  int32_t speed = calibrate();
  EXPECT_GT(speed, 0);
  EXPECT_LT(speed, 1000);
  waittime(10);  // returns: its passes are counted, not timed
  waittime(0);
  waittime(-5);
  resettimerunit();
}

}  // namespace
}  // namespace dunrik
