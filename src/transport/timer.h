// The netcall's notion of time: the tick counter (hundredths of a second
// since local midnight), the time-out and stopwatch TTimer, and a
// calibrated busy wait.
//
// Everything reads the injectable clock of the platform layer (clock.h), so
// tests run long time-outs on a FakeClock. A TTimer keeps its start and its
// deadline on the monotonic clock: elapsed times and deadlines are signed
// 64-bit differences that never wrap, across midnight or a change of the
// system time alike. Only getticks() is a time of day and restarts at 0 at
// midnight; tickdiff() takes the difference of two such readings modulo
// one day.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace dunrik {

constexpr int32_t ticksperday = 8640000;

// The local time of day in hundredths of a second since midnight,
// 0 to 8,639,999.
int32_t getticks();

// Hundredths from the reading earlier to the reading later, taken across at
// most one midnight (both are getticks() values): 0 to 8,639,999.
int32_t tickdiff(int32_t later, int32_t earlier);

// A time-out and stopwatch. A fresh timer has started now and is already
// expired. Callers change a running timer freely, for example
// settimeout(secstotimeout() + 1); settimeout(0) ends a wait at once.
// Reading it never allocates or blocks.
class TTimer {
 public:
  TTimer() { init(); }

  // start(), then settimeout(0).
  void init();
  void done() {}
  // Restarts the stopwatch.
  void start();
  // The deadline: now + timeoutsec. Zero and negative values give a
  // deadline that has already passed. Values above 0 and below 0.07 s are
  // logged under "Timer" as critically low.
  void settimeout(double timeoutsec);
  // Seconds left until the deadline, negative once it has passed.
  double secstotimeout() const;
  // The deadline has been reached (the instant itself counts).
  bool timeout() const;
  // Seconds since start().
  double elapsedsec() const;

  // The deadline as a point on the monotonic clock (for waits of the line,
  // which take it as their bound).
  MonoTime deadline() const { return timeoutticks_; }

 private:
  MonoTime initticks_{};
  MonoTime timeoutticks_{};
};

using TPTimer = TTimer*;

// Measures the passes of the busy-wait loop during one step of the tick
// counter, remembers and returns them.
int32_t calibrate();
// Waits by burning processor time (calibrating once first). Nothing in the
// netcall code uses it: waits go through the platform delay or poll a
// TTimer.
void waittime(double milliseconds);
// Forgets the calibration (for tests).
void resettimerunit();

}  // namespace dunrik
