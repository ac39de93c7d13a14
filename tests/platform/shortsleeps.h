// A clock for runs against a real peer: the time, every time-out and every
// wait on a line are those of the clock in force when it was made (the
// system's), only the program's fixed pauses (a protocol's breath between
// frames, a settling delay) take a fraction of their time. The peer sees
// the same bytes in the same order, sooner.
#pragma once

#include "platform/clock.h"

namespace dunrik::test {

class ShortSleeps : public Clock {
 public:
  explicit ShortSleeps(int divisor) : divisor_(divisor) {}
  MonoTime now() override { return real_.now(); }
  WallTime wallnow() override { return real_.wallnow(); }
  void sleep(MonoDuration d) override { real_.sleep(d / divisor_); }
  int pollfds(pollfd* fds, unsigned long nfds, MonoDuration max) override { return real_.pollfds(fds, nfds, max); }

 private:
  Clock& real_ = clock();
  int divisor_;
};

}  // namespace dunrik::test
