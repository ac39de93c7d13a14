// The program's clocks, injectable for tests: a monotonic clock for every
// time-out, stopwatch and idle step, the wall clock with sub-second
// resolution for the time of day, and the platform's delay. Everything that
// waits or measures time reads them through clock(), so a test can install
// a FakeClock and run a 30-second time-out in microseconds.
//
// Monotonic time points are nanoseconds from an arbitrary origin (64 bits:
// no overflow for centuries); differences of time points are signed
// durations, so an elapsed time or a deadline never wraps at midnight.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

struct pollfd;

namespace dunrik {

using MonoDuration = std::chrono::nanoseconds;
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, MonoDuration>;

// Seconds (fractional) as a monotonic duration, and back.
MonoDuration seconds(double s);
double toseconds(MonoDuration d);

// A wall-clock instant: seconds since 1970 (UTC) and the milliseconds of
// the current second.
struct WallTime {
  std::time_t sec = 0;
  int msec = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual MonoTime now() = 0;
  virtual WallTime wallnow() = 0;
  // Waits the given time (the platform delay); a fake advances instead.
  virtual void sleep(MonoDuration d) = 0;
  // poll(2) on the descriptors for at most max: the number of ready ones,
  // 0 when the time ran out, -1 with errno on failure. A fake clock looks
  // once without waiting and, when nothing is ready, advances by max.
  virtual int pollfds(pollfd* fds, unsigned long nfds, MonoDuration max);
};

// The clock in force: the system's unless a test installed another.
Clock& clock();
// Installs a clock (nullptr: the system clock again). The caller keeps the
// clock alive while it is installed.
void setclock(Clock* c);

// Shorthands for clock().now() and clock().sleep().
inline MonoTime monotonicnow() { return clock().now(); }
inline void sleepfor(MonoDuration d) { clock().sleep(d); }

// The time_t of a local date and time (daylight saving time as the zone
// has it on that date).
std::time_t localtimet(int year, int month, int day, int hour, int minute, int second);

// A clock that moves only when told: sleep() advances it, and every read
// may advance it by a fixed step (so polling loops make progress). Monotonic
// and wall time move together.
class FakeClock : public Clock {
 public:
  // Starts at the given local date and time (wall), monotonic origin 0.
  FakeClock(int year = 2024, int month = 1, int day = 1, int hour = 12, int minute = 0,
            int second = 0);
  MonoTime now() override;
  WallTime wallnow() override;
  void sleep(MonoDuration d) override { advance(d); }
  int pollfds(pollfd* fds, unsigned long nfds, MonoDuration max) override;

  void advance(MonoDuration d) { elapsed_ += d; }
  void advance(double secs) { advance(seconds(secs)); }
  // Every call of now() or wallnow() moves the clock on by this much first.
  void setautostep(MonoDuration d) { autostep_ = d; }
  // Sets the wall time (local) without moving the monotonic clock.
  void setlocal(int year, int month, int day, int hour, int minute, int second, int msec = 0);

 private:
  MonoDuration elapsed_{0};
  MonoDuration autostep_{0};
  std::time_t wallbase_ = 0;  // wall time at elapsed_ == wallorigin_
  MonoDuration wallorigin_{0};
  int wallmsec_ = 0;
};

// Installs a clock for the lifetime of the guard, then the previous one.
class ClockGuard {
 public:
  explicit ClockGuard(Clock& c);
  ~ClockGuard();
  ClockGuard(const ClockGuard&) = delete;
  ClockGuard& operator=(const ClockGuard&) = delete;

 private:
  Clock* prev_;
};

}  // namespace dunrik
