#include "transport/timer.h"

#include <time.h>

#include <cmath>

#include "base/debug.h"
#include "base/resets.h"

namespace dunrik {

namespace {

int32_t speed = 0;
bool calibrated = false;

// The passes of one busy-wait step; volatile so that the loop is not
// optimised away.
void onepass()
{
  volatile int k = 0;
  for (int i = 0; i <= 100; ++i) k = 1 - k;
}

}  // namespace

int32_t getticks()
{
  WallTime w = clock().wallnow();
  std::tm tm{};
  ::localtime_r(&w.sec, &tm);
  return tm.tm_hour * 360000 + tm.tm_min * 6000 + tm.tm_sec * 100 + w.msec / 10;
}

int32_t tickdiff(int32_t later, int32_t earlier)
{
  // The unsigned difference modulo one day: later before earlier means a
  // midnight lay between them.
  uint32_t d = static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier);
  if (later < earlier) d += ticksperday;
  return static_cast<int32_t>(d % ticksperday);
}

void TTimer::init()
{
  start();
  settimeout(0);
}

void TTimer::start() { initticks_ = clock().now(); }

void TTimer::settimeout(double timeoutsec)
{
  if (timeoutsec > 0 && timeoutsec < 0.07) debuglog("Timer", "Timeout set critically low.", 1);
  timeoutticks_ = clock().now() + seconds(timeoutsec);
}

double TTimer::secstotimeout() const { return toseconds(timeoutticks_ - clock().now()); }

bool TTimer::timeout() const { return clock().now() >= timeoutticks_; }

double TTimer::elapsedsec() const { return toseconds(clock().now() - initticks_); }

int32_t calibrate()
{
  calibrated = true;
  speed = 0;
  // A clock that does not move (a fake in a test) must not hang us: the
  // measurement gives up after a generous number of passes.
  constexpr int32_t maxpasses = 50000000;
  int32_t t0 = getticks();
  for (int32_t n = 0; getticks() == t0 && n < maxpasses; ++n) {
  }
  int32_t t1 = getticks();
  while (getticks() == t1 && speed < maxpasses) {
    onepass();
    ++speed;
  }
  return speed;
}

void waittime(double milliseconds)
{
  if (!calibrated) calibrate();
  double passes = std::nearbyint(100.0 * milliseconds / 1000.0 * speed);
  for (double i = 0; i < passes; ++i) onepass();
}

void resettimerunit()
{
  speed = 0;
  calibrated = false;
}

namespace {

const ResetRegistration registeredreset{"transport/timer", resettimerunit};

}  // namespace

}  // namespace dunrik
