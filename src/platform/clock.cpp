/*
 * Supplies the program's time through one replaceable pointer, which clock() reads and setclock()
 * changes. The fake clock derives monotonic and wall time from the same counter, elapsed_, which
 * sleeping, idle polling and the autostep of each read move on. ClockGuard instances must end in
 * the reverse order of their creation, as each puts back the clock it found.
 */
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace dunrik {

namespace {

class SystemClock : public Clock {
 public:
  MonoTime now() override
  {
    return std::chrono::time_point_cast<MonoDuration>(std::chrono::steady_clock::now());
  }
  WallTime wallnow() override
  {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return {ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000)};
  }
  void sleep(MonoDuration d) override
  {
    if (d > MonoDuration::zero()) std::this_thread::sleep_for(d);
  }
};

SystemClock systemclock;
Clock* current = nullptr;

}  // namespace

MonoDuration seconds(double s)
{
  // Clamped to about +-290 years so that huge or infinite values cannot
  // overflow the 64-bit count.
  constexpr double limit = 9.0e9;
  // fmin() ignores a NaN, so without this line NaN would become the upper limit.
  if (std::isnan(s)) s = 0;
  s = std::fmax(-limit, std::fmin(limit, s));
  return MonoDuration(static_cast<int64_t>(std::llround(s * 1e9)));
}

double toseconds(MonoDuration d) { return static_cast<double>(d.count()) / 1e9; }

int Clock::pollfds(pollfd* fds, unsigned long nfds, MonoDuration max)
{
  using std::chrono::milliseconds;
  // Rounded up so that a remaining 0.3 ms waits 1 ms and does not spin; a negative value would
  // make poll() wait forever.
  auto ms = std::chrono::ceil<milliseconds>(std::max(max, MonoDuration::zero())).count();
  if (ms > 1000000) ms = 1000000;
  return ::poll(fds, nfds, static_cast<int>(ms));
}

int FakeClock::pollfds(pollfd* fds, unsigned long nfds, MonoDuration max)
{
  int r = ::poll(fds, nfds, 0);
  if (r == 0 && max > MonoDuration::zero()) advance(max);
  return r;
}

Clock& clock() { return current ? *current : systemclock; }

void setclock(Clock* c) { current = c; }

std::time_t localtimet(int year, int month, int day, int hour, int minute, int second)
{
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

FakeClock::FakeClock(int year, int month, int day, int hour, int minute, int second)
{
  setlocal(year, month, day, hour, minute, second);
}

MonoTime FakeClock::now()
{
  elapsed_ += autostep_;
  return MonoTime(elapsed_);
}

WallTime FakeClock::wallnow()
{
  elapsed_ += autostep_;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed_ - wallorigin_).count() +
            wallmsec_;
  // Floor division, so that a wall time set "in the past" still works.
  int64_t sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  // The remainder is never negative: ms = -1 gives second -1 and 999 ms.
  return {wallbase_ + static_cast<std::time_t>(sec), static_cast<int>(ms - sec * 1000)};
}

void FakeClock::setlocal(int year, int month, int day, int hour, int minute, int second, int msec)
{
  wallbase_ = localtimet(year, month, day, hour, minute, second);
  // Wall time counts from this moment on, so the monotonic clock need not move.
  wallorigin_ = elapsed_;
  wallmsec_ = msec;
}

ClockGuard::ClockGuard(Clock& c) : prev_(&clock())
{
  setclock(&c);
}

// The system clock is stored again as nullptr, the value that stands for it in current.
ClockGuard::~ClockGuard() { setclock(prev_ == &systemclock ? nullptr : prev_); }

}  // namespace dunrik
