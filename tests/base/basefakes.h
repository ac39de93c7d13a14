// Fakes of what the base services ask of the layers above
// (base/upcalls.h): the screen's boxes and the shell, each method answered
// by a function the test sets, else by the null implementation; and a wall
// clock that stands still where the test says while every other reading
// and wait stays the clock's in force.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "base/resets.h"
#include "base/upcalls.h"
#include "platform/clock.h"

namespace dunrik {

struct FakeScreen final : NullBaseScreen {
  std::function<void(const std::string&)> fehler_, hinweis_, message_;
  std::function<void(int)> rfehler_, rmessage_;
  std::function<void(int, const std::string&)> rfehler1_;
  std::function<void(const std::string&, int)> tfehler_;
  std::function<void(int, int)> trfehler_;
  std::function<void(int, const std::string&, int)> trfehler1_;
  std::function<void(int, int, const std::string&, int&, int&)> msgbox_, dialog_;
  std::function<void()> moment_, closebox_, errsound_, signal_;
  std::function<void(bool&)> dw_testbrk_;

  // The screen in force before the fake: what the test does not answer.
  BaseScreen* before_ = nullptr;

  void clear() { *this = FakeScreen(); }

  void fehler(const std::string& t) override { fehler_ ? fehler_(t) : before_ ? before_->fehler(t) : NullBaseScreen::fehler(t); }
  void hinweis(const std::string& t) override { hinweis_ ? hinweis_(t) : before_ ? before_->hinweis(t) : NullBaseScreen::hinweis(t); }
  void rfehler(int nr) override { rfehler_ ? rfehler_(nr) : before_ ? before_->rfehler(nr) : NullBaseScreen::rfehler(nr); }
  void rfehler1(int nr, const std::string& s) override { rfehler1_ ? rfehler1_(nr, s) : before_ ? before_->rfehler1(nr, s) : NullBaseScreen::rfehler1(nr, s); }
  void tfehler(const std::string& t, int sec) override { tfehler_ ? tfehler_(t, sec) : before_ ? before_->tfehler(t, sec) : NullBaseScreen::tfehler(t, sec); }
  void trfehler(int nr, int sec) override { trfehler_ ? trfehler_(nr, sec) : before_ ? before_->trfehler(nr, sec) : NullBaseScreen::trfehler(nr, sec); }
  void trfehler1(int nr, const std::string& s, int sec) override
  {
    trfehler1_ ? trfehler1_(nr, s, sec) : before_ ? before_->trfehler1(nr, s, sec) : NullBaseScreen::trfehler1(nr, s, sec);
  }
  void msgbox(int w, int h, const std::string& t, int& x, int& y) override
  {
    msgbox_ ? msgbox_(w, h, t, x, y) : before_ ? before_->msgbox(w, h, t, x, y) : NullBaseScreen::msgbox(w, h, t, x, y);
  }
  void dialog(int w, int h, const std::string& t, int& x, int& y) override
  {
    dialog_ ? dialog_(w, h, t, x, y) : before_ ? before_->dialog(w, h, t, x, y) : NullBaseScreen::dialog(w, h, t, x, y);
  }
  void message(const std::string& t) override { message_ ? message_(t) : before_ ? before_->message(t) : void(); }
  void rmessage(int nr) override { rmessage_ ? rmessage_(nr) : before_ ? before_->rmessage(nr) : void(); }
  void moment() override { moment_ ? moment_() : before_ ? before_->moment() : void(); }
  void closebox() override { closebox_ ? closebox_() : before_ ? before_->closebox() : void(); }
  void errsound() override { errsound_ ? errsound_() : before_ ? before_->errsound() : void(); }
  void signal() override { signal_ ? signal_() : before_ ? before_->signal() : void(); }
  void dw_testbrk(bool& brk) override { dw_testbrk_ ? dw_testbrk_(brk) : before_ ? before_->dw_testbrk(brk) : void(); }
};

struct FakeShell final : NullBaseShell {
  std::function<long(const std::string&, int, int)> shell_;
  long shell(const std::string& c, int space, int cls) override
  {
    return shell_ ? shell_(c, space, cls) : NullBaseShell::shell(c, space, cls);
  }
};

// Each puts its fake in force and gives it; a fake that was not in force
// (the interfaces were reset) starts again with none of its functions set,
// and what it does not answer goes to the screen in force before it.
inline FakeScreen& fakescreen()
{
  static FakeScreen f;
  if (basescreen.current() != &f) {
    f.clear();
    f.before_ = basescreen.current();
  }
  basescreen.set(&f);
  return f;
}

inline FakeShell& fakeshell()
{
  static FakeShell f;
  if (baseshell.current() != &f) f.shell_ = nullptr;
  baseshell.set(&f);
  return f;
}

// The wall clock stands at what now() gives; the monotonic clock, waits
// and polls stay those of the clock that was in force. Over a fake clock
// the wall time moves on with it from there.
class WallClockFake final : public Clock {
 public:
  MonoTime now() override { return base_->now(); }
  WallTime wallnow() override
  {
    if (!dynamic_cast<FakeClock*>(base_)) return {now_(), 0};
    const auto moved = std::chrono::duration_cast<std::chrono::seconds>(base_->now() - from_).count();
    return {now_() + static_cast<std::time_t>(moved), 0};
  }
  void sleep(MonoDuration d) override { base_->sleep(d); }
  int pollfds(pollfd* fds, unsigned long nfds, MonoDuration max) override { return base_->pollfds(fds, nfds, max); }

  void set(std::function<std::time_t()> now)
  {
    if (&clock() != this) base_ = &clock();
    from_ = base_->now();
    now_ = std::move(now);
    setclock(this);
  }
  void reset()
  {
    if (&clock() == this) setclock(base_ == this ? nullptr : base_);
  }

 private:
  Clock* base_ = nullptr;
  MonoTime from_{};
  std::function<std::time_t()> now_;
};

inline WallClockFake& wallclockfake()
{
  static WallClockFake f;
  return f;
}

// The wall clock at what now() gives, until resetwallclock() (or the reset
// of every unit between tests).
inline void setwallclock(std::function<std::time_t()> now) { wallclockfake().set(std::move(now)); }
inline void resetwallclock() { wallclockfake().reset(); }

inline const ResetRegistration wallclockfakereset{"base/wallclockfake", [] { resetwallclock(); }};

}  // namespace dunrik
