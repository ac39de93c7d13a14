/*
 * Tests the replaceable clock: while a ClockGuard is in scope, clock() is the FakeClock it was
 * given, and sleeps and polls move that clock instead of waiting.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>

namespace dunrik {
namespace {

TEST(Clock, FakeClockMovesBothClocksTogether)
{
  // Starts a second before midnight: the difference of 1 below holds only if sec runs on across
  // the day, as a 0 to 59 field would give -59.
  FakeClock fc(2024, 3, 1, 23, 59, 59);
  ClockGuard g(fc);
  MonoTime m0 = clock().now();
  WallTime w0 = clock().wallnow();
  EXPECT_EQ(w0.msec, 0);
  clock().sleep(seconds(1.25));
  EXPECT_EQ(clock().now() - m0, seconds(1.25));
  WallTime w1 = clock().wallnow();
  EXPECT_EQ(w1.sec - w0.sec, 1);
  EXPECT_EQ(w1.msec, 250);

  // From here a reading itself moves the time, so b, read after a, is one step later.
  fc.setautostep(std::chrono::milliseconds(3));
  MonoTime a = clock().now(), b = clock().now();
  EXPECT_EQ(b - a, std::chrono::milliseconds(3));
}

TEST(Clock, GuardRestoresTheSystemClock)
{
  MonoTime before = clock().now();
  {
    FakeClock fc;
    ClockGuard g(fc);
    EXPECT_EQ(clock().now(), MonoTime{});
  }
  EXPECT_GE(clock().now(), before);
}

TEST(Clock, SecondsNeverOverflow)
{
  EXPECT_EQ(seconds(0.5), std::chrono::milliseconds(500));
  EXPECT_EQ(seconds(-2), std::chrono::seconds(-2));
  // Only the order is checked, not the limit: huge values must not wrap round to the other sign.
  EXPECT_GT(seconds(1e300), seconds(1e9));
  EXPECT_LT(seconds(-1e300), seconds(-1e9));
  EXPECT_EQ(seconds(std::nan("")), MonoDuration::zero());
  EXPECT_DOUBLE_EQ(toseconds(seconds(12.5)), 12.5);
}

TEST(Clock, FakePollDoesNotWaitAndAdvancesWhenNothingIsReady)
{
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FakeClock fc;
  ClockGuard g(fc);
  pollfd p{fds[0], POLLIN, 0};
  MonoTime t0 = clock().now();
  EXPECT_EQ(clock().pollfds(&p, 1, std::chrono::seconds(30)), 0);
  EXPECT_EQ(clock().now() - t0, std::chrono::seconds(30));
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  // With a byte waiting, poll returns at once and the clock stays at the 30 seconds of the first
  // call.
  EXPECT_EQ(clock().pollfds(&p, 1, std::chrono::seconds(30)), 1);
  EXPECT_EQ(clock().now() - t0, std::chrono::seconds(30));
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace dunrik
